// brelk run --coverage and --profile on the simulated module, with programs whose counts
// are known: the tracefile that lcov's genhtml reads, the profile on stderr, a run that
// ends with an exception, and the options refused before anything runs.
#include "BrelkProcess.h"
#include "TestBasics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Builds a `run` line with DEBUG_PROGRAMS_DIR as the class path. There is no default port here, so
// each caller states every option it needs.
std::string RunLine(const std::string& program, const std::string& options)
{
    return "run " + program + " --classpath " + std::string(DEBUG_PROGRAMS_DIR) + " " + options;
}

// The path expected after `SF:` in the tracefile: the program's source beside its classes.
std::string Source(const char* name)
{
    return std::string(DEBUG_PROGRAMS_DIR) + "/" + name;
}

TEST(BrelkCoverage, TheTracefileCountsTheLinesAndCallsOfTheProgram)
{
    const TempDir dir;
    const auto info = dir.path / "tally.info";
    const BrelkResult r = RunBrelk(RunLine("Tally", "--coverage " + info.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "10\n");
    EXPECT_EQ(r.err, "");
    // "TN:\n" is four characters, so the program's `SF:` sits at offset 4. The later search from
    // offset 5 passes over it and can only find a second source file.
    const std::string trace = ReadAll(info);
    EXPECT_EQ(trace.find("TN:\nSF:" + Source("Tally.java") + "\n"), 0u) << trace;
    for (const char* line : {"FNDA:1,Tally.main()V\n", "FNDA:5,Tally.add(II)I\n", "FNDA:0,Tally.never()V\n",
                             "DA:7,6\n", "DA:8,5\n", "DA:19,0\n", "DA:22,1\n", "LF:12\nLH:8\nend_of_record\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line << trace;
    // The class library's sources are not beside its classes: only the program's file.
    EXPECT_EQ(trace.find("SF:", 5), std::string::npos) << trace;
}

TEST(BrelkCoverage, GenhtmlRendersTheTracefileWithoutAWarning)
{
    if (std::string(GENHTML).empty())
        GTEST_SKIP() << "genhtml (lcov) is not installed";
    const TempDir dir;
    const auto info = dir.path / "tally.info";
    ASSERT_EQ(RunBrelk(RunLine("Tally", "--coverage " + info.string())).status, 0);
    // With `--quiet`, genhtml should print nothing. Merging stderr into the pipe makes any warning
    // fail the empty-output check.
    const std::string command = std::string(GENHTML) + " --quiet " + info.string() + " --output-directory " +
                                (dir.path / "html").string() + " 2>&1";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // pclose returns genhtml's wait status, so 0 means it exited with 0.
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_TRUE(std::filesystem::exists(dir.path / "html" / "index.html"));
    const std::string page = ReadAll(dir.path / "html" / "index.html");
    EXPECT_NE(page.find("66.7 %"), std::string::npos);   // 8 of 12 lines
}

TEST(BrelkCoverage, TheProfileNamesTheHottestMethodsAndLinesAfterTheProgramsText)
{
    const BrelkResult r = RunBrelk(RunLine("Tally", "--profile"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "10\n");
    // The profile goes on stderr and must start at its offset 0, while stdout keeps only the
    // program's "10".
    EXPECT_EQ(r.err.find("Profile: "), 0u) << r.err;
    EXPECT_NE(r.err.find("VOK instructions\nMethods (own code)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Tally.add(int, int)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Tally.java:8"), std::string::npos) << r.err;
    // never() ran zero times, so the profile leaves it out, whereas the tracefile lists it with
    // FNDA:0.
    EXPECT_EQ(r.err.find("Tally.never()"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No time estimate"), std::string::npos) << r.err;
}

TEST(BrelkCoverage, ARunThatEndsWithAnExceptionIsCoveredAsFarAsItWent)
{
    const TempDir dir;
    const auto info = dir.path / "faulty.info";
    const BrelkResult r = RunBrelk(RunLine("Faulty", "--coverage " + info.string()));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("java.lang.ArithmeticException"), std::string::npos) << r.err;
    const std::string trace = ReadAll(info);
    EXPECT_NE(trace.find("DA:4,1\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("DA:6,1\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("end_of_record\n"), std::string::npos) << trace;
}

TEST(BrelkCoverage, CountingOptionsAreRefusedBeforeAnythingRuns)
{
    const TempDir dir;
    const struct {
        std::string options;
        const char* error;
    } cases[] = {
        {"--coverage /nonexistent/folder/t.info", "Error IDE-0017]"},
        {"--coverage " + (dir.path / "t.info").string() + " --port rfc2217://127.0.0.1:1",
         "[ Error IDE-0058] --coverage works only with the simulated module"},
        {"--profile --port rfc2217://127.0.0.1:1", "[ Error IDE-0058] --profile works only with the simulated module"},
    };
    for (const auto& c : cases) {
        const BrelkResult r = RunBrelk(RunLine("Tally", c.options));
        EXPECT_EQ(r.status, 2) << c.options;
        EXPECT_EQ(r.out, "") << c.options;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.options << "\n" << r.err;
    }
    // No case may leave t.info behind, including the one refused for its port, so the file is not
    // created before the options are checked.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "t.info"));
    // brelk debug counts nothing: the options are run's.
    const BrelkResult debug = RunBrelk("debug Tally --classpath " + std::string(DEBUG_PROGRAMS_DIR) + " --profile");
    EXPECT_EQ(debug.status, 2);
    EXPECT_NE(debug.err.find("unknown option '--profile'"), std::string::npos) << debug.err;
}

} // namespace
