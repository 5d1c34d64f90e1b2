// The diagnostics reader: Jikes' two-line format by hand-made text, ecj's from real ecj
// runs on broken sources in a temporary folder.
#include "CompilerOutput.h"
#include "CompilerRunner.h"
#include "TestSupport.h"

#include <fstream>
#include <optional>

namespace {

struct Line {
    std::string text;
    std::optional<TLineInfo> record;
};

struct Collected {
    std::vector<Line> lines;
    CompilerOutput::Writer Writer()
    {
        return [this](const std::string& text, std::unique_ptr<TLineInfo> record) {
            lines.push_back({text, record ? std::optional<TLineInfo>(*record) : std::nullopt});
        };
    }
};

void ExpectRecord(const std::optional<TLineInfo>& record, const std::string& file, int l1, int c1,
                  int l2, int c2)
{
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->isSource);
    EXPECT_EQ(record->fileName, file);
    EXPECT_EQ(record->startLine, l1);
    EXPECT_EQ(record->startColumn, c1);
    EXPECT_EQ(record->endLine, l2);
    EXPECT_EQ(record->endColumn, c2);
}

}   // namespace

TEST(JikesOutput, EmptyOutputListsNothingAndSucceeds)
{
    Collected c;
    EXPECT_FALSE(CompilerOutput::ParseJikes("", c.Writer()));
    EXPECT_TRUE(c.lines.empty());
}

TEST(JikesOutput, SemanticErrorIsListedWithItsRangeAndFails)
{
    Collected c;
    EXPECT_TRUE(CompilerOutput::ParseJikes("C:/work/Blink.java:12:5:12:9\nSemantic Error: x\n", c.Writer()));
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0].text, "[Java Error] Blink.java(12): Semantic Error: x");
    // Paths stay native: nothing turns "/" into "\".
    ExpectRecord(c.lines[0].record, "C:/work/Blink.java", 12, 5, 12, 9);
}

TEST(JikesOutput, FailureComesOnlyFromErrorAndSyntaxMessages)
{
    const struct {
        const char* message;
        bool failed;
    } cases[] = {
        {"Semantic Warning: unused", false},
        {"Lexical Caution: odd", false},
        {"Syntax: ; expected", true},
        {"Semantic Error: x", true},
        {"error: lower case is not the marker", false},
    };
    for (const auto& k : cases) {
        Collected c;
        EXPECT_EQ(CompilerOutput::ParseJikes(std::string("/a/B.java:1:1:1:2\n") + k.message, c.Writer()),
                  k.failed)
            << k.message;
        EXPECT_EQ(c.lines.size(), 1u);
    }
}

TEST(JikesOutput, ContinuationLinesAreListedUnchangedWithoutRecord)
{
    Collected c;
    CompilerOutput::ParseJikes("/s/A.java:3:1:3:4\nSemantic Warning: w\n   more text\n", c.Writer());
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[1].text, "   more text");
    EXPECT_FALSE(c.lines[1].record.has_value());
}

TEST(JikesOutput, NumbersReadLikeAtoiAndPathsKeepTheirColons)
{
    Collected c;
    CompilerOutput::ParseJikes("/x:y/Odd.java: 7x::-2:\nSemantic Warning: a\rb\n", c.Writer());
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0].text, "[Java Error] Odd.java(7): Semantic Warning: a b");
    ExpectRecord(c.lines[0].record, "/x:y/Odd.java", 7, 0, -2, 0);
}

TEST(JikesOutput, PositionLineAtTheEndHasAnEmptyMessage)
{
    Collected c;
    EXPECT_FALSE(CompilerOutput::ParseJikes("/s/A.java:1:2:3:4", c.Writer()));
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0].text, "[Java Error] A.java(1): ");
}

TEST(JikesOutput, UndecodablePositionLineStopsWithLinesSoFarKept)
{
    for (const char* text : {"\n", "/s/A.java:1:2:3:4\nSemantic Error: x\n\nnext", "/s/A.java:1:2:3\nm"}) {
        Collected c;
        EXPECT_ERROR(CompilerOutput::ParseJikes(text, c.Writer()), IDE, 21);
    }
    Collected c;
    EXPECT_ERROR(CompilerOutput::ParseJikes("/s/A.java:1:2:3:4\nSemantic Error: x\nbad\nm", c.Writer()),
                 IDE, 21);
    EXPECT_EQ(c.lines.size(), 1u);
}

TEST(Wrapping, CutsAtTheFirstBlankFromThe121stCharacter)
{
    const std::string indent(13, ' ');
    const std::string a(120, 'a');
    const struct {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {a, {a}},
        {a + "b", {a + "b"}},
        {a + " tail", {a, indent + "tail"}},
        {a + "bc d", {a + "bc", indent + "d"}},
        {a + " " + a + " " + a, {a, indent + a, indent + a}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(CompilerOutput::Wrap(k.text), k.pieces) << k.text.size();
}

TEST(Wrapping, OnlyTheFirstPieceCarriesTheRecord)
{
    std::string message;
    for (int i = 0; i < 30; ++i)
        message += "word" + std::to_string(i) + " ";
    message += std::string(130, 'z');
    Collected c;
    CompilerOutput::ParseJikes("/s/Long.java:4:1:4:9\nSemantic Error: " + message, c.Writer());
    ASSERT_GE(c.lines.size(), 2u);
    EXPECT_TRUE(c.lines[0].record.has_value());
    EXPECT_EQ(c.lines[0].text.rfind("[Java Error] Long.java(4): Semantic Error: word0", 0), 0u);
    for (std::size_t i = 1; i < c.lines.size(); ++i) {
        EXPECT_FALSE(c.lines[i].record.has_value());
        EXPECT_EQ(c.lines[i].text.rfind(std::string(13, ' '), 0), 0u);
        EXPECT_NE(c.lines[i].text[13], ' ');
    }
}

// --- ecj, run for real ---

namespace {

struct EcjCase {
    const char* name;
    const char* body;   // the class body of a class called `name`
    bool failed;
    const char* message;   // the first line's text after "[Java Error] name.java(line): "
    int line, startColumn, endColumn;
};

// Column figures are 1-based; the end column is the last character of the range.
const EcjCase kEcjCases[] = {
    {"Semi", "    static void f() {\n        int x = 1\n    }\n", true,
     "Error: Syntax error, insert \";\" to complete BlockStatements", 3, 17, 17},
    {"Unknown", "    static void f() {\n        Foo y = null;\n    }\n", true,
     "Error: Foo cannot be resolved to a type", 3, 9, 11},
    {"Mismatch", "    static void f() {\n        String s = 3;\n    }\n", true,
     "Error: Type mismatch: cannot convert from int to String", 3, 20, 20},
    {"Tabbed", "\tstatic void f() {\n\t\tint k = 0;\n\t}\n", false,
     "Warning: The value of the local variable k is not used", 3, 7, 7},
    {"Unused", "    static void f() {\n        int k = 0;\n    }\n", false,
     "Warning: The value of the local variable k is not used", 3, 13, 13},
};

class EcjOutput : public ::testing::TestWithParam<EcjCase> {
protected:
    std::string Write(const EcjCase& k)
    {
        const std::string path = (dir.path / (std::string(k.name) + ".java")).string();
        std::ofstream(path) << "public class " << k.name << " {\n" << k.body << "}\n";
        return path;
    }
    TempDir dir;
};

}   // namespace

TEST_P(EcjOutput, RealDiagnosticsBecomeStatusLines)
{
    const EcjCase& k = GetParam();
    const std::string path = Write(k);
    std::vector<std::string> command{ECJ_PROGRAM};
    for (const std::string& a : CompilerRunner::Arguments(CompilerRunner::Dialect::Ecj, path, "", LIB_DIR))
        command.push_back(a);
    const TCompileResult result = CompilerRunner::RunCompiler(command, dir.path.string());
    Collected c;
    EXPECT_EQ(CompilerRunner::ReadOutput(CompilerRunner::Dialect::Ecj, result, c.Writer()), k.failed)
        << result.text;
    ASSERT_EQ(c.lines.size(), 1u) << result.text;
    EXPECT_EQ(c.lines[0].text, "[Java Error] " + std::string(k.name) + ".java(" +
                                   std::to_string(k.line) + "): " + k.message);
    ExpectRecord(c.lines[0].record, path, k.line, k.startColumn, k.line, k.endColumn);
    EXPECT_EQ(std::filesystem::exists(dir.path / (std::string(k.name) + ".class")), !k.failed);
}

INSTANTIATE_TEST_SUITE_P(BrokenSources, EcjOutput, ::testing::ValuesIn(kEcjCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EcjText, OtherLinesAreListedAndTheSummaryDropped)
{
    Collected c;
    const std::string text =
        "incorrect classpath: /nowhere\n"
        "/p/A.java:2: error: broken\n\tint x\n\t    ^\n"
        "1 problem (1 error)\n";
    const auto noFile = [](const std::string&, int) { return std::string(); };
    EXPECT_TRUE(CompilerOutput::ParseEcj(text, c.Writer(), noFile));
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0].text, "incorrect classpath: /nowhere");
    EXPECT_FALSE(c.lines[0].record.has_value());
    // The file could not be read: the columns count from the printed text.
    ExpectRecord(c.lines[1].record, "/p/A.java", 2, 5, 2, 5);
}

TEST(EcjText, PositionLinesAreFoundAtTheirFirstReading)
{
    const struct {
        const char* line;
        const char* listed;   // with the record, or listed as it stands when `file` is empty
        const char* file;
        int number;
    } cases[] = {
        {"/p:q/A.java:12: warning: a: 3: error: b", "[Java Error] A.java(12): Warning: a: 3: error: b", "/p:q/A.java", 12},
        {"/p/A.java:7: info: note", "[Java Error] A.java(7): Info: note", "/p/A.java", 7},
        {"/p/A.java:x: error: no line", "/p/A.java:x: error: no line", "", 0},
        {":3: error: no path", ":3: error: no path", "", 0},
        {"/p/A.java:3: fatal: unknown kind", "/p/A.java:3: fatal: unknown kind", "", 0},
        {"2 problems (1 error, 1 warning) and more", "2 problems (1 error, 1 warning) and more", "", 0},
    };
    const auto noFile = [](const std::string&, int) { return std::string(); };
    for (const auto& k : cases) {
        Collected c;
        CompilerOutput::ParseEcj(k.line, c.Writer(), noFile);
        ASSERT_EQ(c.lines.size(), 1u) << k.line;
        EXPECT_EQ(c.lines[0].text, k.listed);
        EXPECT_EQ(c.lines[0].record.has_value(), *k.file != 0) << k.line;
        if (*k.file)
            ExpectRecord(c.lines[0].record, k.file, k.number, 1, k.number, 1);
    }
}

TEST(EcjText, HugeLinesAreReadWithoutTrouble)
{
    // A generated source with a megabyte on one line: ecj prints it back whole.
    const std::string huge(1 << 20, ':');
    const std::string text = "/p/G.java:1: error: too long\n\t" + huge + "\n\t^\n" + huge + "\n";
    Collected c;
    EXPECT_TRUE(CompilerOutput::ParseEcj(text, c.Writer(), [&](const std::string&, int) { return huge; }));
    ASSERT_EQ(c.lines.size(), 2u);
    ExpectRecord(c.lines[0].record, "/p/G.java", 1, 1, 1, 1);
    EXPECT_FALSE(CompilerOutput::ParseJikes(huge + "1:2:3:4\n" + huge, c.Writer()));
    ASSERT_EQ(c.lines.size(), 4u);   // the diagnostic wraps after "(1):"
    ASSERT_TRUE(c.lines[2].record.has_value());
    EXPECT_TRUE(c.lines[2].record->fileName == huge.substr(1));   // not printed when it fails
    EXPECT_EQ(c.lines[2].record->startLine, 1);
    EXPECT_FALSE(c.lines[3].record.has_value());
}

TEST(EcjText, AFailureStatusFailsTheCompileWithoutAnErrorLine)
{
    Collected c;
    EXPECT_TRUE(CompilerRunner::ReadOutput(CompilerRunner::Dialect::Ecj, {"Unrecognized option : -x\n", 255},
                                           c.Writer()));
    EXPECT_EQ(c.lines.size(), 1u);
    EXPECT_FALSE(CompilerRunner::ReadOutput(CompilerRunner::Dialect::Ecj, {"", 0}, c.Writer()));
}
