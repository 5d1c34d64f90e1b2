// How long a link takes: the largest example, and a generated program near the limits
// (see GenerateBigProgram.cmake for its shape).
#include "CVOKLinker.h"
#include "EError.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kLibrary = std::string(DATA_DIR) + "/lib";

int LinkOnce(const std::string& mainClass, const std::string& folder)
{
    CVOKLinker linker;
    linker.Link(mainClass, folder + ";" + kLibrary);
    return linker.ImageSize();
}

struct Example {
    std::string mainClass, folder;
    int size = 0;
};

// The example whose image is largest: each folder of Projects/ holds one program whose
// main class is named after the folder.
Example LargestExample()
{
    Example best;
    for (const fs::directory_entry& d : fs::directory_iterator(std::string(DATA_DIR) + "/Projects")) {
        if (!d.is_directory()) continue;
        std::string name = d.path().filename().string();
        try {
            int size = LinkOnce(name, d.path().string());
            if (size > best.size) best = {name, d.path().string(), size};
        } catch (const EError&) {
        }
    }
    return best;
}

void BM_LinkLargestExample(benchmark::State& state)
{
    static const Example example = LargestExample();
    if (example.size == 0) {
        state.SkipWithError("no example links");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkOnce(example.mainClass, example.folder));
    state.SetLabel(example.mainClass + ", " + std::to_string(example.size) + " bytes");
}
BENCHMARK(BM_LinkLargestExample)->Unit(benchmark::kMicrosecond);

void BM_LinkBigProgram(benchmark::State& state)
{
    int size = 0, strings = 0, statics = 0, classes = 0;
    for (auto _ : state) {
        CVOKLinker linker;
        linker.Link("Big", std::string(BIG_PROGRAM_DIR) + ";" + kLibrary);
        size = linker.ImageSize();
        strings = linker.StringCount();
        statics = linker.StaticFieldCount();
        classes = linker.ClassCount();
    }
    state.SetLabel(std::to_string(classes) + " classes, " + std::to_string(strings) + " strings, " +
                   std::to_string(statics) + " statics, " + std::to_string(size) + " bytes");
}
BENCHMARK(BM_LinkBigProgram)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
