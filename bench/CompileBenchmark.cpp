// What a compile costs the user: the Hello example with a fresh ecj process (a JVM
// start each time) and with the warm compiler (one JVM kept between compiles). Every
// Program and Debug compiles, so the difference is paid on each of them.
#include "CompilerRunner.h"
#include "TWarmCompiler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Hello in a folder of its own, so its class file is written away from the data folder.
struct HelloCopy {
    HelloCopy()
    {
        folder = fs::temp_directory_path() / ("corvane-compile-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        fs::copy_file(fs::path(DATA_DIR) / "Projects/Hello/Hello.java", folder / "Hello.java",
                      fs::copy_options::overwrite_existing);
        command = {ECJ_PROGRAM};
        for (const std::string& a : CompilerRunner::Arguments(
                 CompilerRunner::Dialect::Ecj, (folder / "Hello.java").string(), "",
                 std::string(DATA_DIR) + "/lib"))
            command.push_back(a);
    }
    ~HelloCopy() { fs::remove_all(folder); }
    fs::path folder;
    std::vector<std::string> command;
};

void Check(const TCompileResult& result)
{
    if (result.exitStatus != 0)
        throw std::runtime_error("Hello did not compile: " + result.text);
}

void ColdCompile(benchmark::State& state)
{
    HelloCopy hello;
    for (auto _ : state)
        Check(CompilerRunner::RunCompiler(hello.command, hello.folder.string()));
}
BENCHMARK(ColdCompile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void WarmCompile(benchmark::State& state)
{
    HelloCopy hello;
    ::setenv("CORVANE_DATA", DATA_DIR, 1);
    TWarmCompiler warm;
    Check(warm.Compile(hello.command, hello.folder.string()));   // the JVM's start, once
    if (!warm.Warm())
        state.SkipWithError("the compile driver did not start");
    for (auto _ : state)
        Check(warm.Compile(hello.command, hello.folder.string()));
}
BENCHMARK(WarmCompile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The first compile after the IDE starts: the driver's JVM start plus the compile.
void FirstWarmCompile(benchmark::State& state)
{
    HelloCopy hello;
    ::setenv("CORVANE_DATA", DATA_DIR, 1);
    for (auto _ : state) {
        TWarmCompiler warm;
        Check(warm.Compile(hello.command, hello.folder.string()));
    }
}
BENCHMARK(FirstWarmCompile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The first build a user starts: the IDE started the driver (which compiles a small
// program to load ecj) while the user opened a file, here given 8 s.
void FirstCompileAfterStart(benchmark::State& state)
{
    HelloCopy hello;
    ::setenv("CORVANE_DATA", DATA_DIR, 1);
    for (auto _ : state) {
        state.PauseTiming();
        TWarmCompiler warm;
        warm.Prestart(hello.folder.string());
        ::sleep(8);
        state.ResumeTiming();
        Check(warm.Compile(hello.command, hello.folder.string()));
    }
}
BENCHMARK(FirstCompileAfterStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}   // namespace

BENCHMARK_MAIN();
