// The VOK machine's speed on compute-heavy work (bench/sim/Compute.java), and the same
// work on the JDK's pure interpreter (java -Xint) for comparison, in one run.
//
//   BM_MachineCompute: one run of the program on a private module per iteration;
//                      reports VOK instructions per second.
//   BM_MachineVersusJavaXint: the time of one repetition of the work on the machine and
//                      on java -Xint (the JVM's start-up taken out by timing two
//                      repetition counts), and their ratio: speed of the machine as a
//                      multiple of java -Xint's (the goal is 1.5 or more).
//                      The machine is timed over as many repetitions as the JVM, after
//                      running untimed for half a second, as the JVM's start-up runs
//                      before its timed repetitions: on the machines measured, work that
//                      follows a wait (here, for the JVM) runs up to half again slower
//                      for tens to hundreds of milliseconds, while the core's clock
//                      recovers; work that follows busy work does not.
//                      The _cold counters time 20 runs right after the JVM, without
//                      that warm-up, as this benchmark first did.
#include "CVOKLinker.h"
#include "DirectRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ComputeImage()
{
    static const std::vector<std::uint8_t> image = [] {
        CVOKLinker linker;
        linker.Link("Compute", std::string(MODULE_CLASSES) + ";" + DATA_DIR + "/lib");
        auto bytes = linker.ImageBytes();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }();
    return image;
}

double SecondsOf(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MachineCompute(benchmark::State& state)
{
    const std::vector<std::uint8_t> image = ComputeImage();
    std::uint64_t instructions = 0;
    for (auto _ : state) {
        const DirectRunResult r = RunImageDirect(image);
        if (r.outcome != DirectRunResult::Outcome::Ended) state.SkipWithError("the program did not end");
        instructions += r.instructions;
        benchmark::DoNotOptimize(r.text.data());
    }
    state.counters["vok_instructions_per_s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MachineCompute)->Unit(benchmark::kMillisecond);

void BM_MachineVersusJavaXint(benchmark::State& state)
{
    const std::vector<std::uint8_t> image = ComputeImage();
    constexpr int kFew = 10, kMany = 410;
    const std::string java = std::string(JAVA_EXECUTABLE) + " -Xint -cp " + JDK_CLASSES + " Compute ";
    for (auto _ : state) {
        const double few = SecondsOf(java + std::to_string(kFew) + " > /dev/null");
        const double many = SecondsOf(java + std::to_string(kMany) + " > /dev/null");
        if (few < 0 || many < 0) {
            state.SkipWithError("java -Xint did not run");
            return;
        }
        const double jdkPerRepetition = (many - few) / (kMany - kFew);
        std::uint64_t instructions = 0;
        const auto secondsPerRun = [&](int runs) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < runs; ++i) instructions = RunImageDirect(image).instructions;
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
        };
        const double cold = secondsPerRun(20);
        for (const auto start = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500);)
            RunImageDirect(image);
        const double machinePerRepetition = secondsPerRun(kMany - kFew);
        state.counters["jdk_xint_ms_per_run"] = jdkPerRepetition * 1000;
        state.counters["machine_ms_per_run"] = machinePerRepetition * 1000;
        state.counters["machine_ms_per_run_cold"] = cold * 1000;
        state.counters["vok_instructions_per_run"] = double(instructions);
        state.counters["machine_speed_vs_xint"] = jdkPerRepetition / machinePerRepetition;
        state.counters["machine_speed_vs_xint_cold"] = jdkPerRepetition / cold;
    }
}
BENCHMARK(BM_MachineVersusJavaXint)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
