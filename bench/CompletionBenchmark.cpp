// What completion costs while the user types. Every "." and Ctrl+Space walks the class
// path again for changed class files, so the walk that finds nothing new is the cost of
// a keystroke; the first read is the cost of the first completion; then the list itself.
#include "CompletionList.h"
#include "TClassIndex.h"

#include <benchmark/benchmark.h>

namespace {

const QStringList kFolders = {QString(DATA_DIR) + "/lib", BIG_PROGRAM_DIR};

void FirstRead(benchmark::State& state)
{
    for (auto _ : state) {
        TClassIndex index;
        index.SetFolders(kFolders);
        index.Refresh();
        benchmark::DoNotOptimize(index.Classes().size());
    }
}
BENCHMARK(FirstRead)->Unit(benchmark::kMillisecond);

void RefreshNothingChanged(benchmark::State& state)
{
    TClassIndex index;
    index.SetFolders(kFolders);
    index.Refresh();
    for (auto _ : state)
        index.Refresh();
    state.counters["classes"] = static_cast<double>(index.Classes().size());
}
BENCHMARK(RefreshNothingChanged)->Unit(benchmark::kMillisecond);

void MemberList(benchmark::State& state)
{
    TClassIndex index;
    index.SetFolders(kFolders);
    index.Refresh();
    const QString before = "void f() {\n  Uart link = new Uart(0, 1, 96);\n  link.se";
    for (auto _ : state)
        benchmark::DoNotOptimize(CompleteAt(index, before).entries.size());
}
BENCHMARK(MemberList)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
