// The simulated module as a test bench through brelk: a board file drives its pins, a
// pin trace is a Value Change Dump that sigrok-cli decodes, bad board files and options
// are refused before anything runs; and what the terminal and the debugger show of
// programs that are hard on them (a character 0, a recursion 700 deep).
#include "BrelkProcess.h"
#include "TestBasics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Builds a `brelk run` line with CLI_PROGRAMS as the class path. Passing options replaces the
// default `--port sim` outright rather than adding to it, so a caller that gives its own options
// gets no `--port` unless it writes one.
std::string RunCommandLine(const std::string& program, const std::string& options = "--port sim")
{
    return "run " + program + " --classpath " + std::string(CLI_PROGRAMS) + " " + options;
}

// What sigrok-cli's decoder makes of a trace, one annotation per line.
std::string Decode(const std::filesystem::path& vcd, const std::string& decoder, const std::string& annotation)
{
    // `-I vcd` reads the file as a Value Change Dump, `-P` runs the named decoder with its pin
    // assignments, and `-A` prints only the chosen annotation. Stderr goes into the same pipe, so
    // a decoder complaint lands in the compared text instead of vanishing.
    const std::string command = std::string(SIGROK_CLI) + " -I vcd -i " + vcd.string() + " -P " + decoder +
                                " -A " + annotation + " 2>&1";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t n;
    // Reads until fread returns 0 at the end of the pipe, so the whole output, stderr included,
    // comes back as one string for an exact comparison.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(BrelkBoard, ATraceIsAValueChangeDumpThatSigrokDecodes)
{
    // An empty SIGROK_CLI means there is no decoder to run, so the test is skipped rather than
    // failed.
    if (std::string(SIGROK_CLI).empty())
        GTEST_SKIP() << "sigrok-cli is not installed";
    const TempDir dir;
    const auto vcd = dir.path / "send.vcd";
    // `--vcd` sends the pin trace to the file, while the program's own stdout must still be only
    // "sent\n".
    const BrelkResult r = RunBrelk(RunCommandLine("UartSend", "--vcd " + vcd.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "sent\n");
    const std::string trace = ReadAll(vcd);
    // Checks the timescale and both ends of the pin range, pin0 and pin15, since the decoders
    // below are wired to pin names.
    EXPECT_NE(trace.find("$timescale 1us $end"), std::string::npos);
    EXPECT_NE(trace.find(" pin0 $end"), std::string::npos);
    EXPECT_NE(trace.find(" pin15 $end"), std::string::npos);
    // The UART decoder on pin0 at 9600 baud must find exactly these bytes in this order. The SPI
    // decoder, clocked on pin3 with data on pin2, must find exactly one 8-bit word. Any extra,
    // missing or reordered value fails the exact match.
    EXPECT_EQ(Decode(vcd, "uart:rx=pin0:baudrate=9600", "uart=rx-data"),
              "uart-1: 42\nuart-1: 72\nuart-1: 65\nuart-1: 6C\nuart-1: 6B\nuart-1: 0D\nuart-1: 0A\n");
    EXPECT_EQ(Decode(vcd, "spi:clk=pin3:mosi=pin2:wordsize=8", "spi=mosi-data"), "spi-1: 5A\n");
}

TEST(BrelkBoard, ABoardFileSendsBytesAndClocksThePins)
{
    const TempDir dir;
    const auto board = dir.path / "relay.board";
    // A `#` line is a comment in the board file. Each `at` line schedules something at a given
    // time: quoted bytes sent as UART to pin 1, or a 100 Hz clock on pin 5 from time 0.
    std::ofstream(board) << "# bytes for the receiver on pin 1, a 100 Hz clock on pin 5\n"
                            "at 10 uart 1 \"hello.\"\n"
                            "at 0 pin 5 clock 100\n";
    const BrelkResult r = RunBrelk(RunCommandLine("Relay", "--board " + board.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    // Both lines of Relay's output come only from what the board file put on its pins.
    EXPECT_EQ(r.out, "hello\npulse 500\n");
}

TEST(BrelkBoard, WrongBoardFilesAndOptionsAreToldBeforeAnythingRuns)
{
    const TempDir dir;
    const auto board = dir.path / "wrong.board";
    std::ofstream(board) << "wire 1 2\n\nat 5 pin 17 high\n";
    // Each case pairs options with a piece of stderr that must appear. The same board file gives
    // two cases: one checks the error code and file prefix, the other the exact line and wording.
    const struct {
        std::string options;
        const char* error;   // part of stderr
    } cases[] = {
        {"--board " + board.string(), "Error IDE-0057] Board file `"},
        {"--board " + board.string(), "wrong.board', line 3: expected a pin number 0 to 15 after `pin', found `17'."},
        {"--board " + (dir.path / "none.board").string(), "Error IDE-0002]"},
        {"--board " + board.string() + " --port rfc2217://127.0.0.1:1",
         "[ Error IDE-0058] --board works only with the simulated module, not with the port rfc2217://127.0.0.1:1."},
        {"--vcd /nonexistent/folder/t.vcd", "Error IDE-0017]"},
    };
    // Each refusal must exit 2 with empty stdout. ZeroChar prints as soon as it runs, so empty
    // stdout shows it never started.
    for (const auto& c : cases) {
        const BrelkResult r = RunBrelk(RunCommandLine("ZeroChar", c.options));
        EXPECT_EQ(r.status, 2) << c.options;
        EXPECT_EQ(r.out, "") << c.options;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.options << "\n" << r.err;
    }
}

TEST(BrelkBoard, ARegisterTheBoardLacksEndsTheRunNamingItAndTheLine)
{
    // The register is named in decimal and hex. The file name and line are checked separately
    // below, because the path in front of them depends on where the programs live.
    const char* expected = "[ Error IDE-0059] The module stopped the program: CPU.writeRegister: the simulated module "
                           "has no hardware register 59 (0x3B)\nStopped in file '";
    // "before" on stdout shows the program ran up to the register write and ended there.
    BrelkResult r = RunBrelk(RunCommandLine("Registers"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "before\n");
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Registers.java' at line 9"), std::string::npos) << r.err;
    // The same fault under `brelk debug`, with a script of one `run`, must end with the same
    // status and message. Here stdout also holds the debugger's stop lines, so "before" is only
    // searched for.
    r = RunBrelk("debug Registers --classpath " + std::string(CLI_PROGRAMS) + " --port sim", "run\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("before\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
}

TEST(BrelkBoard, ACharacterZeroReachesStdoutAsTheProgramWroteIt)
{
    const BrelkResult r = RunBrelk(RunCommandLine("ZeroChar"));
    EXPECT_EQ(r.status, 0) << r.err;
    // The explicit length 10 keeps the embedded '\0'. A plain literal would end at the zero and
    // compare only "a".
    EXPECT_EQ(r.out, std::string("a\0b\nafter\n", 10));
}

TEST(BrelkBoard, ADeepRecursionIsShownFromItsTop)
{
    const BrelkResult r = RunBrelk("debug DeepCalls --classpath " + std::string(CLI_PROGRAMS) + " --port sim",
                                   "break DeepCalls.java:7\nrun\nstack\nmemory\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Stopped at DeepCalls.java:7 in DeepCalls::down()\n"), std::string::npos) << r.out;
    // The current frame first, with its locals, and as many callers as the answer holds.
    const std::size_t current = r.out.find("DeepCalls::down()\n  int n = 0 ");
    EXPECT_NE(current, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Older calls not shown"), std::string::npos) << r.out;
    // Counts every occurrence of the method name, the stop line included. More than 300 shows many
    // callers were listed; fewer than 700 shows the listing was cut short, as the "Older calls not
    // shown" note says.
    std::size_t frames = 0;
    for (std::size_t at = r.out.find("DeepCalls::down()"); at != std::string::npos;
         at = r.out.find("DeepCalls::down()", at + 1))
        ++frames;
    EXPECT_GT(frames, 300u);
    EXPECT_LT(frames, 700u);
}

} // namespace
