// The RFC 2217 server's answer time on an unpaced line: one byte from a loopback client
// and its echo back, per iteration. The server wakes on data both ways, so this is the
// cost of the sockets and the line, not of a poll interval.
#include "Rfc2217Server.h"
#include "SimulatedModule.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

void BM_Rfc2217EchoRoundTrip(benchmark::State& state)
{
    Rfc2217Server server(MakeSimulatedModule(), "127.0.0.1", 0);
    std::thread serving([&] { server.Serve(); });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) state.SkipWithError("no connection");
    std::uint8_t byte = 0x41;
    for (auto _ : state) {
        if (::send(fd, &byte, 1, 0) != 1 || ::recv(fd, &byte, 1, MSG_WAITALL) != 1) {
            state.SkipWithError("the echo did not come");
            break;
        }
    }
    ::close(fd);
    server.Stop();
    serving.join();
}
BENCHMARK(BM_Rfc2217EchoRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
