#include "DebugText.h"

#include "FormatText.h"
#include "TDataView.h"

namespace {

std::string Indent(int level)
{
    return std::string(static_cast<std::size_t>(2 * level), ' ');
}

// The top lines of a tree, each opened with its lines below it, and those opened once more.
std::vector<std::string> ThreeLevels(const TDebugLine& root)
{
    std::vector<std::string> lines;
    for (const auto& top : root.Children()) {
        lines.push_back(top->Text());
        top->Expand();
        for (const auto& middle : top->Children()) {
            lines.push_back(Indent(1) + middle->Text());
            middle->Expand();
            for (const auto& bottom : middle->Children())
                lines.push_back(Indent(2) + bottom->Text());
        }
    }
    return lines;
}

} // namespace

std::vector<std::string> StackText(TDataView& view)
{
    return ThreeLevels(view.StackRoot());
}

std::vector<std::string> StaticsText(TDataView& view)
{
    return ThreeLevels(view.StaticRoot());
}

std::vector<std::string> MemoryText(TDataView& view)
{
    const TMemoryUsage usage = view.MemoryUsage();
    const struct {
        const char* label;
        int value;
    } figures[] = {
        {"Total Memory", usage.total}, {"Used:", usage.used},   {"  Code", usage.code},
        {"  Strings", usage.strings},  {"  Static Variables", usage.statics},
        {"  Heap", usage.heap},        {"  Stack", usage.stack}, {"Free", usage.free},
    };
    std::vector<std::string> lines;
    for (const auto& f : figures)
        lines.push_back(FormatText("%-18s %8d", f.label, f.value));
    lines.push_back(FormatText("%-30s %9s %12s", "Class", "Code Size", "Strings Size"));
    for (const TClassSizeRow& c : usage.classes)
        lines.push_back(FormatText("%-30s %9d %12d", c.name.c_str(), c.codeSize, c.stringsSize));
    return lines;
}
