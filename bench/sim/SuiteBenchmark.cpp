// Programs of seven kinds (bench/sim/suite), each run end to end as a user runs it:
// `brelk run NAME --port sim` from the process's start to its exit, against
// `java -Xint NAME` on the same source, both a fresh process every time, taken in turn
// so that a drift of the host's speed touches both alike.
//
//   BM_Suite/NAME: counters brelk_ms and xint_ms (the median of the runs) and
//                  speed_vs_xint = xint_ms / brelk_ms; fails when the two print
//                  different text (each program prints a checksum).
//   BM_SuiteGeometricMean: the geometric mean of the ratios above; the goal is 1.5 or
//                  more, with no program below 1.2.
//
// SUITE_RUNS in the environment sets the runs of each command (default 5).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kPrograms[] = {"Sieve", "SortArray", "Recursion", "Bodies", "Strings", "StateMachine", "Matrix"};

struct Outcome {
    double seconds = -1;   // below 0: it did not start or did not exit with 0
    std::string text;
};

// Runs argv as a child process with its standard output read through a pipe.
Outcome Timed(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned == 0) {
        std::array<char, 4096> buffer;
        for (ssize_t n; (n = read(out[0], buffer.data(), buffer.size())) > 0;) outcome.text.append(buffer.data(), n);
    }
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int Runs()
{
    const char* runs = std::getenv("SUITE_RUNS");
    return runs && std::atoi(runs) > 0 ? std::atoi(runs) : 5;
}

std::map<std::string, double>& Ratios()
{
    static std::map<std::string, double> ratios;
    return ratios;
}

void BM_Suite(benchmark::State& state)
{
    const std::string name = kPrograms[state.range(0)];
    state.SetLabel(name);
    const std::vector<std::string> brelk = {BRELK_PROGRAM, "run", name, "--classpath", MODULE_CLASSES, "--port", "sim"};
    const std::vector<std::string> java = {JAVA_EXECUTABLE, "-Xint", "-cp", JDK_CLASSES, name};
    for (auto _ : state) {
        std::vector<double> brelkSeconds, javaSeconds;
        for (int i = 0; i < Runs(); ++i) {
            const Outcome b = Timed(brelk);
            const Outcome j = Timed(java);
            if (b.seconds < 0 || j.seconds < 0) {
                state.SkipWithError((b.seconds < 0 ? "brelk run failed" : "java -Xint failed"));
                return;
            }
            if (b.text != j.text) {
                state.SkipWithError(("different text: brelk " + b.text + ", java " + j.text).c_str());
                return;
            }
            brelkSeconds.push_back(b.seconds);
            javaSeconds.push_back(j.seconds);
        }
        const double brelkMs = Median(brelkSeconds) * 1000, javaMs = Median(javaSeconds) * 1000;
        state.counters["brelk_ms"] = brelkMs;
        state.counters["xint_ms"] = javaMs;
        state.counters["speed_vs_xint"] = javaMs / brelkMs;
        Ratios()[name] = javaMs / brelkMs;
    }
}
BENCHMARK(BM_Suite)->DenseRange(0, std::size(kPrograms) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SuiteGeometricMean(benchmark::State& state)
{
    for (auto _ : state) {
        if (Ratios().size() != std::size(kPrograms)) {
            state.SkipWithError("run the whole suite (no filter) for the mean");
            return;
        }
        double logs = 0, lowest = 1e9;
        for (const auto& [name, ratio] : Ratios()) {
            logs += std::log(ratio);
            lowest = std::min(lowest, ratio);
        }
        state.counters["geometric_mean_vs_xint"] = std::exp(logs / static_cast<double>(Ratios().size()));
        state.counters["lowest_vs_xint"] = lowest;
    }
}
BENCHMARK(BM_SuiteGeometricMean)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
