// The RFC 2217 server's answer time on an unpaced line, through a loopback client:
//
//   BM_Rfc2217EchoRoundTrip: one byte and its echo (the cable's, at once).
//   BM_Rfc2217StatusQuery:   a status query and the module's packet, which the module's
//                            thread sends after the query has reached it; the server
//                            must wake for it rather than find it at its next look.
#include "ModuleProtocol.h"
#include "Rfc2217Server.h"
#include "SimulatedModule.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// A served module and one connected client.
class Served {
public:
    Served() : server(MakeSimulatedModule(), "127.0.0.1", 0), thread([this] { server.Serve(); })
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Served()
    {
        ::close(fd);
        server.Stop();
        thread.join();
    }
    bool Send(std::vector<std::uint8_t> bytes) { return ::send(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()); }
    // Reads until `count` bytes equal to `mark` have come; false when the client closed.
    bool ReadUntil(std::uint8_t mark, int count = 1)
    {
        std::uint8_t buffer[256];
        while (count > 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            count -= static_cast<int>(std::count(buffer, buffer + n, mark));
        }
        return true;
    }
    // A DTR pulse (telnet SET-CONTROL), then the debug request: the module waits for commands.
    bool ResetForDebugging()
    {
        using namespace ModuleProtocol;
        return Send({255, 250, 44, 5, 8, 255, 240}) && Send({255, 250, 44, 5, 9, 255, 240}) &&
               ReadUntil(kComStartLoad) && Send({kComDebugRequest}) && ReadUntil(0x51);
    }
    bool connected = false;

private:
    Rfc2217Server server;
    std::thread thread;
    int fd = -1;
};

void BM_Rfc2217EchoRoundTrip(benchmark::State& state)
{
    Served served;
    if (!served.connected) state.SkipWithError("no connection");
    for (auto _ : state) {
        if (!served.Send({0x41}) || !served.ReadUntil(0x41)) {
            state.SkipWithError("the echo did not come");
            break;
        }
    }
}
BENCHMARK(BM_Rfc2217EchoRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_Rfc2217StatusQuery(benchmark::State& state)
{
    Served served;
    if (!served.connected || !served.ResetForDebugging()) state.SkipWithError("the module did not start");
    for (auto _ : state) {
        // The echo, then the packet between its two flags.
        if (!served.Send({ModuleProtocol::kComQueryStatus}) || !served.ReadUntil(ModuleProtocol::kFlag, 2)) {
            state.SkipWithError("no status answer");
            break;
        }
    }
}
BENCHMARK(BM_Rfc2217StatusQuery)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
