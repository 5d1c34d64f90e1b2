// EError: construction, formatting of its texts, copying and reporting.
#include "EError.h"

#include "RecordingSink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace {

TEST(EError, ImportsTheEntryAndFormatsTheLine)
{
    // The arguments after category and code fill the entry's placeholders in order; here "a.txt"
    // fills the single %s of IDE-2.
    EError e(IDE, 2, "a.txt");
    EXPECT_EQ(e.Category(), IDE);
    EXPECT_EQ(e.Code(), 2);
    EXPECT_STREQ(e.Message(), "Unable to open file `a.txt'.");
    // Text() is Message() with the prefix "[ Error IDE-0002] " in front and a newline after it.
    // The code is zero-padded to four digits.
    EXPECT_STREQ(e.Text(), "[ Error IDE-0002] Unable to open file `a.txt'.\n");
    EXPECT_STREQ(e.Problem(), "The file could not be opened.");
    EXPECT_STREQ(e.Solution(),
                 "Check that the file exists and is not already open by another program.");
    // Is() matches only when both the category and the code agree.
    EXPECT_TRUE(e.Is(IDE, 2));
    EXPECT_FALSE(e.Is(IDE, 3));
    EXPECT_FALSE(e.Is(JVM, 2));
}

// The problem and solution are the catalogue's own texts, not copies.
TEST(EError, ProblemAndSolutionPointIntoTheCatalogue)
{
    EError e(JVM, 24, "A");
    const ErrorEntry* entry = FindError(JVM, 24);
    // EXPECT_EQ on const char* compares addresses, so this checks that the pointers are the same,
    // not that the contents are equal.
    EXPECT_EQ(e.Problem(), entry->problem);
    EXPECT_EQ(e.Solution(), entry->solution);
}

// One row: a label for failure output, an error built in place, and the Text() it must produce.
struct FormatCase {
    const char* name;
    EError error;
    const char* text;
};

// One row per kind of argument and placeholder the catalogue uses.
TEST(EError, FormatsEveryKindOfArgument)
{
    // These arguments own their storage, unlike literals: a std::string and a writable char array.
    // The rows show that both are taken as text.
    const std::string owned = "java/lang/Thing";
    char mutableName[] = "Blink";
    // Row details: code 30 prints as 0030. A string_view of length 2 over "AB-and-more" gives only
    // "AB", so the view's length is honoured and no terminator is sought. A null char pointer
    // prints "(null)". The unsigned char 0xAB under %2.2X gives "AB". The bool true and the
    // enumerator LNK arrive as the integers 1 and 3.
    const FormatCase cases[] = {
        {"no arguments, code of two digits", EError(SYS, 30), "[ Error SYS-0030] Out of memory.\n"},
        {"int for %d", EError(IDE, 16, 1234), "[ Error IDE-0016] Unable to do line number translation for pc = 1234.\n"},
        {"negative int", EError(IDE, 1, -7), "[ Error IDE-0001] Internal IDE error (-7).\n"},
        {"std::string", EError(LNK, 3, owned), "[ Error LNK-0003] Unable to load class `java/lang/Thing'.\n"},
        {"string view without terminator", EError(LNK, 3, std::string_view("AB-and-more", 2)), "[ Error LNK-0003] Unable to load class `AB'.\n"},
        {"char array", EError(LNK, 9, mutableName), "[ Error LNK-0009] Maximum number of methods per class exceeded in class Blink.\n"},
        {"null C string", EError(LNK, 3, static_cast<const char*>(nullptr)), "[ Error LNK-0003] Unable to load class `(null)'.\n"},
        {"char for %c", EError(JVM, 22, 'Q', "f"), "[ Error JVM-0022] Unknown parameter (`Q') in definition of method `f'.\n"},
        {"%2.2X pads", EError(IDE, 10, 5), "[ Error IDE-0010] Error communicating over the serial port (corrupt packet $05).\n"},
        {"%2.2X of a byte", EError(IDE, 25, static_cast<unsigned char>(0xAB)), "[ Error IDE-0025] Invalid bytecode sent from JVM ($AB).\n"},
        {"%x", EError(IDE, 52, 0x41), "[ Error IDE-0052] Incompatible firmware revision ($41).\n"},
        {"int then text", EError(JVM, 21, 19, "C"), "[ Error JVM-0021] Unknown tag (19) in java class file: `C'.\n"},
        {"three texts", EError(JVM, 29, "A", "m", "Integer 70000"), "[ Error JVM-0029] Method A::m contains a constant out of range (Integer 70000).\n"},
        {"bool as int", EError(IDE, 1, true), "[ Error IDE-0001] Internal IDE error (1).\n"},
        {"enum as int", EError(IDE, 1, LNK), "[ Error IDE-0001] Internal IDE error (3).\n"},
    };
    // The row name is streamed into the failure message so that a failing case identifies itself.
    for (const FormatCase& c : cases)
        EXPECT_STREQ(c.error.Text(), c.text) << c.name;
}

// A "%" that arrives in an argument (a file name, say) is text, never a format.
TEST(EError, PercentInAnArgumentStaysLiteral)
{
    // The argument contains %s, %d and %n. It lands verbatim in the message's %s slot and is never
    // scanned as a format, so no further argument is read and nothing is written.
    EError e(IDE, 2, "100%s %d %n.txt");
    EXPECT_STREQ(e.Message(), "Unable to open file `100%s %d %n.txt'.");
}

// Arguments that do not match the message must not break the error: a missing one
// leaves its placeholder, a wrong kind is shown as it is, an extra one is ignored.
TEST(EError, MismatchedArgumentsNeverBreakTheText)
{
    // Row details: JVM-17 has two %s and receives one argument, so its second '%s' survives in the
    // text. IDE-16 given "pc" for %d prints "pc = pc". SYS-30 has no placeholder, so both "x" and
    // 1 are dropped.
    const FormatCase cases[] = {
        {"missing second text", EError(JVM, 17, "A"), "[ Error JVM-0017] Unable to load class file: `A', '%s'.\n"},
        {"missing everything", EError(JVM, 29), "[ Error JVM-0029] Method %s::%s contains a constant out of range (%s).\n"},
        {"text for %d", EError(IDE, 16, "pc"), "[ Error IDE-0016] Unable to do line number translation for pc = pc.\n"},
        {"text for %2.2X", EError(IDE, 10, "zz"), "[ Error IDE-0010] Error communicating over the serial port (corrupt packet $zz).\n"},
        {"int for %s", EError(LNK, 3, 42), "[ Error LNK-0003] Unable to load class `42'.\n"},
        {"extra argument", EError(SYS, 30, "x", 1), "[ Error SYS-0030] Out of memory.\n"},
    };
    for (const FormatCase& c : cases)
        EXPECT_STREQ(c.error.Text(), c.text) << c.name;
}

// A system error keeps its number where the message has it and says what it means.
TEST(EError, SystemErrorsGiveTheirNumberAndText)
{
    // SystemErrorText fills a %d with the number followed by ", " and a description, giving for
    // EIO "(5, Input/output error)". The number 4321 has no description of its own and gets
    // "Unknown error 4321".
    const FormatCase cases[] = {
        {"EIO", EError(IDE, 8, SystemErrorText(EIO)), "[ Error IDE-0008] Error reading from the serial port (5, Input/output error).\n"},
        {"EPIPE", EError(IDE, 7, SystemErrorText(EPIPE)), "[ Error IDE-0007] Error writing to the serial port (32, Broken pipe).\n"},
        {"unknown", EError(IDE, 8, SystemErrorText(4321)), "[ Error IDE-0008] Error reading from the serial port (4321, Unknown error 4321).\n"},
    };
    for (const FormatCase& c : cases)
        EXPECT_STREQ(c.error.Text(), c.text) << c.name;
}

TEST(EError, LongMessageIsCutAtTheLineLimit)
{
    // Both texts are cut to 1023 characters. Text() keeps its prefix at the start, and index 1022
    // is still an 'x' from the argument, so the cut drops the newline along with the tail.
    const std::string huge(5000, 'x');
    EError e(LNK, 3, huge);
    EXPECT_EQ(std::strlen(e.Message()), 1023u);
    EXPECT_EQ(std::strlen(e.Text()), 1023u);
    // The 34 characters are the 18-character prefix "[ Error LNK-0003] " plus the first 16
    // characters of the message.
    EXPECT_EQ(std::string_view(e.Text()).substr(0, 34), "[ Error LNK-0003] Unable to load c");
    EXPECT_EQ(e.Text()[1022], 'x');

    // One that just fits keeps its newline.
    const std::string fits(1023 - std::strlen("[ Error LNK-0003] Unable to load class `'.\n"), 'y');
    // The filled line without the argument is 43 characters with its newline, so 980 y's make
    // exactly 1023, and index 1022 is the newline.
    EError f(LNK, 3, fits);
    EXPECT_EQ(std::strlen(f.Text()), 1023u);
    EXPECT_EQ(f.Text()[1022], '\n');
}

TEST(EError, AbsentPairGivesTheFixedText)
{
    // IDE-51 and SYS-31 are gaps in the catalogue, and 9 is no category at all. The arguments
    // "ignored" and 3 have nowhere to go.
    const std::pair<int, int> absent[] = {{IDE, 51}, {SYS, 31}, {9, 4}};
    for (auto [category, code] : absent) {
        EError e(category, code, "ignored", 3);
        EXPECT_EQ(e.Category(), category);
        EXPECT_EQ(e.Code(), code);
        // The fallback text has no bracketed prefix: code 51 gives "Cannot find text for error
        // message (51).\n". Message() keeps only the fixed phrase. Problem and solution are empty
        // strings rather than null, since EXPECT_STREQ against "" would fail on null.
        EXPECT_EQ(std::string(e.Text()),
                  "Cannot find text for error message (" + std::to_string(code) + ").\n");
        EXPECT_STREQ(e.Message(), "Cannot find text for error message");
        EXPECT_STREQ(e.Problem(), "");
        EXPECT_STREQ(e.Solution(), "");
    }
}

TEST(EError, CopiesEveryField)
{
    EError original(IDE, 2, "a.txt");
    // The detail is a second text attached to the error. Both copy construction and assignment
    // must carry it over.
    original.WithDetail("Reason: Permission denied.");
    EError copy(original);
    EError assigned(SYS, 30);
    // The target starts as another error, SYS-30, so assignment must overwrite every field that
    // copying fills.
    assigned = original;
    for (const EError* e : {&copy, &assigned}) {
        EXPECT_STREQ(e->Text(), original.Text());
        EXPECT_STREQ(e->Message(), original.Message());
        // Pointer equality: the copies refer to the same catalogue texts as the original.
        EXPECT_EQ(e->Problem(), original.Problem());
        EXPECT_EQ(e->Solution(), original.Solution());
        EXPECT_STREQ(e->Detail(), "Reason: Permission denied.");
        EXPECT_TRUE(e->Is(IDE, 2));
    }
}

TEST(EError, ThrownByValueCaughtByReference)
{
    try {
        // The argument is a temporary std::string, yet the caught error still reads "TempClass",
        // so the error keeps its own formatted text.
        throw EError(JVM, 20, std::string("Temp") + "Class");
    } catch (const EError& e) {
        EXPECT_TRUE(e.Is(JVM, 20));
        EXPECT_STREQ(e.Message(), "Java class file corrupt: `TempClass'.");
        return;
    }
    // Reached only if the throw was not caught as const EError&.
    ADD_FAILURE() << "nothing caught";
}

using EErrorReport = StatusListTest;

TEST_F(EErrorReport, AppendsTheLineWithACatalogueRecord)
{
    // The recorded line lacks Text()'s newline. Its record names IDE-2 and no source location: it
    // is not a source line, the file name is empty, and the start line and end column are zero.
    EError(IDE, 2, "a.txt").ReportError();
    const RecordingSink::Line& line = OnlyLine();
    EXPECT_EQ(line.text, "[ Error IDE-0002] Unable to open file `a.txt'.");
    ASSERT_NE(line.info, nullptr);
    EXPECT_FALSE(line.info->isSource);
    EXPECT_EQ(line.info->category, IDE);
    EXPECT_EQ(line.info->code, 2);
    EXPECT_TRUE(line.info->fileName.empty());
    EXPECT_EQ(line.info->startLine, 0);
    EXPECT_EQ(line.info->endColumn, 0);
}

// The detail follows the message on a line of its own, literally, with the same record;
// an error without one writes one line.
TEST_F(EErrorReport, ADetailFollowsWithTheSameRecord)
{
    // The detail contains "%s" and is reported unchanged, because details are not formatted. Both
    // reported lines carry the IDE-50 record.
    EError(IDE, 50).WithDetail("Project file `/p/%s.jpf': it ends early.").ReportError();
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].text, "[ Error IDE-0050] Error loading the project file.");
    EXPECT_EQ(sink.lines[1].text, "Project file `/p/%s.jpf': it ends early.");
    for (const RecordingSink::Line& line : sink.lines) {
        ASSERT_NE(line.info, nullptr);
        EXPECT_TRUE(line.info->category == IDE && line.info->code == 50);
    }
    // FullText() is Text() followed by the detail and a newline, or Text() alone when there is no
    // detail.
    EXPECT_EQ(EError(IDE, 50).WithDetail("d").FullText(), "[ Error IDE-0050] Error loading the project file.\nd\n");
    EXPECT_EQ(EError(IDE, 50).FullText(), "[ Error IDE-0050] Error loading the project file.\n");
    const std::string longDetail(3000, 'd');
    // A detail is cut like a message: of 3000 characters only the first 1023 remain.
    EXPECT_EQ(std::string(EError(IDE, 50).WithDetail(longDetail).Detail()), longDetail.substr(0, 1023));
}

// A located detail names the file and line and points its line there; the message keeps
// its catalogue record.
TEST_F(EErrorReport, ALocatedDetailPointsAtTheSource)
{
    // Per row: the file and line passed to WithSource, the detail line expected, whether its
    // record is a source record, and the line that record should hold.
    const struct {
        std::string file;
        int line;
        const char* detail;
        bool source;
        int recordLine;
    } cases[] = {
        {"/w/A.java", 12, "/w/A.java:12: what", true, 12},
        {"/w/A.java", 0, "/w/A.java: what", true, 1},
        {"", 12, "what", false, 0},
    };
    for (const auto& c : cases) {
        // The sink is shared by every row, so it is emptied before each report.
        sink.lines.clear();
        const EError error = EError(LNK, 10).WithSource(c.file, c.line, "what");
        error.ReportError();
        EXPECT_EQ(error.FullText(), "[ Error LNK-0010] Unsupported float or long operation.\n" + std::string(c.detail) + "\n");
        ASSERT_EQ(sink.lines.size(), 2u);
        // The message line keeps its catalogue record even when the detail line points at a
        // source.
        EXPECT_FALSE(sink.lines[0].info->isSource);
        EXPECT_EQ(sink.lines[1].text, c.detail);
        EXPECT_EQ(sink.lines[1].info->isSource, c.source) << c.detail;
        if (c.source) {
            EXPECT_EQ(sink.lines[1].info->fileName, c.file);
            EXPECT_EQ(sink.lines[1].info->startLine, c.recordLine);
        }
    }
    // Pointing at a line keeps the detail's own text.
    sink.lines.clear();
    // PointingAt makes the detail's record a source record for the given file and line, but leaves
    // the detail's text as written.
    EError(IDE, 59, "why").WithDetail("Stopped in file '/w/A.java' at line 3").PointingAt("/w/A.java", 3).ReportError();
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[1].text, "Stopped in file '/w/A.java' at line 3");
    EXPECT_TRUE(sink.lines[1].info->isSource);
    EXPECT_EQ(sink.lines[1].info->startLine, 3);
}

TEST_F(EErrorReport, ArgumentWithPercentIsShownLiterally)
{
    EError(IDE, 2, "%s.txt").ReportError();
    EXPECT_EQ(OnlyLine().text, "[ Error IDE-0002] Unable to open file `%s.txt'.");
}

TEST_F(EErrorReport, AbsentPairIsReportedWithoutItsNewline)
{
    // The newline of the fallback text is dropped like any other. The record keeps the absent
    // pair, so looking it up again yields the fixed phrase.
    EError(IDE, 51).ReportError();
    const RecordingSink::Line& line = OnlyLine();
    EXPECT_EQ(line.text, "Cannot find text for error message (51).");
    ASSERT_NE(line.info, nullptr);
    EXPECT_EQ(line.info->category, IDE);
    EXPECT_EQ(line.info->code, 51);
    ErrorTexts texts = LookupError(line.info->category, line.info->code);
    EXPECT_STREQ(texts.message, "Cannot find text for error message");
}

} // namespace
