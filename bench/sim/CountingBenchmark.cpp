// What counting every instruction (brelk run --coverage and --profile) costs the machine:
// the same programs run by the fast loop and by the counting loop on a private module.
//
//   BM_Uncounted/NAME, BM_Counted/NAME: one run per iteration; VOK instructions per second.
//   BM_CountedShare/NAME: both loops timed in turn on the same program (the best of five
//       runs each, so that a busy machine's noise hits both alike), the machine's run
//       alone: making its counts (a fixed cost, which a short program would make look
//       large) is not its speed. counted_speed_share is the counting loop's speed as a
//       share of the fast loop's. The goal: 0.5 or more.
// The programs: bench/sim/Compute.java and the suite of bench/sim/suite.
#include "CVOKLinker.h"
#include "DirectRun.h"
#include "ModuleIo.h"
#include "VirtualBoard.h"
#include "VokMachine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kPrograms[] = {"Compute", "Sieve", "SortArray", "Recursion", "Bodies", "Strings", "StateMachine", "Matrix"};

const std::vector<std::uint8_t>& Image(const std::string& name)
{
    static std::map<std::string, std::vector<std::uint8_t>> images;
    auto found = images.find(name);
    if (found == images.end()) {
        CVOKLinker linker;
        const std::string folder = name == "Compute" ? MODULE_CLASSES : SUITE_CLASSES;
        linker.Link(name, folder + ";" + DATA_DIR + "/lib");
        const auto bytes = linker.ImageBytes();
        found = images.emplace(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())).first;
    }
    return found->second;
}

DirectRunResult RunOnce(const std::vector<std::uint8_t>& image, bool counted)
{
    DirectRunOptions options;
    options.countInstructions = counted;
    return RunImageDirect(image, options);
}

void RunLoop(benchmark::State& state, const std::string& name, bool counted)
{
    const auto& image = Image(name);
    std::uint64_t instructions = 0;
    for (auto _ : state) {
        const DirectRunResult r = RunOnce(image, counted);
        if (r.outcome != DirectRunResult::Outcome::Ended) state.SkipWithError("the program did not end");
        instructions += r.instructions;
        benchmark::DoNotOptimize(r.text.data());
    }
    state.counters["vok_instructions_per_s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}

class DiscardingIo : public IModuleIo {
public:
    void TerminalText(std::span<const std::uint8_t>) override {}
    int TerminalPoll() override { return -1; }
    bool ShouldPause() override { return false; }
};

// The seconds the machine takes to run the program to its end, in slices as on the module.
double RunSeconds(const std::vector<std::uint8_t>& image, bool counted)
{
    VirtualBoard board;
    DiscardingIo io;
    VokMachine machine(board, io);
    machine.SetCounting(counted);
    machine.Load(image);
    const auto start = std::chrono::steady_clock::now();
    while (machine.CurrentState() == VokMachine::State::Ready) {
        const VokMachine::Halt halt = machine.Run(1 << 16);
        if (halt != VokMachine::Halt::Budget && halt != VokMachine::Halt::Pause) break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(machine.Executed());
    return seconds;
}

double BestSeconds(const std::vector<std::uint8_t>& image, bool counted)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) best = std::min(best, RunSeconds(image, counted));
    return best;
}

void Share(benchmark::State& state, const std::string& name)
{
    const auto& image = Image(name);
    for (auto _ : state) {
        const double plain = BestSeconds(image, false);
        const double counted = BestSeconds(image, true);
        state.counters["uncounted_ms"] = plain * 1000;
        state.counters["counted_ms"] = counted * 1000;
        state.counters["counted_speed_share"] = plain / counted;
    }
}

const bool registered = [] {
    for (const char* name : kPrograms) {
        const std::string n = name;
        benchmark::RegisterBenchmark(("BM_Uncounted/" + n).c_str(), [n](benchmark::State& s) { RunLoop(s, n, false); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Counted/" + n).c_str(), [n](benchmark::State& s) { RunLoop(s, n, true); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_CountedShare/" + n).c_str(), [n](benchmark::State& s) { Share(s, n); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
