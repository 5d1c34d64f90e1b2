#include "DebugText.h"

#include <algorithm>

#include "EError.h"
#include "FormatText.h"
#include "TDataView.h"

#include <set>
#include <utility>

namespace {

std::string Indent(int level)
{
    return std::string(static_cast<std::size_t>(2 * level), ' ');
}

// Errors that say what is wrong with the data being decoded, not with the link to the
// module: a value that cannot be shown, a corrupt reference, a missing debug table.
bool IsDecodingError(const EError& e)
{
    static const std::set<std::pair<int, int>> decoding{
        {IDE, 1}, {IDE, 15}, {IDE, 16}, {IDE, 18}, {IDE, 29}, {JVM, 14}, {JVM, 24}, {JVM, 25}, {JVM, 27},
    };
    return decoding.contains({e.Category(), e.Code()});
}

// Opens a line; a decoding error goes into the text, below what the line got before it.
void ExpandInto(TDebugLine& line, int level, std::vector<std::string>& lines)
{
    const std::string error = ExpandShowingError(line);
    if (error.empty())
        return;
    for (const auto& child : line.Children())
        lines.push_back(Indent(level) + child->Text());
    lines.push_back(Indent(level) + error);
}

// The top lines of a tree, each opened with its lines below it, and those opened once more.
std::vector<std::string> ThreeLevels(const TDebugLine& root)
{
    std::vector<std::string> lines;
    for (const auto& top : root.Children()) {
        lines.push_back(top->Text());
        std::size_t before = lines.size();
        ExpandInto(*top, 1, lines);
        if (lines.size() != before)
            continue;   // what it got is listed above its error
        for (const auto& middle : top->Children()) {
            lines.push_back(Indent(1) + middle->Text());
            before = lines.size();
            ExpandInto(*middle, 2, lines);
            if (lines.size() != before)
                continue;
            for (const auto& bottom : middle->Children())
                lines.push_back(Indent(2) + bottom->Text());
        }
    }
    return lines;
}

} // namespace

std::string ExpandShowingError(TDebugLine& line)
{
    try {
        line.Expand();
    } catch (const EError& e) {
        if (!IsDecodingError(e))
            throw;
        std::string text = e.Text();
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    return {};
}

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
    // The class column as wide as its longest name, so the figures stand in columns.
    int width = 5;
    for (const TClassSizeRow& c : usage.classes)
        width = std::max(width, static_cast<int>(std::min<std::size_t>(c.name.size(), 200)));
    lines.push_back(FormatText("%-*s %9s %12s", width, "Class", "Code Size", "Strings Size"));
    for (const TClassSizeRow& c : usage.classes)
        lines.push_back(FormatText("%-*s %9d %12d", width, c.name.c_str(), c.codeSize, c.stringsSize));
    return lines;
}
