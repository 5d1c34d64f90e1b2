#include "MemoryReport.h"

#include "CVOKLinker.h"

#include <algorithm>

namespace {

constexpr int kModuleMemory = CVOKLinker::kModuleMemory;

} // namespace

void PrintMemoryReport(const CVOKLinker& linker, const std::string& imageName, std::FILE* out)
{
    const int size = linker.ImageSize();
    std::fprintf(out, "%s: %d bytes, %.1f%% of the module's %d bytes\n", imageName.c_str(), size,
                 100.0 * size / kModuleMemory, kModuleMemory);
    std::fprintf(out, "  code     %6d bytes  header, class records, code and exception tables\n",
                 linker.CodeSize());
    std::fprintf(out, "  strings  %6d bytes  %d string constants\n", linker.StringsSize(), linker.StringCount());
    std::fprintf(out, "  statics  %6d bytes  %d static fields, at the top of memory\n", linker.StaticSize(),
                 linker.StaticFieldCount());
    std::fprintf(out, "  stack and heap share the %d bytes between the image and the statics\n",
                 std::max(0, linker.StackAndHeapRoom()));
    if (const int over = linker.MemoryShortfall())
        std::fprintf(out,
                     "warning: does not fit the standard %d-byte module: image and statics are %d bytes over "
                     "(the stack and heap need at least %d bytes); it will not run there\n",
                     kModuleMemory, over, CVOKLinker::kMinimumStackAndHeap);

    std::size_t width = 5;
    for (int i = 0; i < linker.ClassCount(); ++i)
        width = std::max(width, linker.ClassAt(i).DottedName().size());
    std::fprintf(out, "\n  %-*s  %6s  %7s\n", static_cast<int>(width), "class", "code", "strings");
    for (int i = 0; i < linker.ClassCount(); ++i)
        std::fprintf(out, "  %-*s  %6d  %7d\n", static_cast<int>(width), linker.ClassAt(i).DottedName().c_str(),
                     linker.ClassCodeSize(i), linker.ClassStringsSize(i));
}
