// A status sink that keeps every line and its record, installed for one test.
#pragma once

#include "Status.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class RecordingSink : public IStatusSink {
public:
    struct Line {
        std::string text;
        std::unique_ptr<TLineInfo> info;
    };

    void AppendStatus(const std::string& line, std::unique_ptr<TLineInfo> info) override
    {
        lines.push_back({line, std::move(info)});
    }

    std::vector<Line> lines;
};

class StatusListTest : public ::testing::Test {
protected:
    void SetUp() override { SetStatusSink(&sink); }
    void TearDown() override { SetStatusSink(nullptr); }

    // The only line written so far; fails the test when there is not exactly one.
    const RecordingSink::Line& OnlyLine()
    {
        EXPECT_EQ(sink.lines.size(), 1u);
        if (sink.lines.empty())
            sink.lines.push_back({"<no line>", nullptr});
        return sink.lines.back();
    }

    RecordingSink sink;
};
