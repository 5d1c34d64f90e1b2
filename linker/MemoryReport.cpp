#include "MemoryReport.h"

#include "CVOKLinker.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kModuleMemory = CVOKLinker::kModuleMemory;

[[gnu::format(printf, 2, 3)]] void Line(std::vector<std::string>& lines, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    lines.emplace_back(text);
}

} // namespace

std::vector<std::string> MemoryReportLines(const CVOKLinker& linker, const std::string& imageName)
{
    std::vector<std::string> lines;
    const int size = linker.ImageSize();
    Line(lines, "%s: %d bytes, %.1f%% of the module's %d bytes", imageName.c_str(), size,
         100.0 * size / kModuleMemory, kModuleMemory);
    Line(lines, "  code     %6d bytes  header, class records, code and exception tables", linker.CodeSize());
    Line(lines, "  strings  %6d bytes  %d string constants", linker.StringsSize(), linker.StringCount());
    Line(lines, "  statics  %6d bytes  %d static fields, at the top of memory", linker.StaticSize(),
         linker.StaticFieldCount());
    Line(lines, "  stack and heap share the %d bytes between the image and the statics",
         std::max(0, linker.StackAndHeapRoom()));
    if (const int over = linker.MemoryShortfall())
        Line(lines,
             "warning: does not fit the standard %d-byte module: image and statics are %d bytes over "
             "(the stack and heap need at least %d bytes); it will not run there",
             kModuleMemory, over, CVOKLinker::kMinimumStackAndHeap);

    std::size_t width = 5;
    for (int i = 0; i < linker.ClassCount(); ++i)
        width = std::max(width, linker.ClassAt(i).DottedName().size());
    const int w = static_cast<int>(std::min<std::size_t>(width, 200));
    lines.emplace_back();
    Line(lines, "  %-*s  %6s  %7s", w, "class", "code", "strings");
    for (int i = 0; i < linker.ClassCount(); ++i)
        Line(lines, "  %-*s  %6d  %7d", w, linker.ClassAt(i).DottedName().c_str(), linker.ClassCodeSize(i),
             linker.ClassStringsSize(i));
    return lines;
}
