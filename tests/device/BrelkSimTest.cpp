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
class SimProcess : public BrelkChild {
public:
    // baud: the line's pace, empty for an unpaced line.
    explicit SimProcess(const char* baud = nullptr) : BrelkChild(Arguments(baud))
    {
        // "Serving a simulated module at rfc2217://127.0.0.1:PORT"
        const std::string line = OutputLine();
        const std::size_t at = line.find("rfc2217://");
        if (at != std::string::npos)
            name = line.substr(at);
    }
    std::string name;

private:
    static std::vector<std::string> Arguments(const char* baud)
    {
        std::vector<std::string> args{"sim", "--listen", "127.0.0.1:0"};
        if (baud)
            args.insert(args.end(), {"--baud", baud});
        return args;
    }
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
    BrelkChild run({"run", "Echo", "--classpath", std::string(PROJECTS) + "/Echo", "--port", sim.name});
    std::this_thread::sleep_for(std::chrono::seconds(2));   // downloaded and waiting for input
    sim.Stop();
    ASSERT_TRUE(run.Exited(std::chrono::seconds(15))) << "brelk run is still waiting after its module went away";
    const std::string text = run.ErrorRest();
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << text;
    EXPECT_NE(text.find("IDE-0008"), std::string::npos) << text;
}

} // namespace
