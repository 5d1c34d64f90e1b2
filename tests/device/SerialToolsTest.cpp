// brelk through the parts users put between the PC and the module: the simulated module
// on a pseudo-terminal (brelk sim --pty), ser2net in front of that pty, pySerial's
// example RFC 2217 server; a port another program holds; a port that goes away.
// Every process a test starts is ended by its guard, also when the test fails.
#include "BrelkProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kHello = std::string("Hello --classpath ") + PROJECTS + "/Hello";
const std::string kEcho = std::string("Echo --classpath ") + PROJECTS + "/Echo";

int FreeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool Listening(int port, std::chrono::milliseconds within)
{
    const auto end = std::chrono::steady_clock::now() + within;
    do {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (ok)
            return true;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// The simulated module on a pty, as `brelk sim --pty` serves it.
struct PtySim {
    BrelkChild sim{{"sim", "--pty"}};
    std::string path = sim.OutputLine();
};

// ser2net 4 in front of a device, speaking RFC 2217 on a loopback port. It opens the
// device when a client connects and closes it when the client goes.
struct Ser2net {
    explicit Ser2net(const std::string& device)
    {
        const fs::path config = fs::path(::testing::TempDir()) / ("ser2net-" + std::to_string(::getpid()) + ".yaml");
        std::ofstream(config) << "connection: &brelk\n"
                                 "  accepter: telnet(rfc2217),tcp,127.0.0.1," << port << "\n"
                                 "  connector: serialdev," << device << ",28800n81,local\n"
                                 "  options:\n"
                                 "    kickolduser: true\n";
        process = std::make_unique<ChildProcess>("ser2net", std::vector<std::string>{"-n", "-d", "-c", config.string()});
        listening = Listening(port, 5s);
    }
    int port = FreeTcpPort();
    std::unique_ptr<ChildProcess> process;
    bool listening = false;
    std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(port); }
};

// pySerial's example server in front of a port it opens with serial_for_url.
struct PySerialServer {
    explicit PySerialServer(const std::string& url)
        : process("/usr/bin/python3", {PYSERIAL_RFC2217_SERVER, "-p", std::to_string(port), url}),
          listening(Listening(port, 10s))
    {
    }
    int port = FreeTcpPort();
    ChildProcess process;
    bool listening;
    std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(port); }
};

struct RfcSim {
    BrelkChild sim{{"sim", "--listen", "127.0.0.1:0"}};
    std::string name = [this] {
        const std::string line = sim.OutputLine();
        const std::size_t at = line.find("rfc2217://");
        return at == std::string::npos ? std::string() : line.substr(at);
    }();
};

bool HasProgram(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The ways to the module that lack nothing a run needs.
enum class Line { Pty, Ser2netOnPty, PySerialServer };

struct LineParts {
    std::unique_ptr<PtySim> pty;
    std::unique_ptr<RfcSim> rfc;
    std::unique_ptr<Ser2net> ser2net;
    std::unique_ptr<PySerialServer> pyserial;
    std::string portArguments;
};

// Builds the line; an empty portArguments with a message when it cannot.
std::string MakeLine(Line line, LineParts& s)
{
    switch (line) {
    case Line::Pty:
        s.pty = std::make_unique<PtySim>();
        if (s.pty->path.empty()) return "brelk sim --pty printed no path";
        s.portArguments = " --port " + s.pty->path + " --no-loopback";
        return {};
    case Line::Ser2netOnPty:
        if (!HasProgram("ser2net")) return "ser2net is not installed";
        s.pty = std::make_unique<PtySim>();
        if (s.pty->path.empty()) return "brelk sim --pty printed no path";
        s.ser2net = std::make_unique<Ser2net>(s.pty->path);
        if (!s.ser2net->listening) return "ser2net did not listen";
        s.portArguments = " --port " + s.ser2net->Name() + " --no-loopback";
        return {};
    case Line::PySerialServer:
        if (!fs::exists(PYSERIAL_RFC2217_SERVER)) return "pySerial's example server is not installed";
        s.rfc = std::make_unique<RfcSim>();
        if (s.rfc->name.empty()) return "brelk sim did not say where it listens";
        s.pyserial = std::make_unique<PySerialServer>(s.rfc->name);
        if (!s.pyserial->listening) return "pySerial's server did not listen";
        s.portArguments = " --port " + s.pyserial->Name();   // its modem lines come through
        return {};
    }
    return "no such line";
}

class ThroughTheLine : public ::testing::TestWithParam<Line> {
protected:
    void SetUp() override
    {
        const std::string why = MakeLine(GetParam(), setup);
        if (!why.empty())
            GTEST_SKIP() << why;
    }
    LineParts setup;
};

TEST_P(ThroughTheLine, RunsAProgramToItsEnd)
{
    const BrelkResult r = RunBrelk("run " + kHello + setup.portArguments);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 + 2 + ... + 10 = 55"), std::string::npos) << r.out;
    // The line resets the module itself: nobody is asked to press anything.
    EXPECT_EQ(r.err.find("Press the module's reset button"), std::string::npos) << r.err;
}

TEST_P(ThroughTheLine, DebugsAProgram)
{
    const BrelkResult r = RunBrelk("debug " + kHello + setup.portArguments, "run\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Stopped at Hello.java:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 + 2 + ... + 10 = 55"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Program ended"), std::string::npos) << r.out;
}

// The port's far end goes while a program waits for input: every way ends within a
// second with the system's error in words.
TEST_P(ThroughTheLine, EndsWhenTheModuleGoesAway)
{
    BrelkChild run([&] {
        std::vector<std::string> args{"run"};
        std::istringstream words(kEcho + setup.portArguments);
        for (std::string w; words >> w;)
            args.push_back(w);
        return args;
    }());
    // Downloaded and waiting for input once it has prompted.
    ASSERT_NE(run.OutputLine().find("Type a line"), std::string::npos);
    // The process at the port's far end: the pty's server, or the RFC 2217 server. Not
    // the pty behind ser2net: when its device fails early in a session, ser2net closes the
    // device and keeps the client's connection (seen with two of these tests at once),
    // which leaves a client nothing to notice.
    ChildProcess& farEnd = setup.pyserial  ? setup.pyserial->process
                           : setup.ser2net ? *setup.ser2net->process
                                           : static_cast<ChildProcess&>(setup.pty->sim);
    farEnd.Signal(SIGKILL);
    const auto gone = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.Exited(10s)) << "brelk run is still waiting after its module went away";
    EXPECT_LT(std::chrono::steady_clock::now() - gone, 1500ms);
    const std::string text = run.ErrorRest();
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << text;
    EXPECT_NE(text.find("IDE-0008"), std::string::npos) << text;
    const bool words = text.find("Input/output error") != std::string::npos ||
                       text.find("Connection reset by peer") != std::string::npos;
    EXPECT_TRUE(words) << text;
}

INSTANTIATE_TEST_SUITE_P(Lines, ThroughTheLine,
                         ::testing::Values(Line::Pty, Line::Ser2netOnPty, Line::PySerialServer),
                         [](const auto& info) {
                             switch (info.param) {
                             case Line::Pty: return std::string("Pty");
                             case Line::Ser2netOnPty: return std::string("Ser2netOnPty");
                             case Line::PySerialServer: return std::string("PySerialServer");
                             }
                             return std::string("Unknown");
                         });

// Another program holds the port: brelk says who, at once.
struct Holder {
    const char* name;
    std::vector<std::string> command;   // {} stands for the port
    const char* program;                // as the message names it
};

class PortHeldByAnotherProgram : public ::testing::TestWithParam<Holder> {};

TEST_P(PortHeldByAnotherProgram, IsNamedWithinASecond)
{
    PtySim pty;
    ASSERT_FALSE(pty.path.empty());
    std::vector<std::string> args;
    for (std::string a : GetParam().command) {
        if (const auto at = a.find("{}"); at != std::string::npos)
            a.replace(at, 2, pty.path);
        args.push_back(a);
    }
    ChildProcess holder(args[0], {args.begin() + 1, args.end()});
    std::this_thread::sleep_for(300ms);   // it has the port open

    const auto start = std::chrono::steady_clock::now();
    const BrelkResult r = RunBrelk("run " + kHello + " --port " + pty.path + " --no-loopback");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s + 500ms);   // linking included
    EXPECT_EQ(r.status, 2);
    const std::string expected = "[ Error IDE-0060] " + pty.path + " is in use by " + GetParam().program + " (pid " +
                                 std::to_string(holder.Pid()) + ")";
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, PortHeldByAnotherProgram,
                         ::testing::Values(Holder{"Flock", {"flock", "{}", "sleep", "30"}, "flock"},
                                           Holder{"PlainOpen", {"sh", "-c", "exec sleep 30 3<>{}"}, "sleep"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
