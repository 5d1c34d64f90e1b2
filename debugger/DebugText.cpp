#include "DebugText.h"

#include "TDataView.h"

#include <cstdio>

namespace {

std::string Indent(int level)
{
    return std::string(static_cast<std::size_t>(2 * level), ' ');
}

void AddLines(const TDebugLine& line, int level, std::vector<std::string>& lines)
{
    for (const auto& child : line.Children())
        lines.push_back(Indent(level) + child->Text());
}

std::string Figure(const char* label, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%-18s %8d", label, value);
    return text;
}

} // namespace

std::vector<std::string> StackText(TDataView& view)
{
    std::vector<std::string> lines;
    for (const auto& frame : view.StackRoot().Children()) {
        lines.push_back(frame->Text());
        frame->Expand();
        for (const auto& local : frame->Children()) {
            lines.push_back(Indent(1) + local->Text());
            local->Expand();
            AddLines(*local, 2, lines);
        }
    }
    return lines;
}

std::vector<std::string> StaticsText(TDataView& view)
{
    std::vector<std::string> lines;
    for (const auto& root : view.StaticRoot().Children()) {
        lines.push_back(root->Text());
        root->Expand();
        for (const auto& staticClass : root->Children()) {
            lines.push_back(Indent(1) + staticClass->Text());
            staticClass->Expand();
            AddLines(*staticClass, 2, lines);
        }
    }
    return lines;
}

std::vector<std::string> MemoryText(TDataView& view)
{
    const TMemoryUsage usage = view.MemoryUsage();
    std::vector<std::string> lines{
        Figure("Total Memory", usage.total),   Figure("Used:", usage.used),
        Figure("  Code", usage.code),          Figure("  Strings", usage.strings),
        Figure("  Static Variables", usage.statics), Figure("  Heap", usage.heap),
        Figure("  Stack", usage.stack),        Figure("Free", usage.free),
    };
    char row[160];
    std::snprintf(row, sizeof row, "%-30s %9s %12s", "Class", "Code Size", "Strings Size");
    lines.emplace_back(row);
    for (const TClassSizeRow& c : usage.classes) {
        std::snprintf(row, sizeof row, "%-30s %9d %12d", c.name.c_str(), c.codeSize, c.stringsSize);
        lines.emplace_back(row);
    }
    return lines;
}
