// Shared bits of the tests: a sink that records status lines, and the basics of
// TestBasics.h (a temporary folder, a helper that expects a catalogue error).
#pragma once

#include "EError.h"
#include "Status.h"
#include "TestBasics.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class RecordingSink : public IStatusSink {
public:
    RecordingSink() { SetStatusSink(this); }
    ~RecordingSink() override { SetStatusSink(nullptr); }
    void AppendStatus(const std::string& line, std::unique_ptr<TLineInfo> record) override
    {
        lines.push_back(line);
        records.push_back(std::move(record));
    }
    bool Has(const std::string& line) const
    {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    std::vector<std::string> lines;
    std::vector<std::shared_ptr<TLineInfo>> records;   // one per line, null for none
};
