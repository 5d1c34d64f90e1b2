// Coverage and profiles from the counting machine: a program whose counts are known
// (Tally: a loop of five turns, a call in it, a branch never taken) run on a private
// module, its counts mapped through the linker's tables to lines and methods, and the
// lcov tracefile that results compared whole.
#include "CVOKLinker.h"
#include "DirectRun.h"
#include "ExecutionProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class TallyProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        linker.Link("Tally", std::string(DEBUGGER_PROGRAMS_DIR) + ";" + DEBUGGER_LIB_DIR);
        DirectRunOptions options;
        options.countInstructions = true;
        run = RunImageDirect(linker.ImageBytes(), options);
        ASSERT_EQ(run.outcome, DirectRunResult::Outcome::Ended);
        ASSERT_TRUE(run.counts);
        profile.emplace(linker, run.counts->instructions, run.counts->entries);
    }

    std::string Source() const { return std::string(DEBUGGER_PROGRAMS_DIR) + "/Tally.java"; }
    const TMethodProfile& Method(const std::string& name) const
    {
        for (const TMethodProfile& m : profile->Methods())
            if (m.name == name) return m;
        throw std::runtime_error("no method " + name);
    }

    CVOKLinker linker;
    DirectRunResult run;
    std::optional<TExecutionProfile> profile;
};

TEST_F(TallyProfile, LinesRanAsOftenAsTheProgramSays)
{
    const TSourceProfile* source = profile->Source(Source());
    ASSERT_NE(source, nullptr);
    const std::map<int, std::uint64_t> expected{
        {3, 0},                            // the constructor nobody calls
        {7, 6}, {8, 5}, {10, 1}, {11, 1},  // the loop's condition is tested six times
        {14, 5},                           // add
        {18, 1}, {19, 0}, {21, 1}, {22, 1},  // report, its branch not taken
        {25, 0}, {26, 0},                  // never
    };
    std::map<int, std::uint64_t> runs;
    for (const auto& [line, p] : source->lines) runs[line] = p.runs;
    EXPECT_EQ(runs, expected);
}

TEST_F(TallyProfile, MethodsAreEnteredAsOftenAsTheyAreCalled)
{
    const struct {
        const char* name;
        std::uint64_t entries;
        int firstLine;
    } cases[] = {
        {"Tally.main()", 1, 7}, {"Tally.add(int, int)", 5, 14}, {"Tally.report()", 1, 18},
        {"Tally.never()", 0, 25}, {"Tally.<init>()", 0, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Method(c.name).entries, c.entries) << c.name;
        EXPECT_EQ(Method(c.name).firstLine, c.firstLine) << c.name;
    }
}

TEST_F(TallyProfile, EveryInstructionIsSomeonesAndTheSharesAddUp)
{
    // No scan was charged in this program: the counts are the instructions executed.
    EXPECT_EQ(profile->TotalInstructions(), run.instructions);
    std::uint64_t inMethods = 0, inLines = 0;
    for (const TMethodProfile& m : profile->Methods()) inMethods += m.instructions;
    for (const TSourceProfile& s : profile->Sources())
        for (const auto& [line, p] : s.lines) inLines += p.instructions;
    EXPECT_EQ(inMethods, profile->TotalInstructions());
    EXPECT_EQ(inLines, profile->TotalInstructions());   // the library has line tables too
    // add's one line: five calls of the same few instructions.
    EXPECT_EQ(Method("Tally.add(int, int)").instructions % 5, 0u);
}

TEST_F(TallyProfile, TheHottestComeFirstAndNothingThatNeverRanIsListed)
{
    const auto methods = profile->HottestMethods(100);
    ASSERT_FALSE(methods.empty());
    for (std::size_t i = 1; i < methods.size(); ++i)
        EXPECT_GE(methods[i - 1].instructions, methods[i].instructions);
    for (const TMethodProfile& m : methods) EXPECT_NE(m.name, "Tally.never()");
    EXPECT_EQ(profile->HottestMethods(2).size(), 2u);
    const auto lines = profile->HottestLines(3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_GE(lines[0].instructions, lines[2].instructions);
}

TEST_F(TallyProfile, TheTracefileIsLcovsFormatWhole)
{
    const std::string expected =
        "TN:\nSF:" + Source() + "\n"
        "FN:3,Tally.<init>()V\nFN:7,Tally.main()V\nFN:14,Tally.add(II)I\nFN:18,Tally.report()V\nFN:25,Tally.never()V\n"
        "FNDA:0,Tally.<init>()V\nFNDA:1,Tally.main()V\nFNDA:5,Tally.add(II)I\nFNDA:1,Tally.report()V\nFNDA:0,Tally.never()V\n"
        "FNF:5\nFNH:3\n"
        "DA:3,0\nDA:7,6\nDA:8,5\nDA:10,1\nDA:11,1\nDA:14,5\nDA:18,1\nDA:19,0\nDA:21,1\nDA:22,1\nDA:25,0\nDA:26,0\n"
        "LF:12\nLH:8\nend_of_record\n";
    EXPECT_EQ(LcovText(*profile, {Source()}), expected);
}

TEST_F(TallyProfile, TheWrittenTracefileLeavesOutSourcesThatAreNotThere)
{
    const std::string path = (std::filesystem::temp_directory_path() / "tally-coverage.info").string();
    WriteLcovFile(path, *profile);
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    // The class library's classes ran too (println), but their sources are not beside them.
    EXPECT_EQ(text, LcovText(*profile, {Source()}));
}

TEST_F(TallyProfile, TheProfileNamesTheTotalAndTheHottestWithTheirShares)
{
    const std::vector<std::string> text = ProfileText(*profile, 3);
    ASSERT_EQ(text.size(), 1 + 1 + 3 + 1 + 3 + 1u);
    EXPECT_EQ(text[0], "Profile: " + std::to_string(run.instructions) + " VOK instructions");
    EXPECT_NE(text[5].find("Lines"), std::string::npos);
    EXPECT_NE(text.back().find("No time estimate"), std::string::npos);
    for (std::size_t i : {2u, 3u, 4u, 6u, 7u, 8u}) EXPECT_EQ(text[i].back(), '%') << text[i];
}

TEST(RunCountText, FitsFiveCharacters)
{
    const struct {
        std::uint64_t runs;
        const char* expected;
    } cases[] = {
        {0, "0"}, {99999, "99999"}, {100000, "100k"}, {123456, "123k"}, {999499, "999k"}, {999500, "1.0M"},
        {1500000, "1.5M"}, {9949999, "9.9M"}, {9950000, "10M"}, {12000000000ULL, "12G"},
        {18446744073709551615ULL, "18E"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunCountText(c.runs), c.expected) << c.runs;
}

TEST(MethodSignature, NamesTheParametersAsJavaDoes)
{
    const struct {
        const char* name;
        const char* descriptor;
        const char* expected;
    } cases[] = {
        {"main", "()V", "main()"},
        {"add", "(II)I", "add(int, int)"},
        {"copy", "([BLjava/lang/String;[[J)V", "copy(byte[], java.lang.String, long[][])"},
        {"odd", "(Ljava/lang/Object", "odd(java.lang.Object)"},   // a broken descriptor ends where it breaks
    };
    for (const auto& c : cases) EXPECT_EQ(MethodSignature(c.name, c.descriptor), c.expected) << c.descriptor;
}

} // namespace
