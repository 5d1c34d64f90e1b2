// brelk debug as a script drives it: the stops it prints, the program's output between
// them, its end, an uncaught exception, and mistaken commands that the session outlives.
#include "BrelkProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a `debug` line on the simulated module. RunBrelk's second argument is fed to it on stdin
// as the command script.
std::string Debug(const std::string& program)
{
    return "debug " + program + " --classpath " + std::string(DEBUG_PROGRAMS_DIR) + " --port sim";
}

TEST(BrelkDebug, ScriptsStopWhereTheyShould)
{
    const struct {
        const char* name;
        const char* program;
        std::string script;
        int status;
        const char* out;   // all of stdout
    } cases[] = {
        {"break, run, step into the call, step out, next over it", "Walker",
         "break Walker.java:10\nrun\nstep\nstep\nstep\nnext\nquit\n", 0,
         "Stopped at Walker.java:7 in Walker::main()\n"
         "Breakpoint at Walker.java:10\n"
         "Stopped at Walker.java:10 in Walker::main()\n"
         "Stopped at Counter.java:6 in Counter::bump()\n"
         "Stopped at Counter.java:7 in Counter::bump()\n"
         "Stopped at Walker.java:10 in Walker::main()\n"
         "Stopped at Walker.java:11 in Walker::main()\n"},
        {"next over a call on its line, a comment line's breakpoint, clear, to the end", "Walker",
         "break Walker.java:9\nrun\nnext\nclear\nrun\n", 0,
         "Stopped at Walker.java:7 in Walker::main()\n"
         "Breakpoint at Walker.java:10\n"
         "Stopped at Walker.java:10 in Walker::main()\n"
         "Stopped at Walker.java:11 in Walker::main()\n"
         "Breakpoints cleared\n"
         "total 6\n"
         "Program ended\n"},
        {"a breakpoint in another file, by its path", "Walker",
         std::string("break ") + DEBUG_PROGRAMS_DIR + "/Counter.java:11\nrun\nclear\n", 0,
         "Stopped at Walker.java:7 in Walker::main()\n"
         "Breakpoint at Counter.java:11\n"
         "Stopped at Counter.java:11 in Counter::note()\n"
         "Breakpoints cleared\n"},
        {"stop a program that never stops by itself", "Looper", "break Looper.java:7\nrun\nclear\nrun\nstop\nquit\n", 0,
         "Stopped at Looper.java:6 in Looper::main()\n"
         "Breakpoint at Looper.java:7\n"
         "Stopped at Looper.java:7 in Looper::main()\n"
         "Breakpoints cleared\n"
         "Stopped at Looper.java:7 in Looper::main()\n"},
        {"a breakpoint in the second class of a file", "Figures", "break Figures.java:25\nrun\nclear\n", 0,
         "Stopped at Figures.java:5 in Figures::main()\n"
         "Breakpoint at Figures.java:25\n"
         "Stopped at Figures.java:25 in Box::area()\n"
         "Breakpoints cleared\n"},
        {"a step into the second class of a file and back", "Figures", "break Figures.java:6\nrun\nstep\nstep\nquit\n", 0,
         "Stopped at Figures.java:5 in Figures::main()\n"
         "Breakpoint at Figures.java:6\n"
         "Stopped at Figures.java:6 in Figures::main()\n"
         "Stopped at Figures.java:25 in Box::area()\n"
         "Stopped at Figures.java:6 in Figures::main()\n"},
        {"next over a call whose exception main catches", "Figures", "break Figures.java:8\nrun\nnext\nquit\n", 0,
         "Stopped at Figures.java:5 in Figures::main()\n"
         "Breakpoint at Figures.java:8\n"
         "Stopped at Figures.java:8 in Figures::main()\n"
         "Stopped at Figures.java:10 in Figures::main()\n"},
        {"the end of the input quits", "Walker", "", 0, "Stopped at Walker.java:7 in Walker::main()\n"},
    };
    for (const auto& c : cases) {
        const BrelkResult r = RunBrelk(Debug(c.program), c.script);
        // Every script here ends with status 0, whether by `quit`, by the end of the program, or
        // by the end of its input.
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.name << "\n" << r.err;
    }
}

TEST(BrelkDebug, AnUncaughtExceptionEndsTheRunWithOne)
{
    // The single `run` goes straight to the exception. Stdout holds only the first stop and the
    // program's own "before", and stderr the exception with a trace line beginning "  at ".
    const BrelkResult r = RunBrelk(Debug("Faulty"), "run\nstep\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "Stopped at Faulty.java:4 in Faulty::main()\nbefore\n");
    EXPECT_NE(r.err.find("Exception: java.lang.ArithmeticException\n  at "), std::string::npos) << r.err;
}

TEST(BrelkDebug, MistakenCommandsGetOneLineEachAndTheSessionGoesOn)
{
    const struct {
        const char* command;
        const char* error;
    } cases[] = {
        {"bogus", "brelk debug: unknown command 'bogus'."},
        {"step 3", "brelk debug: step: unexpected '3'"},
        {"break", "brelk debug: break needs FILE:LINE ('')"},
        {"break Walker.java", "brelk debug: break needs FILE:LINE ('Walker.java')"},
        {"break Walker.java:x", "brelk debug: break needs FILE:LINE ('Walker.java:x')"},
        {"break Walker.java:0", "brelk debug: break needs FILE:LINE ('Walker.java:0')"},
        {"break Nowhere.java:3", "brelk debug: break: no class of the program comes from 'Nowhere.java'"},
        {"break Walker.java:16", "brelk debug: break: no code at or after Walker.java:16"},
        {"break Walker.java:17", "brelk debug: break: line 17 is past the end of Walker.java (16 lines)"},
        {"break Walker.java:99999999999999999999", "brelk debug: break: line 99999999999999999999 is past the end"},
        {"stop", "brelk debug: stop: the program is not running"},
    };
    for (const auto& c : cases) {
        const BrelkResult r = RunBrelk(Debug("Walker"), std::string(c.command) + "\nnext\nquit\n");
        EXPECT_EQ(r.status, 0) << c.command << "\n" << r.err;
        // Only the start of stderr's first line is compared, so a message may go on past the
        // expected text. The huge line number, too big for any integer type, is reported as past
        // the end rather than as malformed.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')).substr(0, std::string(c.error).size()), c.error) << r.err;
        // Exactly one newline on stderr: one line per mistake, and nothing from `next` or `quit`.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "Stopped at Walker.java:7 in Walker::main()\nStopped at Walker.java:8 in Walker::main()\n")
            << c.command;
    }
}

TEST(BrelkDebug, TheDataViewsAnswerWhileStopped)
{
    const BrelkResult r = RunBrelk(Debug("Walker"), "break Walker.java:10\nrun\nstack\nstatics\nmemory\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* expected : {
             "Walker::main()\n  int sum = 0 0x0000 '..'\n  int i = 1 0x0001 '..'\n",   // the frame, its locals
             "Static Fields\n  Walker \n    int total = 0 0x0000 '..'\n",             // every class opened
             "Total Memory          32768\n",                                          // the figures
         })
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\nin:\n" << r.out;
    // The memory view gives each class a row that starts on its own line with the class name.
    EXPECT_NE(r.out.find("\nWalker "), std::string::npos) << "a row per class";
}

TEST(BrelkDebug, UsageAndErrors)
{
    // Help exits 0 and shows the `break` syntax, and the top-level help lists `debug`. A missing
    // program exits 2, and an unknown class exits 2 with a JVM error.
    BrelkResult r = RunBrelk("debug --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("break FILE:LINE"), std::string::npos) << r.out;
    r = RunBrelk("--help");
    EXPECT_NE(r.out.find("  debug "), std::string::npos) << r.out;
    r = RunBrelk("debug");
    EXPECT_EQ(r.status, 2);
    r = RunBrelk(Debug("NoSuchClass"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Error JVM-"), std::string::npos) << r.err;
}

} // namespace
