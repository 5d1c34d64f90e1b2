// brelk run against the simulated module in its own process: the program's terminal
// both ways, its end, and the exit status.
#include "BrelkProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Result = BrelkResult;

// Runs brelk through RunBrelk with its default limits, with input as the program's terminal input,
// and returns the exit status and the text of stdout and stderr.
Result Brelk(const std::string& args, const std::string& input = "")
{
    return RunBrelk(args, input);
}

// Uses the project's own folder under PROJECTS as the classpath, named as its main class: "Hello"
// gives "run Hello --classpath <PROJECTS>/Hello --port sim".
std::string Example(const std::string& name)
{
    return "run " + name + " --classpath " + std::string(PROJECTS) + "/" + name + " --port sim";
}

TEST(BrelkRun, HelloRunsToItsEnd)
{
    const Result r = Brelk(Example("Hello"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 + 2 + ... + 10 = 55"), std::string::npos) << r.out;
}

TEST(BrelkRun, TerminalInputReachesTheProgram)
{
    // One line to turn backwards, then an empty line, which stops the program.
    const Result r = Brelk(Example("Echo"), "abc\n\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Type a line"), std::string::npos) << "the prompt that overtakes an echo is kept";
    EXPECT_NE(r.out.find("Backwards: cba"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Bye."), std::string::npos) << r.out;
}

TEST(BrelkRun, ErrorsExitWithTwoAndTheirCatalogueLine)
{
    Result r = Brelk("run NoSuchClass --classpath " + std::string(PROJECTS) + "/Hello --port sim");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Error JVM-"), std::string::npos) << r.err;
    // A second --port follows the one Example adds, and the expected error names it, so the later
    // option is the one opened; nothing is expected to answer on port 1 of the loopback address.
    r = Brelk(Example("Hello") + " --port rfc2217://127.0.0.1:1");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("[ Error IDE-0006] Could not open the serial port: rfc2217://127.0.0.1:1."), std::string::npos)
        << r.err;
}

TEST(BrelkIdentify, TheSimulatedModuleAnswers)
{
    const Result r = Brelk("identify --port sim");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Port"), std::string::npos);
    EXPECT_NE(r.out.find("Corvane"), std::string::npos) << r.out;
}

// The console (on these machines /dev/ttyS0) is never offered; sim is the last line.
TEST(BrelkPorts, ListsNoConsoleAndEndsWithSim)
{
    const Result r = Brelk("ports");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> ports;
    std::istringstream lines(r.out);
    // Keeps each line's first word, up to its first space or the whole line if there is none.
    for (std::string line; std::getline(lines, line);)
        ports.push_back(line.substr(0, line.find(' ')));
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports.back(), "sim");
    // Each word in the kernel's active-console file names a console device; none may appear as
    // "/dev/" plus that name. If the file cannot be read, nothing is checked.
    std::ifstream active("/sys/class/tty/console/active");
    for (std::string console; active >> console;)
        EXPECT_EQ(std::count(ports.begin(), ports.end(), "/dev/" + console), 0) << r.out;
}

} // namespace
