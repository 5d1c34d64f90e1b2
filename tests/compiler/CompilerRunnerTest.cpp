// Running the compiler: no shell, output drained while it runs, the time limit held and
// a compiler still running then ended (with what it started); the warm compiler gives
// what a fresh ecj gives, and falls back to one when its driver is absent or dies.
#include "CompilerRunner.h"
#include "TWarmCompiler.h"
#include "TestSupport.h"

#include <csignal>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

bool ProcessAlive(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

pid_t ReadPid(const std::filesystem::path& file)
{
    // The child writes it as it starts; give it a moment on a loaded machine.
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(10ms);
    pid_t pid = 0;
    std::ifstream(file) >> pid;
    return pid;
}

std::vector<std::string> EcjCommand(const std::string& source)
{
    std::vector<std::string> command{ECJ_PROGRAM};
    for (const std::string& a : CompilerRunner::Arguments(CompilerRunner::Dialect::Ecj, source, "", LIB_DIR))
        command.push_back(a);
    return command;
}

std::string WriteSource(const std::filesystem::path& folder, const std::string& name, const std::string& body)
{
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".java")).string();
    std::ofstream(path) << "public class " << name << " {\n" << body << "}\n";
    return path;
}

}   // namespace

TEST(RunCompiler, OutputComesBeforeErrorsAndTheExitStatusIsKept)
{
    const TCompileResult r =
        CompilerRunner::RunCompiler({"/bin/sh", "-c", "echo err >&2; sleep 0.1; echo out; exit 3"}, "");
    EXPECT_EQ(r.text, "out\nerr\n");
    EXPECT_EQ(r.exitStatus, 3);
}

TEST(RunCompiler, MoreOutputThanAPipeHoldsIsDrainedWhileItRuns)
{
    const TCompileResult r = CompilerRunner::RunCompiler({"head", "-c", "3000000", "/dev/zero"}, "", 60s);
    EXPECT_EQ(r.text.size(), 3000000u);
    EXPECT_EQ(r.exitStatus, 0);
}

TEST(RunCompiler, ProgramThatCannotStartIsReported)
{
    for (const char* program : {"/nonexistent/ecj", "", "/dev/null"}) {
        const EError e = ErrorOf([&] { CompilerRunner::RunCompiler({program}, ""); });
        EXPECT_TRUE(e.Is(IDE, 33)) << program;
        EXPECT_STREQ(e.Message(), "Problem invoking the external compiler: Could not create process");
    }
}

TEST(RunCompiler, CompilerStillRunningAtTheLimitIsEndedWithWhatItStarted)
{
    TempDir dir;
    const auto own = dir.path / "own", started = dir.path / "started";
    // A launcher that starts its worker and waits for it, as the ecj script starts a JVM.
    const std::string script = "echo $$ > '" + own.string() + "'; sleep 300 & echo $! > '" +
                               started.string() + "'; wait";
    const auto before = std::chrono::steady_clock::now();
    const EError e = ErrorOf([&] { CompilerRunner::RunCompiler({"/bin/sh", "-c", script}, "", 300ms); });
    EXPECT_STREQ(e.Message(), "Problem invoking the external compiler: Timeout");
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
    const pid_t launcher = ReadPid(own), worker = ReadPid(started);
    ASSERT_GT(launcher, 0);
    ASSERT_GT(worker, 0);
    EXPECT_FALSE(ProcessAlive(launcher));
    // The worker was reparented and must be gone too, not left holding the pipes.
    for (int i = 0; i < 200 && ProcessAlive(worker); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(ProcessAlive(worker));
}

TEST(RunCompiler, ReadsNoInput)
{
    // A compiler that reads its input finds it empty instead of waiting for ever.
    const TCompileResult r = CompilerRunner::RunCompiler({"cat"}, "", 30s);
    EXPECT_EQ(r.text, "");
}

TEST(CompilerCommand, DialectsAndTheirArguments)
{
    using D = CompilerRunner::Dialect;
    EXPECT_EQ(CompilerRunner::DialectOf("/usr/bin/ecj"), D::Ecj);
    EXPECT_EQ(CompilerRunner::DialectOf("/opt/Jikes/bin/JIKES"), D::Jikes);
    EXPECT_EQ(CompilerRunner::DialectOf("/opt/jikes/bin/ecj"), D::Ecj);
    EXPECT_EQ(CompilerRunner::Arguments(D::Jikes, "/s/A b.java", "/l;;/p", "/lib"),
              (std::vector<std::string>{"+E", "-depend", "-g", "/s/A b.java", "-classpath", "/s:/l:/p"}));
    EXPECT_EQ(CompilerRunner::Arguments(D::Ecj, "/s/A.java", "/l;/p", "/lib"),
              (std::vector<std::string>{"-1.3", "-g", "-preserveAllLocals", "-encoding", "UTF-8",
                                        "-Xemacs", "-bootclasspath", "/lib", "-classpath", "/s:/l:/p",
                                        "/s/A.java"}));
}

TEST(RunCompiler, SourcePathWithBlanksAndQuotesCompiles)
{
    TempDir dir;
    const std::string source =
        WriteSource(dir.path / "my \"odd\" folder's $HOME; `x`", "Fine", "    static int f() { return 1; }\n");
    for (bool warm : {false, true}) {
        std::filesystem::remove(std::filesystem::path(source).replace_extension(".class"));
        TWarmCompiler compiler(warm ? TWarmCompiler::DefaultDriverCommand() : std::vector<std::string>{});
        const TCompileResult r = compiler.Compile(EcjCommand(source), dir.path.string());
        EXPECT_EQ(r.exitStatus, 0) << r.text;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(source).replace_extension(".class")))
            << (warm ? "warm" : "cold");
        EXPECT_EQ(compiler.Warm(), warm);
    }
}

// --- the warm compiler ---

class WarmCompiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(TWarmCompiler::DefaultDriverCommand().empty()) << "the driver was not built";
        sources = {
            WriteSource(dir.path, "Semi", "    static void f() {\n        int x = 1\n    }\n"),
            WriteSource(dir.path, "Unknown", "    static void f() {\n        Foo y = null;\n    }\n"),
            WriteSource(dir.path, "Unused", "    static void f() {\n        int k = 0;\n    }\n"),
            WriteSource(dir.path, "Clean", "    static int f() { return 2; }\n"),
        };
    }
    static std::vector<std::string> Lines(const TCompileResult& r)
    {
        std::vector<std::string> lines;
        CompilerRunner::ReadOutput(CompilerRunner::Dialect::Ecj, r,
                                   [&lines](const std::string& text, std::unique_ptr<TLineInfo> record) {
                                       lines.push_back(text + (record ? " @" + std::to_string(record->startColumn) +
                                                                            "-" + std::to_string(record->endColumn)
                                                                      : ""));
                                   });
        return lines;
    }
    TempDir dir;
    std::vector<std::string> sources;
};

TEST_F(WarmCompiler, GivesTheLinesAndStatusOfAFreshEcj)
{
    TWarmCompiler warm;
    for (const std::string& source : sources) {
        const TCompileResult cold = CompilerRunner::RunCompiler(EcjCommand(source), dir.path.string());
        const TCompileResult hot = warm.Compile(EcjCommand(source), dir.path.string());
        EXPECT_TRUE(warm.Warm());
        EXPECT_EQ(hot.exitStatus, cold.exitStatus) << source;
        EXPECT_EQ(Lines(hot), Lines(cold)) << source;
        EXPECT_EQ(Lines(hot).empty(), source.find("Clean") != std::string::npos) << source;
    }
}

TEST_F(WarmCompiler, FallsBackToAFreshEcjWhenTheDriverIsAbsentOrDies)
{
    const TCompileResult expected = CompilerRunner::RunCompiler(EcjCommand(sources[0]), dir.path.string());
    const std::vector<std::vector<std::string>> drivers = {
        {},                                         // none built
        {"/nonexistent/java"},                      // cannot start
        {"true"},                                   // ends at once
        {"/bin/sh", "-c", "read x; echo RESULT; exit 1"},   // dies half-way through an answer
    };
    for (const auto& driver : drivers) {
        TWarmCompiler compiler(driver);
        const TCompileResult r = compiler.Compile(EcjCommand(sources[0]), dir.path.string());
        EXPECT_EQ(r.exitStatus, expected.exitStatus);
        EXPECT_EQ(Lines(r), Lines(expected));
        EXPECT_FALSE(compiler.Warm());
    }
}

TEST_F(WarmCompiler, ADriverThatNeverAnswersIsEndedAtTheLimit)
{
    TempDir pids;
    const auto own = pids.path / "driver";
    TWarmCompiler compiler({"/bin/sh", "-c", "echo $$ > '" + own.string() + "'; exec sleep 300"});
    const EError e = ErrorOf([&] { compiler.Compile(EcjCommand(sources[3]), dir.path.string(), 300ms); });
    EXPECT_STREQ(e.Message(), "Problem invoking the external compiler: Timeout");
    EXPECT_FALSE(compiler.Warm());
    const pid_t driver = ReadPid(own);
    ASSERT_GT(driver, 0);
    EXPECT_FALSE(ProcessAlive(driver));
}

TEST_F(WarmCompiler, ADriverKilledBetweenCompilesIsReplaced)
{
    TWarmCompiler compiler;
    compiler.Compile(EcjCommand(sources[3]), dir.path.string());
    ASSERT_TRUE(compiler.Warm());
    // Unknown to the compiler, its driver goes away (the OOM killer, a user's kill).
    ASSERT_GT(compiler.DriverProcess(), 0);
    ::kill(compiler.DriverProcess(), SIGKILL);
    const TCompileResult r = compiler.Compile(EcjCommand(sources[0]), dir.path.string());
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.text.find("Syntax error"), std::string::npos);
    const TCompileResult again = compiler.Compile(EcjCommand(sources[3]), dir.path.string());
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_TRUE(compiler.Warm());
}
