// brelk sim as a user runs it: where it listens, what it says about the address, and
// that a signal ends it whatever its client does.
#include "BrelkProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// brelk sim as a child process with its output and error lines.
class SimProcess : public BrelkChild {
public:
    explicit SimProcess(const std::vector<std::string>& args) : BrelkChild(WithSim(args)) {}
    int Port()
    {
        const std::string line = OutputLine();
        const std::size_t colon = line.rfind(':');
        return colon == std::string::npos ? -1 : std::atoi(line.c_str() + colon + 1);
    }

private:
    static std::vector<std::string> WithSim(std::vector<std::string> args)
    {
        args.insert(args.begin(), "sim");
        return args;
    }
};

int ConnectTo(int family, const char* address, int port, int receiveBuffer = 0)
{
    const int fd = ::socket(family, SOCK_STREAM, 0);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_storage a{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(a);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, address, &v4.sin_addr);
        length = sizeof v4;
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(a);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET6, address, &v6.sin6_addr);
        length = sizeof v6;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool Ipv6LoopbackWorks()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// A client that connects and never reads while the module floods it (every byte it
// writes is echoed) must not keep brelk sim from ending on SIGTERM or SIGINT.
TEST(BrelkSimCommand, EndsOnASignalWhileItsClientReadsNothing)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        SimProcess sim({"--listen", "127.0.0.1:0"});
        const int port = sim.Port();
        ASSERT_GT(port, 0);
        const int client = ConnectTo(AF_INET, "127.0.0.1", port, 4096);
        ASSERT_GE(client, 0);
        ::fcntl(client, F_SETFL, O_NONBLOCK);
        // Writes until the server stops reading or the echoes are more than its socket
        // can ever buffer (at most 4 MB here): either way its sends to us are stuck.
        const std::vector<std::uint8_t> chunk(64 * 1024, 0x41);
        std::size_t written = 0;
        auto lastProgress = std::chrono::steady_clock::now();
        const auto until = lastProgress + 10s;
        while (written < 8u * 1024 * 1024 && std::chrono::steady_clock::now() < until &&
               std::chrono::steady_clock::now() - lastProgress < 300ms) {
            const ssize_t n = ::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                lastProgress = std::chrono::steady_clock::now();
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        EXPECT_GT(written, 256u * 1024) << "the echoes must have filled the client's window";
        std::this_thread::sleep_for(200ms);
        sim.Signal(signal);
        EXPECT_TRUE(sim.Exited(10s)) << "still running after the signal";
        EXPECT_TRUE(WIFEXITED(sim.status) && WEXITSTATUS(sim.status) == 0);
        ::close(client);
    }
}

TEST(BrelkSimCommand, AnAddressInUseIsNamed)
{
    SimProcess first({"--listen", "127.0.0.1:0"});
    const int port = first.Port();
    ASSERT_GT(port, 0);
    const std::string where = "127.0.0.1:" + std::to_string(port);
    SimProcess second({"--listen", where});
    const std::string error = second.ErrorLine();
    EXPECT_NE(error.find(where), std::string::npos) << error;
    EXPECT_NE(error.find("already in use"), std::string::npos) << error;
    ASSERT_TRUE(second.Exited(10s));
    EXPECT_EQ(WEXITSTATUS(second.status), 2);
}

// Host names and IPv6 literals in brackets; a warning only for an address that is not
// a loopback one.
TEST(BrelkSimCommand, ListensWhereAskedAndWarnsOffLoopback)
{
    struct Case {
        const char* listen;
        const char* shown;   // the host in the announced rfc2217:// name
        int family;          // a client connects to the port with this family...
        const char* client;  // ...at this address
        bool warns;
        bool needsIpv6;
    };
    const Case cases[] = {
        {"localhost:0", "localhost", AF_INET, "127.0.0.1", false, false},
        {"[::1]:0", "[::1]", AF_INET6, "::1", false, true},
        {"0.0.0.0:0", "0.0.0.0", AF_INET, "127.0.0.1", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listen);
        if (c.needsIpv6 && !Ipv6LoopbackWorks()) continue;
        SimProcess sim({"--listen", c.listen});
        if (c.warns) {
            const std::string warning = sim.ErrorLine();
            EXPECT_NE(warning.find("warning"), std::string::npos) << warning;
            EXPECT_NE(warning.find(c.shown), std::string::npos) << warning;
        }
        const std::string line = sim.OutputLine();
        EXPECT_NE(line.find(std::string("rfc2217://") + c.shown + ":"), std::string::npos) << line;
        const std::size_t colon = line.rfind(':');
        ASSERT_NE(colon, std::string::npos);
        const int client = ConnectTo(c.family, c.client, std::atoi(line.c_str() + colon + 1));
        EXPECT_GE(client, 0) << "nothing listens there";
        if (client >= 0) ::close(client);
        sim.Signal(SIGTERM);
        ASSERT_TRUE(sim.Exited(10s));
        if (!c.warns) {
            EXPECT_EQ(sim.ErrorRest(), "");
        }
    }
}

TEST(BrelkSimCommand, RefusesListenArgumentsItCannotRead)
{
    for (const char* listen : {"::1:2217", "[::1:2217", "[]:2217", "localhost:", "localhost:70000", ":2217"}) {
        SCOPED_TRACE(listen);
        SimProcess sim({"--listen", listen});
        EXPECT_NE(sim.ErrorLine().find("--listen wants ADDRESS:PORT"), std::string::npos);
        ASSERT_TRUE(sim.Exited(10s));
        EXPECT_EQ(WEXITSTATUS(sim.status), 2);
    }
}

TEST(BrelkSimCommand, ServesOnAPtyOrOverTheNetworkNotBoth)
{
    SimProcess sim({"--pty", "--listen", "127.0.0.1:0"});
    EXPECT_NE(sim.ErrorLine().find("--pty and --listen"), std::string::npos);
    ASSERT_TRUE(sim.Exited(10s));
    EXPECT_EQ(WEXITSTATUS(sim.status), 2);
}
