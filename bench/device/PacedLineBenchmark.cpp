// The device link on a line paced like the real cable (28 800 baud, 10 bits a byte),
// against the simulated module in this process and through an RFC 2217 server on
// loopback: a 16 KB download against the protocol's own limit, one Step and one status
// query against the line's round trip. Run: build/bench/paced_line_benchmark
#include "CVOKLinker.h"
#include "ModuleProtocol.h"
#include "PortFactory.h"
#include "Rfc2217Server.h"
#include "SimPort.h"
#include "SimulatedModule.h"
#include "TDebugPort.h"
#include "TSXComm.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

constexpr int kBaud = ModuleProtocol::kLineSpeed;
constexpr double kByteSeconds = 10.0 / kBaud;

// A paced module, reached in process (served = false) or over RFC 2217, with a
// connection open on it.
struct Bench {
    explicit Bench(bool served)
    {
        SimulatedModuleOptions options;
        options.baud = kBaud;
        module = MakeSimulatedModule(options);
        if (served) {
            server = std::make_unique<Rfc2217Server>(module, "127.0.0.1", 0);
            thread = std::thread([this] { server->Serve(); });
            name = std::string(kRfc2217Prefix) + "127.0.0.1:" + std::to_string(server->Port());
        }
        port = std::make_unique<TDebugPort>([this](const std::string& name) -> std::unique_ptr<TSerialPort> {
            if (name == "paced") return std::make_unique<SimPort>(name, module);
            return MakeSerialPort(name);
        });
        comm = std::make_unique<TSXComm>(*port);
        comm->OpenConnection(TPortChoice{name, {}});
    }
    ~Bench()
    {
        comm.reset();
        port.reset();
        if (server) {
            server->Stop();
            thread.join();
        }
    }
    std::shared_ptr<SimLine> module;
    std::unique_ptr<Rfc2217Server> server;
    std::thread thread;
    std::unique_ptr<TDebugPort> port;
    std::unique_ptr<TSXComm> comm;
    std::string name = "paced";   // the port the connection opens
};

// The protocol's limit for an image: kComEnterLoad and its acknowledgement, then per
// block its bytes on the wire (escapes included; the echo crosses with them) and the
// acknowledgement that must come back before the next block may go.
double DownloadLimitSeconds(const std::vector<std::uint8_t>& image)
{
    using namespace ModuleProtocol;
    constexpr std::size_t n = kImageBlockData;
    std::size_t byteTimes = 2;
    for (std::size_t b = 0; b * n < image.size(); ++b) {
        std::uint8_t block[kImageBlockSize] = {kComDownloadBlock, static_cast<std::uint8_t>(b == 0)};
        // The last block is padded with zeros, as the download pads it.
        for (std::size_t k = 0; k < n && n * b + k < image.size(); ++k) block[2 + k] = image[n * b + k];
        block[kImageBlockSize - 1] = TSXComm::MakeChecksum({block, kImageBlockSize - 1});
        std::size_t wire = 0;
        for (std::uint8_t x : block) wire += (x == kEscape || x == kFlag) ? 2 : 1;
        byteTimes += wire + 1;
    }
    return static_cast<double>(byteTimes) * kByteSeconds;
}

void Download16K(benchmark::State& state)
{
    Bench bench(state.range(0) != 0);
    std::vector<std::uint8_t> image(16384);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    const double limit = DownloadLimitSeconds(image);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.comm->DownloadVokFile(image, true);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["limit_s"] = limit;
    state.counters["of_limit"] = total / static_cast<double>(state.iterations()) / limit;
}

// The Hello example downloaded for debugging, the module waiting at its first line.
void StartHello(Bench& bench)
{
    CVOKLinker linker;
    linker.Link("Hello", std::string(DATA_DIR) + "/Projects/Hello;" + DATA_DIR + "/lib");
    std::vector<std::uint8_t> image(linker.ImageBytes().begin(), linker.ImageBytes().end());
    bench.comm->DownloadVokFile(image, true);
    bench.comm->Reset(false);
}

void Step(benchmark::State& state)
{
    Bench bench(state.range(0) != 0);
    StartHello(bench);
    int steps = 0;
    double total = 0;
    for (auto _ : state) {
        if (++steps % 200 == 0) {   // far from the program's end
            state.PauseTiming();
            bench.comm->Reset(false);
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        bench.comm->Step();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // A round trip: one byte out and one back.
    state.counters["round_trips"] = total / static_cast<double>(state.iterations()) / (2 * kByteSeconds);
    state.counters["bytes"] = 3;   // 03 out; 83 and 8D back (the echo crosses with the command)
}

void QueryStatus(benchmark::State& state)
{
    Bench bench(state.range(0) != 0);
    StartHello(bench);
    int pc = 0, activity = 0, opcode = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.comm->QueryStatus(pc, activity, opcode);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["round_trips"] = total / static_cast<double>(state.iterations()) / (2 * kByteSeconds);
    state.counters["bytes"] = 9;   // 01 out; 7E, six payload bytes, 7E back
}

} // namespace

BENCHMARK(Download16K)->ArgName("rfc2217")->Arg(0)->Arg(1)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);
BENCHMARK(Step)->ArgName("rfc2217")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(QueryStatus)->ArgName("rfc2217")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
