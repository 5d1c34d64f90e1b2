// Debugging on a line paced like the real cable (28 800 baud): one Step Over on a source
// line of the Shapes example, and one full refresh of what the debugger window shows
// after a stop (the stack, the current frame's locals, the statics with every class
// opened). Each reports the bytes it moved (both ways, echoes included) and the time
// those bytes would take one after another on the wire, an upper bound of the line's
// share. Run: build/bench/debug_step_benchmark
#include "CVOKLinker.h"
#include "DebugText.h"
#include "DownloadSequence.h"
#include "ModuleProtocol.h"
#include "SimPort.h"
#include "SimulatedModule.h"
#include "TDataView.h"
#include "TDebugPort.h"
#include "TDebugSession.h"
#include "TSXComm.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

namespace {

constexpr int kBaud = ModuleProtocol::kLineSpeed;
constexpr double kByteSeconds = 10.0 / kBaud;

// The module's line, counting the bytes that cross it.
class CountingLine : public SimLine {
public:
    explicit CountingLine(std::shared_ptr<SimLine> line) : line(std::move(line)) {}
    std::size_t Write(std::span<const std::uint8_t> bytes) override
    {
        written += bytes.size();
        return line->Write(bytes);
    }
    std::size_t Available() override { return line->Available(); }
    int Read() override
    {
        const int b = line->Read();
        if (b >= 0) ++read;
        return b;
    }
    bool WaitReadable(std::chrono::milliseconds timeout) override { return line->WaitReadable(timeout); }
    void SetDtr(bool on) override { line->SetDtr(on); }
    void SetRts(bool on) override { line->SetRts(on); }
    bool Dsr() override { return line->Dsr(); }
    std::size_t Bytes() const { return written + read; }

private:
    std::shared_ptr<SimLine> line;
    std::atomic<std::size_t> written{0}, read{0};
};

// A session without a window: it only needs the connection and the linker.
class Owner : public IDebugSessionOwner {
public:
    TSXComm* comm = nullptr;
    const CVOKLinker* linker = nullptr;
    TSXComm* Connection() override { return comm; }
    const CVOKLinker* Linker() override { return linker; }
    bool ShowCurrentLine(const std::string&, int) override { return true; }
    void ClearCurrentLine(const std::string&, int) override {}
    void MarkBreakpoint(const std::string&, int, bool) override {}
    std::string CurrentFilePath() override { return {}; }
};

// Forwards the module's stop messages to the session, as the IDE's receive poll does.
class Host : public ITSXCommHost {
public:
    TDebugSession* session = nullptr;
    void UpdateDebug() override { session->ModuleStopped(); }
};

struct Debugging {
    Debugging()
    {
        SimulatedModuleOptions options;
        options.baud = kBaud;
        line = std::make_shared<CountingLine>(MakeSimulatedModule(options));
        port = std::make_unique<TDebugPort>(
            [this](const std::string& name) { return std::make_unique<SimPort>(name, line); });
        linker.Link("Shapes", DATA_DIR "/Projects/Shapes;" DATA_DIR "/lib");
        comm = std::make_unique<TSXComm>(*port, &host);
        owner.comm = comm.get();
        owner.linker = &linker;
        session = std::make_unique<TDebugSession>(owner);
        host.session = session.get();
        TDownloadPlan plan;
        plan.debug = true;
        plan.stackAndHeapRoom = linker.StackAndHeapRoom();
        DownloadProgram(*comm, TPortChoice{"paced", {}}, linker.ImageBytes(), plan);
        session->StartDebugSession();
    }
    // Until the module stands still (a Step Over on a call runs to the next line).
    void WaitStopped()
    {
        while (comm->IsRunning()) {
            port->WaitReadable(std::chrono::milliseconds(5));
            PollReceivedData(*port, comm.get(), &linker, comm->Options());
        }
    }
    std::shared_ptr<CountingLine> line;
    std::unique_ptr<TDebugPort> port;
    CVOKLinker linker;
    Host host;
    Owner owner;
    std::unique_ptr<TSXComm> comm;
    std::unique_ptr<TDebugSession> session;
};

void Report(benchmark::State& state, std::size_t bytes)
{
    const double perIteration = static_cast<double>(bytes) / static_cast<double>(state.iterations());
    state.counters["bytes"] = perIteration;
    state.counters["wire_ms"] = perIteration * kByteSeconds * 1000;
}

void StepOver(benchmark::State& state)
{
    Debugging d;
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (d.session->Activity() == TDebugSession::kActivityEnded) {
            state.PauseTiming();
            d.session->Reset();
            state.ResumeTiming();
        }
        const std::size_t before = d.line->Bytes();
        d.session->StepOver();
        d.WaitStopped();
        bytes += d.line->Bytes() - before;
    }
    Report(state, bytes);
}
BENCHMARK(StepOver)->Unit(benchmark::kMillisecond)->Iterations(30);

void FullRefresh(benchmark::State& state)
{
    Debugging d;
    // Into the loop of main, where the frame holds an array and objects.
    for (int i = 0; i < 8; ++i) {
        d.session->StepOver();
        d.WaitStopped();
    }
    int line = 0, javaPc = 0;
    d.linker.TranslatePc(d.session->CurrentPc(), line, javaPc);
    TDataView view;
    view.SetConnection(d.comm.get(), &d.linker);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = d.line->Bytes();
        view.Refresh(javaPc);
        benchmark::DoNotOptimize(StackText(view));
        benchmark::DoNotOptimize(StaticsText(view));
        bytes += d.line->Bytes() - before;
    }
    Report(state, bytes);
}
BENCHMARK(FullRefresh)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
