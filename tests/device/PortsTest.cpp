// The real port code: termios on a pseudo-terminal (bytes both ways, no modem lines),
// RFC 2217 against a loopback server of the test's own, and the port factory.
#include "DeviceTestSupport.h"

#include "ChildProcess.h"
#include "PortFactory.h"
#include "PortHolders.h"
#include "Rfc2217Port.h"
#include "TermiosPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

class Pty : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[256];
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        path = name;
    }
    void TearDown() override
    {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    int master = -1, slave = -1;
    std::string path;
};

TEST_F(Pty, CarriesBytesBothWaysAndHasNoModemLines)
{
    TermiosPort port(path);
    port.Open();
    const Bytes out{0x00, 0x7E, 0xFF, 0x0A, 0x0D};
    port.Write(out);
    Bytes seen(out.size());
    std::size_t got = 0;
    while (got < out.size()) {
        pollfd p{master, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
        got += static_cast<std::size_t>(::read(master, seen.data() + got, seen.size() - got));
    }
    EXPECT_EQ(seen, out) << "raw: no newline or flag translation";

    EXPECT_FALSE(port.WaitReadable(10ms));
    ASSERT_EQ(::write(master, "\x0F\x53", 2), 2);
    EXPECT_TRUE(port.WaitReadable(2000ms));
    EXPECT_EQ(port.BytesWaiting(), 2u);
    EXPECT_EQ(port.ReadByte(), 0x0F);
    EXPECT_EQ(port.ReadByte(), 0x53);
    EXPECT_ERROR(port.ReadByte(), IDE, 8);

    port.SetRts(true);
    EXPECT_FALSE(port.Dsr());
    EXPECT_FALSE(port.HasModemLines());
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(Pty, DetectionFindsNoModuleThere)
{
    RecordingSink sink;
    TDebugPort port;
    TSXComm comm(port);
    EXPECT_FALSE(comm.TestPort(path));
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(comm.PortName(), path);
    EXPECT_FALSE(port.IsOpen());
}

// The holders as /proc shows them, built in a folder of the test's own: fd links to
// the pty (matched by its device number), a command name, and a master's fdinfo.
TEST_F(Pty, HoldersAreTheProcessesThatHaveTheDeviceOpen)
{
    namespace fs = std::filesystem;
    const fs::path proc = fs::path(::testing::TempDir()) / ("proc-" + std::to_string(::getpid()));
    fs::remove_all(proc);
    const auto process = [&](int pid, const char* comm, std::vector<std::string> links, const char* fdinfo = nullptr) {
        const fs::path dir = proc / std::to_string(pid);
        fs::create_directories(dir / "fd");
        fs::create_directories(dir / "fdinfo");
        std::ofstream(dir / "comm") << comm << "\n";
        for (std::size_t i = 0; i < links.size(); ++i) {
            fs::create_symlink(links[i], dir / "fd" / std::to_string(i + 3));
            if (fdinfo)
                std::ofstream(dir / "fdinfo" / std::to_string(i + 3)) << fdinfo;
        }
    };
    const std::string index = path.substr(path.rfind('/') + 1);
    process(4242, "screen", {"/dev/null", path});
    process(4243, "cat", {"/dev/null"});
    // A pty's server holds its master and often its slave too: it is no competitor.
    process(4244, "brelk", {"/dev/ptmx", path}, ("pos:\t0\nflags:\t02\ntty-index:\t" + index + "\n").c_str());
    process(::getpid(), "self", {path});
    fs::create_directories(proc / "self");
    const std::vector<TPortHolder> holders = PortHolders(path, proc.string());
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, 4242);
    EXPECT_EQ(DescribeHolders(holders), "screen (pid 4242)");
    EXPECT_EQ(DescribeHolders({{1, "screen"}, {2, "minicom"}}), "screen (pid 1), minicom (pid 2)");
    EXPECT_EQ(DescribeHolders({}), "another program");
    EXPECT_TRUE(PortHolders("/no/such/port", proc.string()).empty());
    fs::remove_all(proc);
}

// Another program on the port: the open fails at once with IDE-60 naming it, whether it
// took the lock or just opened the device.
struct HolderCase {
    const char* name;
    std::vector<std::string> command;   // {} is replaced by the pty's path
    const char* program;                // as the message names it
};

class PortHeldBy : public Pty, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(PortHeldBy, IsRefusedWithTheHoldersName)
{
    std::vector<std::string> args;
    for (std::string a : GetParam().command) {
        if (const auto at = a.find("{}"); at != std::string::npos)
            a.replace(at, 2, path);
        args.push_back(a);
    }
    ChildProcess holder(args[0], {args.begin() + 1, args.end()});
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (PortHolders(path).empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(PortHolders(path).empty()) << "the holder did not open the pty: " << holder.ErrorLine();

    TermiosPort port(path);
    const auto start = std::chrono::steady_clock::now();
    try {
        port.Open();
        FAIL() << "opened a port another program holds";
    } catch (const EError& e) {
        EXPECT_TRUE(e.Is(IDE, 60)) << e.Text();
        const std::string expected = path + " is in use by " + GetParam().program + " (pid " + std::to_string(holder.Pid()) + ")";
        EXPECT_NE(std::string(e.Message()).find(expected), std::string::npos) << e.Message();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(port.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Programs, PortHeldBy,
                         ::testing::Values(HolderCase{"flock", {"flock", "{}", "sleep", "30"}, "flock"},
                                           HolderCase{"plainOpen", {"sh", "-c", "exec sleep 30 3<>{}"}, "sleep"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two opens of one device, even in one process: the second finds the lock. Closing gives
// the port back at once.
TEST_F(Pty, AnOpenPortIsExclusiveUntilClosed)
{
    TermiosPort first(path), second(path);
    first.Open();
    try {
        second.Open();
        FAIL() << "opened twice";
    } catch (const EError& e) {
        EXPECT_TRUE(e.Is(IDE, 60)) << e.Text();
        EXPECT_STREQ(e.Message(), (path + " is in use by another program.").c_str());
    }
    first.Close();
    second.Open();
    EXPECT_TRUE(second.IsOpen());
}

// A device that hangs up (the pty's master goes) reads and writes EIO, said in words.
TEST_F(Pty, AHungUpDeviceSaysInputOutputError)
{
    TermiosPort port(path);
    port.Open();
    ::close(master);
    ::close(slave);
    master = slave = -1;
    EXPECT_FALSE(port.WaitReadable(50ms));
    EXPECT_TRUE(port.Gone());
    EXPECT_EQ(port.GoneError(), EIO);
    try {
        port.ReadByte();
        FAIL();
    } catch (const EError& e) {
        EXPECT_STREQ(e.Message(), "Error reading from the serial port (5, Input/output error).");
    }
}

TEST(PortFactory, NamesAndFailures)
{
    EXPECT_NE(dynamic_cast<Rfc2217Port*>(MakeSerialPort("rfc2217://127.0.0.1:1").get()), nullptr);
    EXPECT_NE(dynamic_cast<TermiosPort*>(MakeSerialPort("/dev/null").get()), nullptr);
    for (const char* name : {"/dev/null", "/no/such/port", "rfc2217://127.0.0.1", "rfc2217://:5",
                             "rfc2217://[::1", "rfc2217://no.such.host.invalid:4000"}) {
        TDebugPort port;
        port.SelectPort(name);
        EXPECT_ERROR(port.Open(), IDE, 6);
        EXPECT_FALSE(port.IsOpen()) << name;
    }
    TDebugPort closed;
    EXPECT_EQ(closed.BytesWaiting(), 0u);
    EXPECT_ERROR(closed.ReadByte(), IDE, 8);
    EXPECT_ERROR(closed.Write(Bytes{1}), IDE, 7);
    EXPECT_FALSE(closed.Dsr());
    EXPECT_TRUE(closed.TakeWaitingChunk().empty());
}

// A loopback RFC 2217 server as ser2net behaves: echoes data, loops RTS to DSR and says
// so with NOTIFY-MODEMSTATE, and records the COM-PORT commands it was sent.
class Rfc2217Server {
public:
    Rfc2217Server()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        ::listen(listener, 1);
        thread = std::thread([this] { Serve(); });
    }
    ~Rfc2217Server()
    {
        stop = true;
        thread.join();
        ::close(listener);
    }
    std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(port); }
    std::vector<Bytes> Commands()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return commands;
    }
    Bytes Raw()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return raw;
    }
    std::atomic<bool> hangUp{false};
    std::atomic<std::size_t> flood{0};   // data bytes still to send unasked, as fast as it goes

private:
    void Serve()
    {
        int client = -1;
        while (!stop && client < 0) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 20) == 1) client = ::accept(listener, nullptr, nullptr);
        }
        Bytes sub;
        int state = 0;   // 0 data, 1 IAC, 2 verb, 3 sub, 4 sub IAC
        while (!stop && client >= 0) {
            if (hangUp) break;
            if (flood > 0) {
                Bytes chunk(std::min<std::size_t>(flood, 65536));
                for (std::uint8_t& b : chunk) b = static_cast<std::uint8_t>(flooded++ % 251);   // never IAC
                if (::write(client, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
                flood -= chunk.size();
                continue;
            }
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1) continue;
            std::uint8_t buffer[256];
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            Bytes reply;
            for (ssize_t i = 0; i < n; ++i) {
                const std::uint8_t b = buffer[i];
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    raw.push_back(b);
                }
                switch (state) {
                case 0:
                    if (b == 255) state = 1;
                    else reply.push_back(b);
                    break;
                case 1:
                    if (b == 255) { reply.push_back(255); reply.push_back(255); state = 0; }
                    else if (b == 250) { sub.clear(); state = 3; }
                    else if (b >= 251) state = 2;
                    else state = 0;
                    break;
                case 2: state = 0; break;
                case 3: if (b == 255) state = 4; else sub.push_back(b); break;
                case 4:
                    if (b == 240) {
                        {
                            std::lock_guard<std::mutex> lock(mutex);
                            commands.push_back(sub);
                        }
                        if (sub.size() == 3 && sub[1] == 5 && (sub[2] == 11 || sub[2] == 12)) rts = sub[2] == 11;
                        if (sub.size() >= 2 && (sub[1] == 11 || sub[1] == 5))
                            for (std::uint8_t r : Bytes{255, 250, 44, 107, std::uint8_t(rts ? 0x30 : 0x10), 255, 240})
                                reply.push_back(r);
                        state = 0;
                    } else {
                        sub.push_back(b);
                        state = 3;
                    }
                    break;
                }
            }
            if (!reply.empty()) (void)!::write(client, reply.data(), reply.size());
        }
        if (client >= 0) ::close(client);
        closed = true;
    }
public:
    std::atomic<bool> closed{false};

private:

    int listener = -1;
    int port = 0;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<Bytes> commands;
    Bytes raw;
    bool rts = false;
    std::size_t flooded = 0;
};

bool EventuallyDsr(TSerialPort& port, bool want)
{
    for (int i = 0; i < 200; ++i) {
        if (port.Dsr() == want) return true;
        port.WaitReadable(10ms);
    }
    return false;
}

TEST(Rfc2217, NegotiatesTheLineAndDoublesIac)
{
    Rfc2217Server server;
    Rfc2217Port port(server.Name());
    port.Open();
    const Bytes data{0x01, 0xFF, 0x02};
    port.Write(data);
    Bytes echoed;
    while (echoed.size() < 3 && port.WaitReadable(2000ms))
        while (port.BytesWaiting()) echoed.push_back(port.ReadByte());
    EXPECT_EQ(echoed, data);

    const Bytes raw = server.Raw();
    const Bytes will{255, 251, 44};
    EXPECT_NE(std::search(raw.begin(), raw.end(), will.begin(), will.end()), raw.end());
    const Bytes doubled{0x01, 0xFF, 0xFF, 0x02};
    EXPECT_NE(std::search(raw.begin(), raw.end(), doubled.begin(), doubled.end()), raw.end());
    const std::vector<Bytes> commands = server.Commands();
    const std::vector<Bytes> expected = {{44, 1, 0x00, 0x00, 0x70, 0x80}, {44, 2, 8}, {44, 3, 1},
                                         {44, 4, 1}, {44, 5, 1}, {44, 5, 9}, {44, 5, 12}};
    for (const Bytes& e : expected)
        EXPECT_NE(std::find(commands.begin(), commands.end(), e), commands.end()) << int(e[1]);
}

TEST(Rfc2217, ModemLinesTravelAsComPortCommands)
{
    Rfc2217Server server;
    TDebugPort port;
    port.SelectPort(server.Name());
    port.Open();
    port.SetRts(true);
    port.SetDtr(true);
    port.SetDtr(false);
    port.SetRts(false);
    port.WaitReadable(100ms);
    const std::vector<Bytes> commands = server.Commands();
    for (const Bytes& e : std::vector<Bytes>{{44, 5, 11}, {44, 5, 8}, {44, 5, 9}, {44, 5, 12}, {44, 11, 0xFF}})
        EXPECT_NE(std::find(commands.begin(), commands.end(), e), commands.end()) << int(e[2]);
}

TEST(Rfc2217, DsrFollowsTheServersNotification)
{
    Rfc2217Server server;
    Rfc2217Port port(server.Name());
    port.Open();
    EXPECT_FALSE(port.Dsr());
    port.SetRts(true);
    EXPECT_TRUE(EventuallyDsr(port, true));
    port.SetRts(false);
    EXPECT_TRUE(EventuallyDsr(port, false));
}

TEST(Rfc2217, AServerThatHangsUpEndsReadsAndWrites)
{
    Rfc2217Server server;
    Rfc2217Port port(server.Name());
    port.Open();
    server.hangUp = true;
    while (!server.closed) std::this_thread::sleep_for(1ms);
    try {
        port.Write(Bytes{0x01});   // may still go out: the hang-up may not be known yet
    } catch (const EError& e) {
        EXPECT_TRUE(e.Is(IDE, 7)) << e.Text();
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(port.WaitReadable(300ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_EQ(port.BytesWaiting(), 0u);
    EXPECT_ERROR(port.ReadByte(), IDE, 8);
    EXPECT_ERROR(port.Write(Bytes{0x02}), IDE, 7);
}

// A server that sends without end costs a bounded buffer: the port takes no more than its
// cap from the network, whose flow control holds the sender back, and loses nothing.
TEST(Rfc2217, AFloodIsHeldBackAndNothingOfItLost)
{
    Rfc2217Server server;
    Rfc2217Port port(server.Name());
    port.Open();
    constexpr std::size_t kFlood = 1 << 20;   // sixteen times the cap
    server.flood = kFlood;
    std::size_t got = 0, most = 0;
    bool inOrder = true;
    while (got < kFlood && port.WaitReadable(2000ms)) {
        for (std::size_t waiting; (waiting = port.BytesWaiting()) > 0; ++got) {
            most = std::max(most, waiting);
            inOrder = inOrder && port.ReadByte() == got % 251;
        }
    }
    EXPECT_EQ(got, kFlood);
    EXPECT_TRUE(inOrder);
    EXPECT_LE(most, Rfc2217Port::kReceiveCap);
}

TEST(Rfc2217, ADeadPortIsSkippedBySearch)
{
    RecordingSink sink;
    int port = 0;
    {
        Rfc2217Server gone;   // its port is free again afterwards
        port = std::stoi(gone.Name().substr(gone.Name().rfind(':') + 1));
    }
    TDebugPort debugPort;
    TSXComm comm(debugPort);
    EXPECT_FALSE(comm.AutoChoosePort(std::vector<std::string>{"rfc2217://127.0.0.1:" + std::to_string(port)}));
    EXPECT_TRUE(sink.lines.empty());
}

} // namespace
