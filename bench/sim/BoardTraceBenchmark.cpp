// What the board's world and its trace cost a program that toggles a pin at full speed:
// untraced, traced into a Value Change Dump, and with a board file's clock running on
// another pin meanwhile. The goal: traced at least half as fast as untraced.
#include "BoardSetup.h"
#include "CVOKLinker.h"
#include "DirectRun.h"
#include "VcdTrace.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

const std::vector<std::uint8_t>& ToggleImage()
{
    static const std::vector<std::uint8_t> image = [] {
        CVOKLinker linker;
        linker.Link("Toggle", std::string(TOGGLE_CLASSES) + ";" + DATA_DIR + "/lib");
        const auto bytes = linker.ImageBytes();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }();
    return image;
}

void RunToggle(benchmark::State& state, bool traced, const char* world)
{
    const std::string path = (std::filesystem::temp_directory_path() / "board-trace-benchmark.vcd").string();
    std::uint64_t changes = 0;
    for (auto _ : state) {
        VirtualBoard board;
        board.SetSetup(std::make_shared<const BoardSetup>(ParseBoardSetup(world, "bench")));
        board.Reset();
        std::unique_ptr<VcdTrace> trace;
        if (traced) {
            trace = std::make_unique<VcdTrace>(path);
            board.AttachTrace(trace.get());
        }
        const DirectRunResult r = RunImageDirect(ToggleImage(), {}, board);
        benchmark::DoNotOptimize(r.instructions);
        changes += board.RisingEdges(3) + board.FallingEdges(3);
        board.AttachTrace(nullptr);
    }
    state.counters["pin changes/s"] = benchmark::Counter(static_cast<double>(changes), benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}

void BM_ToggleUntraced(benchmark::State& state) { RunToggle(state, false, ""); }
void BM_ToggleTraced(benchmark::State& state) { RunToggle(state, true, ""); }
void BM_ToggleTracedWithAClock(benchmark::State& state) { RunToggle(state, true, "at 0 pin 7 clock 1000\n"); }

BENCHMARK(BM_ToggleUntraced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleTraced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleTracedWithAClock)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
