// The status writers, seen through a recording sink: line texts, records and limits.
#include "Status.h"

#include "RecordingSink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using StatusWriters = StatusListTest;

// Pairs a text given to each writer with the line the sink is expected to receive.
struct NewlineCase {
    const char* text;
    const char* line;
};

// Exactly one trailing newline goes, whichever writer appends the line.
const NewlineCase kNewlineCases[] = {
    {"a", "a"},
    {"a\n", "a"},
    {"a\n\n", "a\n"},
    {"", ""},
    {"\n", ""},
    {"a\r\n", "a\r"},
    {"\na", "\na"},
};

TEST_F(StatusWriters, DropOneTrailingNewline)
{
    for (const NewlineCase& c : kNewlineCases) {
        // The sink is cleared for each case, so the four writers' lines sit at indexes 0 to 3.
        sink.lines.clear();
        // The text goes in through "%s" so that it is never read as a format itself.
        StatusMessage("%s", c.text);
        StatusMessageWithInfo(std::make_unique<TLineInfo>(IDE, 1), "%s", c.text);
        DebugMessage("%s", c.text);
        // AppendStatusLine takes the text directly, with no formatting, and still drops one
        // trailing newline.
        AppendStatusLine(c.text, nullptr);
        ASSERT_EQ(sink.lines.size(), 4u);
        EXPECT_EQ(sink.lines[0].text, c.line) << "StatusMessage";
        EXPECT_EQ(sink.lines[1].text, c.line) << "StatusMessageWithInfo";
        // The prefix comes before the text and only one newline is dropped. For "a\n\n" this line
        // is "[Debug] a\n", and for "" it is "[Debug] " alone.
        EXPECT_EQ(sink.lines[2].text, std::string("[Debug] ") + c.line) << "DebugMessage";
        EXPECT_EQ(sink.lines[3].text, c.line) << "AppendStatusLine";
    }
}

TEST_F(StatusWriters, StatusMessageFormatsWithoutRecord)
{
    // %04d pads 7 to "0007", so the arguments are formatted the way printf would format them.
    StatusMessage("%s took %d ms (%04d)", "Link", 12, 7);
    const RecordingSink::Line& line = OnlyLine();
    EXPECT_EQ(line.text, "Link took 12 ms (0007)");
    EXPECT_EQ(line.info, nullptr);
}

TEST_F(StatusWriters, StatusMessageWithInfoKeepsTheSourceRecord)
{
    // The record is built from a file name, a start line and column, and an end line and column.
    // It reaches the sink unchanged, and its category and code stay 0.
    StatusMessageWithInfo(std::make_unique<TLineInfo>("/work/Blink.java", 12, 5, 13, 9),
                          "[Java Error] %s(%d): %s", "Blink.java", 12, "Semantic Error: x");
    const RecordingSink::Line& line = OnlyLine();
    EXPECT_EQ(line.text, "[Java Error] Blink.java(12): Semantic Error: x");
    ASSERT_NE(line.info, nullptr);
    EXPECT_TRUE(line.info->isSource);
    EXPECT_EQ(line.info->fileName, "/work/Blink.java");
    EXPECT_EQ(line.info->startLine, 12);
    EXPECT_EQ(line.info->startColumn, 5);
    EXPECT_EQ(line.info->endLine, 13);
    EXPECT_EQ(line.info->endColumn, 9);
    EXPECT_EQ(line.info->category, 0);
    EXPECT_EQ(line.info->code, 0);
}

TEST_F(StatusWriters, DebugMessageBeginsWithTheDebugMark)
{
    DebugMessage("Linking file: %s with path %s", "A", "B");
    const RecordingSink::Line& line = OnlyLine();
    EXPECT_EQ(line.text, "[Debug] Linking file: A with path B");
    EXPECT_EQ(line.info, nullptr);
}

TEST_F(StatusWriters, AppendStatusLineTakesTheTextLiterally)
{
    // The % signs survive because this writer does not format. The record, with code 2, is handed
    // on with the line.
    AppendStatusLine("100% %s %d\n", std::make_unique<TLineInfo>(IDE, 2));
    const RecordingSink::Line& line = OnlyLine();
    EXPECT_EQ(line.text, "100% %s %d");
    ASSERT_NE(line.info, nullptr);
    EXPECT_EQ(line.info->code, 2);
}

// Chooses which formatting writer Write calls. AppendStatusLine is left out because it takes no
// format.
enum class Writer { Status, StatusWithInfo, Debug };

// formatLength counts the whole format, including its closing "%s". accepted says whether the
// writer should take a format of that length.
struct LimitCase {
    Writer writer;
    std::size_t formatLength;
    bool accepted;
};

void Write(Writer writer, const std::string& format)
{
    // The format ends in "%s" so that it is formatted like any caller's.
    switch (writer) {
    // The empty argument means the line is the format minus its two "%s" characters.
    case Writer::Status: StatusMessage(format.c_str(), ""); break;
    case Writer::StatusWithInfo:
        StatusMessageWithInfo(std::make_unique<TLineInfo>(IDE, 1), format.c_str(), "");
        break;
    case Writer::Debug: DebugMessage(format.c_str(), ""); break;
    }
}

// The format itself may have 1023 characters (2023 for DebugMessage); one more throws
// IDE-32 and appends nothing.
TEST_F(StatusWriters, FormatLengthLimit)
{
    // Each writer is tried at its limit and at one past it. Debug at 1024 shows that its limit
    // lies above the other writers' limit.
    const LimitCase cases[] = {
        {Writer::Status, 1023, true},         {Writer::Status, 1024, false},
        {Writer::StatusWithInfo, 1023, true}, {Writer::StatusWithInfo, 1024, false},
        {Writer::Debug, 2023, true},          {Writer::Debug, 2024, false},
        {Writer::Debug, 1024, true},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "writer " << static_cast<int>(c.writer) << ", format of "
                                        << c.formatLength);
        sink.lines.clear();
        // For example, a formatLength of 1023 gives 1021 'f' characters plus "%s", which is 1023
        // characters in all. The line that comes out is the 1021 'f' characters.
        const std::string format = std::string(c.formatLength - 2, 'f') + "%s";
        if (c.accepted) {
            Write(c.writer, format);
            ASSERT_EQ(sink.lines.size(), 1u);
            std::string expected = std::string(c.formatLength - 2, 'f');
            if (c.writer == Writer::Debug)
                expected = "[Debug] " + expected;
            EXPECT_EQ(sink.lines[0].text, expected);
        } else {
            try {
                Write(c.writer, format);
                // This is reached only when Write returned without throwing.
                ADD_FAILURE() << "no error";
            } catch (const EError& e) {
                EXPECT_TRUE(e.Is(IDE, 32)) << e.Text();
            }
            // A refused format leaves the sink empty, so the error comes before anything is
            // appended.
            EXPECT_TRUE(sink.lines.empty());
        }
    }
}

// A short format may still give a long line: it is cut at the writer's limit, and a
// newline beyond the limit is cut away with the rest, not dropped from what remains.
TEST_F(StatusWriters, FormattedLineIsCutAtTheLimit)
{
    // 5000 characters is past both limits, 1023 and 2023.
    const std::string huge(5000, 'x');
    StatusMessage("%s", huge.c_str());
    StatusMessageWithInfo(nullptr, "%s", huge.c_str());
    DebugMessage("%s", huge.c_str());
    // AppendStatusLine is cut at 1023 characters even though it formats nothing.
    AppendStatusLine(huge, nullptr);
    // 1023 'y' characters plus the newline make 1024. The newline is past the limit and is cut, so
    // 1023 'y' characters remain. The next call, 1022 'z' characters plus a newline, fits, and its
    // newline is dropped as usual.
    StatusMessage("%s\n", std::string(1023, 'y').c_str());
    StatusMessage("%s\n", std::string(1022, 'z').c_str());
    DebugMessage("%s\n", std::string(2022, 'w').c_str());
    ASSERT_EQ(sink.lines.size(), 7u);
    EXPECT_EQ(sink.lines[0].text, std::string(1023, 'x'));
    EXPECT_EQ(sink.lines[1].text, std::string(1023, 'x'));
    // The 2023 limit applies to the formatted text, and the "[Debug] " prefix is added on top of
    // it.
    EXPECT_EQ(sink.lines[2].text, "[Debug] " + std::string(2023, 'x'));
    EXPECT_EQ(sink.lines[3].text, std::string(1023, 'x'));
    EXPECT_EQ(sink.lines[4].text, std::string(1023, 'y'));
    EXPECT_EQ(sink.lines[5].text, std::string(1022, 'z'));
    EXPECT_EQ(sink.lines[6].text, "[Debug] " + std::string(2022, 'w'));
}

TEST_F(StatusWriters, ReportCatalogueErrorWritesTheLineWithoutRecord)
{
    ReportCatalogueError(IDE, 28, "x");
    ReportCatalogueError(IDE, 28, std::string("java.lang.NullPointerException"));
    // The message is inserted as plain text, so "100%d" is not formatted again.
    ReportCatalogueError(IDE, 28, "100%d");
    // Without a message argument, the catalogue text for SYS 30 stands alone after its prefix.
    ReportCatalogueError(SYS, 30);
    ASSERT_EQ(sink.lines.size(), 4u);
    EXPECT_EQ(sink.lines[0].text, "[Error IDE-0028] Unhandled exception in JVM: x");
    EXPECT_EQ(sink.lines[1].text,
              "[Error IDE-0028] Unhandled exception in JVM: java.lang.NullPointerException");
    EXPECT_EQ(sink.lines[2].text, "[Error IDE-0028] Unhandled exception in JVM: 100%d");
    EXPECT_EQ(sink.lines[3].text, "[Error SYS-0030] Out of memory.");
    for (const RecordingSink::Line& line : sink.lines)
        EXPECT_EQ(line.info, nullptr);
}

TEST_F(StatusWriters, ReportCatalogueErrorCutsALongMessage)
{
    ReportCatalogueError(IDE, 28, std::string(3000, 'e'));
    const std::string& text = OnlyLine().text;
    // The limit of 1023 includes the 45-character prefix, so only 978 of the 3000 'e' characters
    // remain.
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_EQ(text.substr(0, 45), "[Error IDE-0028] Unhandled exception in JVM: ");
}

TEST(ReportCatalogueErrorDeathTest, AbsentPairEndsTheProcess)
{
    // The threadsafe style runs the death test's statement in a freshly started copy of the test
    // program rather than in a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The text goes to stdout; send stdout to stderr so the death test can see it.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            ReportCatalogueError(IDE, 51, "x");
        },
        testing::ExitedWithCode(1), "Cannot find text for error message \\(51\\)\\.");
}

TEST(StatusSink, DefaultSinkWritesToStderr)
{
    // With no sink installed, the writers go to stderr and each line ends with exactly one
    // newline. "plain 1\n" keeps its single newline, and "trace" gains one.
    SetStatusSink(nullptr);
    testing::internal::CaptureStderr();
    StatusMessage("plain %d\n", 1);
    DebugMessage("trace");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain 1\n[Debug] trace\n");
}

TEST(CheckAlloc, ThrowsOutOfMemoryForNull)
{
    int value = 0;
    // A non-null pointer comes back unchanged, whether it points to an object or to a char.
    EXPECT_EQ(CheckAlloc(&value), &value);
    const char* text = "copy";
    EXPECT_EQ(CheckAlloc(text), text);
    try {
        CheckAlloc(static_cast<char*>(nullptr));
        ADD_FAILURE() << "no error";
    } catch (const EError& e) {
        EXPECT_TRUE(e.Is(SYS, 30));
        // The error's own text differs from a status line: it reads "[ Error" with a space and
        // ends in a newline.
        EXPECT_STREQ(e.Text(), "[ Error SYS-0030] Out of memory.\n");
    }
}

} // namespace
