// TLineInfo: what a status-list line points at.
//
// Either a source range (file and 1-based positions; double-clicking the line jumps
// there) or a catalogue reference (double-clicking opens the error window). The list
// that holds the line owns the record.
#pragma once

#include <memory>
#include <string>
#include <utility>

class TLineInfo {
public:
    // A source range: start line, start column, end line, end column.
    TLineInfo(std::string fileName, int startLine, int startColumn, int endLine, int endColumn)
        : isSource(true), fileName(std::move(fileName)), startLine(startLine),
          startColumn(startColumn), endLine(endLine), endColumn(endColumn)
    {
    }
    // The whole of one source line, for a place known by its line alone.
    static std::unique_ptr<TLineInfo> WholeLine(const std::string& fileName, int line)
    {
        return std::make_unique<TLineInfo>(fileName, line, 0, line, kLineEnd);
    }
    // A catalogue reference.
    TLineInfo(int category, int code) : category(category), code(code) {}

    // An end column past any line's last character.
    static constexpr int kLineEnd = 100;

    bool isSource = false;
    std::string fileName;
    int startLine = 0;
    int startColumn = 0;
    int endLine = 0;
    int endColumn = 0;
    int category = 0;
    int code = 0;
};
