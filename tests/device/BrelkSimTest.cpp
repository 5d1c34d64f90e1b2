// brelk run against brelk sim: the module is served by a second process on a free
// loopback port, and brelk run reaches it over RFC 2217 as it would reach ser2net.
#include "BrelkProcess.h"
#include "ModuleProtocol.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// brelk sim as a child process, stopped with SIGTERM when the test is done.
class SimProcess {
public:
    // baud: the line's pace, empty for an unpaced line.
    explicit SimProcess(const char* baud = nullptr)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            if (baud)
                ::execl(BRELK, BRELK, "sim", "--listen", "127.0.0.1:0", "--baud", baud, static_cast<char*>(nullptr));
            else
                ::execl(BRELK, BRELK, "sim", "--listen", "127.0.0.1:0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // "Serving a simulated module at rfc2217://127.0.0.1:PORT"
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) != 1)
                continue;
            char c;
            if (::read(out[0], &c, 1) != 1)
                break;
            line += c;
        }
        ::close(out[0]);
        const std::size_t at = line.find("rfc2217://");
        if (at != std::string::npos)
            name = line.substr(at, line.find('\n') - at);
    }
    ~SimProcess() { Stop(); }
    void Stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
    std::string name;

private:
    pid_t pid = -1;
};

using Result = BrelkResult;

Result Brelk(const std::string& args, const std::string& input = "")
{
    return RunBrelk(args, input);
}

TEST(BrelkSim, BrelkRunReachesTheServedModuleOverRfc2217)
{
    SimProcess sim;
    ASSERT_FALSE(sim.name.empty()) << "brelk sim did not say where it listens";

    Result r = Brelk("run Echo --classpath " + std::string(PROJECTS) + "/Echo --port " + sim.name, "abc\n\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Type a line and press Enter (an empty line stops):\n"
                     "Backwards: cba\n3 characters, first one code 97\nBye.\n");

    // The same server takes the next client, and an uncaught exception ends the run with 1.
    r = Brelk("run Thrower --classpath " + std::string(DEVICE_PROGRAMS_DIR) + " --port " + sim.name);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "before\n");
    EXPECT_NE(r.err.find("java.lang.ArithmeticException"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Thrower.java"), std::string::npos) << r.err;
}

// The same at the real cable's pace, as a user runs it against a module on ser2net: an
// uncaught exception, a flood of text, typed input, and the largest example.
TEST(BrelkSim, ProgramsRunWholeOnALinePacedLikeTheCable)
{
    SimProcess sim(std::to_string(ModuleProtocol::kLineSpeed).c_str());
    ASSERT_FALSE(sim.name.empty()) << "brelk sim did not say where it listens";
    const std::string port = " --port " + sim.name;
    const std::string programs = std::string(DEVICE_PROGRAMS_DIR);

    Result r = Brelk("run Thrower --classpath " + programs + port);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "before\n");
    EXPECT_NE(r.err.find("Exception: java.lang.ArithmeticException"), std::string::npos) << r.err;

    r = Brelk("run Flood --classpath " + programs + port);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string lines;
    for (int i = 0; i < 2400; ++i) lines += std::to_string(i) + "\n";
    EXPECT_EQ(r.out, lines) << r.err;

    r = Brelk("run Echo --classpath " + std::string(PROJECTS) + "/Echo" + port, "abc\n\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Type a line and press Enter (an empty line stops):\n"
                     "Backwards: cba\n3 characters, first one code 97\nBye.\n");

    const Result unpaced = Brelk("run Shapes --classpath " + std::string(PROJECTS) + "/Shapes --port sim");
    ASSERT_EQ(unpaced.status, 0) << unpaced.err;
    r = Brelk("run Shapes --classpath " + std::string(PROJECTS) + "/Shapes" + port);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, unpaced.out);
}

// The module's end of the line goes away while a program waits for input that will
// never come (stdin at its end): the run ends with a read error instead of waiting for
// ever.
TEST(BrelkSim, ARunEndsWhenTheServedModuleGoesAway)
{
    SimProcess sim;
    ASSERT_FALSE(sim.name.empty()) << "brelk sim did not say where it listens";
    const std::string err = std::filesystem::temp_directory_path() / ("brelk-gone-" + std::to_string(::getpid()));
    const pid_t run = ::fork();
    if (run == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        const std::string classPath = std::string(PROJECTS) + "/Echo";
        ::execl(BRELK, BRELK, "run", "Echo", "--classpath", classPath.c_str(), "--port", sim.name.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(run, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));   // downloaded and waiting for input
    sim.Stop();
    int status = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (::waitpid(run, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::waitpid(run, &status, WNOHANG) == 0) {
        ::kill(run, SIGKILL);
        ::waitpid(run, &status, 0);
        FAIL() << "brelk run is still waiting after its module went away";
    }
    std::ifstream e(err);
    const std::string text((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
    std::filesystem::remove(err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << text;
    EXPECT_NE(text.find("IDE-0008"), std::string::npos) << text;
}

} // namespace
