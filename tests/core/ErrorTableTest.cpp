// The catalogue: its entries, their order and texts, and the lookups.
#include "ErrorTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// One expected table row: the pair and the stored message with its placeholders unfilled.
struct ExpectedEntry {
    int category;
    int code;
    const char* message;
};

// Every entry, in catalogue order, with its message exactly as the system shows it.
const ExpectedEntry kCatalogue[] = {
    {SYS, 30, "Out of memory."},
    {JVM, 1, "Too many methods in class."},
    {JVM, 2, "Stack overflow."},
    {JVM, 3, "Stack underflow."},
    {JVM, 4, "Undefined instruction."},
    {JVM, 5, "No `return' instruction found."},
    {JVM, 6, "Divide by zero."},
    {JVM, 7, "Constant pool index out of range."},
    {JVM, 8, "Unable to resolve function name."},
    {JVM, 9, "Constant pool full."},
    {JVM, 10, "Too many arguments to function."},
    {JVM, 11, "Unable to resolve local variable name."},
    {JVM, 12, "Program buffer overflow."},
    {JVM, 13, "No `Code' attribute for method."},
    {JVM, 14, "No method found for `%s'."},
    {JVM, 15, "Method arguments corrupt."},
    {JVM, 16, "Reference to `this' is null in function call."},
    {JVM, 17, "Unable to load class file: `%s', '%s'."},
    {JVM, 18, "File does not contain a Java class: `%s'."},
    {JVM, 19, "Cannot read Java class file: `%s'. Version not supported."},
    {JVM, 20, "Java class file corrupt: `%s'."},
    {JVM, 21, "Unknown tag (%d) in java class file: `%s'."},
    {JVM, 22, "Unknown parameter (`%c') in definition of method `%s'."},
    {JVM, 23, "Code index out of range."},
    {JVM, 24, "No debug info in class file `%s'."},
    {JVM, 25, "Unknown parameter (`%c')."},
    {JVM, 26, "No line number info in class file `%s'."},
    {JVM, 27, "Invalid local variable index."},
    {JVM, 28, "Cannot find linked field (%s.%s)."},
    {JVM, 29, "Method %s::%s contains a constant out of range (%s)."},
    {JVM, 30, "Unimplemented bytecode (%d)."},
    {JVM, 31, "Cannot find linked method (%s.%s)."},
    {JVM, 32, "Interfaces are not currently supported."},
    {LNK, 1, "Too many referenced classes."},
    {LNK, 2, "No suitable 'main' method found."},
    {LNK, 3, "Unable to load class `%s'."},
    {LNK, 4, "Unknown native method `%s.%s'."},
    {LNK, 5, "Linking error."},
    {LNK, 6, "Too many 'main' methods."},
    {LNK, 7, "Too many static fields."},
    {LNK, 8, "Maximum binary size exceeded."},
    {LNK, 9, "Maximum number of methods per class exceeded in class %s."},
    {LNK, 10, "Unsupported float or long operation."},
    {IDE, 1, "Internal IDE error (%d)."},
    {IDE, 2, "Unable to open file `%s'."},
    {IDE, 3, "System error when %s: %s."},
    {IDE, 4, "Attempt to save an un-named file."},
    {IDE, 5, "A file must be saved before it can be compiled."},
    {IDE, 6, "Could not open the serial port: %s."},
    {IDE, 7, "Error writing to the serial port (%d)."},
    {IDE, 8, "Error reading from the serial port (%d)."},
    {IDE, 9, "Error communicating over the serial port (checksum failed)."},
    {IDE, 10, "Error communicating over the serial port (corrupt packet $%2.2X)."},
    {IDE, 11, "Buffer overrun."},
    {IDE, 12, "Could not find compiler."},
    {IDE, 13, "Not enough memory to run the compiler."},
    {IDE, 14, "Cannot run compiler (%d, '%s')."},
    {IDE, 15, "Stack trace is corrupt."},
    {IDE, 16, "Unable to do line number translation for pc = %d."},
    {IDE, 17, "Unable to open file for writing `%s' (%d, %s)."},
    {IDE, 18, "Type not implemented in debugger (%s)."},
    {IDE, 19, "Unable to find class (%s)."},
    {IDE, 20, "Unable to find a breakable line."},
    {IDE, 21, "Unable to decode compiler message."},
    {IDE, 22, "Error reading from the serial port (timeout)."},
    {IDE, 23, "Unknown message from the JVM."},
    {IDE, 24, "Unknown bytecode in the VOK file (%s)."},
    {IDE, 25, "Invalid bytecode sent from JVM ($%2.2X)."},
    {IDE, 26, "Aborting a possible endless loop."},
    {IDE, 27, "Binary too long."},
    {IDE, 28, "Unhandled exception in JVM: %s"},
    {IDE, 29, "Invalid class offset."},
    {IDE, 30, "Unable to find constant pool string."},
    {IDE, 31, "Maximum number of strings exceeded (%d)."},
    {IDE, 32, "String too long."},
    {IDE, 33, "Problem invoking the external compiler: %s"},
    {IDE, 34, "Problem reading compiler output (%d)"},
    {IDE, 35, "Error writing to the serial port. Received byte not expected (%d)"},
    {IDE, 36, "Error reading from the serial port (timeout waiting for echo)."},
    {IDE, 37, "Test file name expected."},
    {IDE, 38, "Class path expected."},
    {IDE, 39, "Unknown option on command line: '%s'."},
    {IDE, 40, "Class compiled without debug information: '%s'."},
    {IDE, 41, "Maximum number of static fields exceeded (%d)."},
    {IDE, 42, "Unknown unhandled exception in JVM (%d)."},
    {IDE, 43, "Corvane did not respond to reset."},
    {IDE, 44, "File must be saved before compiling."},
    {IDE, 45, "Action terminated by user."},
    {IDE, 46, "Corvane not found on serial port."},
    {IDE, 47, "Another device connected to the serial port."},
    {IDE, 48, "Internal error."},
    {IDE, 49, "Cannot open variables while Corvane is running."},
    {IDE, 50, "Error loading the project file."},
    {IDE, 52, "Incompatible firmware revision ($%x)."},
    {IDE, 53, "Terminal window queue overflowed."},
    {IDE, 54, "Unable to find a Corvane on any port."},
    {IDE, 55, "Corvane did not complete power-on-reset."},
    {IDE, 56, "Possible Corvane on %s did not respond."},
};

// The stored problem and solution for one pair, compared character for character.
struct GivenTexts {
    int category;
    int code;
    const char* problem;
    const char* solution;
};

// Problem and solution texts that are fixed wording, not ours to rephrase.
const GivenTexts kGivenTexts[] = {
    {SYS, 30, "There was not enough memory to complete the requested action.", "Buy a better computer."},
    {JVM, 16, "", "This indicates an internal error."},
    {JVM, 24, "The debug information could not be found. Either the class was not compiled with debugging information or an internal error has occured.", "Compile the class with the `-g' flag."},
    {JVM, 26, "The line number information could not be found. Either the class was not compiled with debugging information or a compiler generated method is being executed.", "Compile the class with the `-g' flag, or use 'run' rather than 'step'."},
    {JVM, 30, "An unimplemented bytecode was encountered.", "Check that your source file uses only what the module's Java supports."},
    {LNK, 1, "Only %d classes can be referenced in a single program.", "Reference fewer classes."},
    {LNK, 2, "A class must contain a method with the prototype: `public static void main()'.", "Add a suitable `main' method."},
    {LNK, 7, "There is a limit of 127 static fields per vok file.", "Modify you program so it uses fewer static fields."},
    {IDE, 1, "There is a bug in the IDE.", "Report the error to technical support."},
    {IDE, 2, "The file could not be opened.", "Check that the file exists and is not already open by another program."},
    {IDE, 12, "The compiler executable was not in the same directory as the IDE.", "Make sure the compiler exists. Reinstall the IDE if necessary."},
    {IDE, 16, "The translation from the program counter to a line number could not be performed.", "The .vok file on the device is probably not current with the one in memory. Try downloading again."},
    {IDE, 26, "The debugger detected that the code might be in an endless loop.", "This message is merely a warning."},
    {IDE, 32, "This is an internal error.", "Report the error to technical support."},
    {IDE, 37, "The -t option was used without a test file.", "The correct format for the -t option is: '-t file'."},
    {IDE, 38, "The -classpath option was used without a path.", "The correct format for the -classpath option is: '-classpath path'."},
    {IDE, 39, "An unknown option was used on the command line.", "Check the manual for the available command line options."},
    {IDE, 45, "The user terminated the current action.", ""},
    {IDE, 50, "The project file for this project has become corrupted.", "Try deleting the project file (.jpf)."},
    {IDE, 53, "Too many characters were typed into the terminal queue before the Corvane had a chance to receive them.", "Try typing slower, or pasting a smaller amount of text."},
};

// Builds a trace label such as "IDE-2", without zero padding. CategoryName gives "" for unknown
// categories, so (7, 30) is labelled "-30" and (IDE, -2) "IDE--2".
std::string Name(int category, int code)
{
    return std::string(CategoryName(category)) + "-" + std::to_string(code);
}

// Counts the entries before the first one whose category is LAST, so ErrorTable[EntryCount()] is
// the end marker itself. The loop relies on that marker being present.
std::size_t EntryCount()
{
    std::size_t n = 0;
    while (ErrorTable[n].category != LAST)
        ++n;
    return n;
}

// The system's own entries, which follow the catalogue's.
const ExpectedEntry kAdditions[] = {
    {IDE, 57, "Board file `%s', line %d: %s."},
    {IDE, 58, "%s works only with the simulated module, not with the port %s."},
    {IDE, 59, "The module stopped the program: %s"},
    {IDE, 60, "%s is in use by %s."},
    {IDE, 61, "Malformed debug adapter message: %s."},
    {IDE, 62, "Unknown debug adapter request `%s'."},
    {IDE, 63, "The request `%s' cannot be carried out now: %s."},
    {IDE, 64, "No variable `%s' here."},
};

TEST(ErrorTable, HoldsTheEntriesInCatalogueOrderThenTheAdditions)
{
    // The static_assert fails the build if a row is added to or removed from kCatalogue. The table
    // must hold these 98 entries first, then the 8 additions, 106 in all.
    constexpr std::size_t catalogue = std::size(kCatalogue);
    static_assert(catalogue == 98);
    ASSERT_EQ(EntryCount(), catalogue + std::size(kAdditions));
    for (std::size_t i = 0; i < EntryCount(); ++i) {
        // Indexes below 98 read kCatalogue and the rest read kAdditions[i - 98]; i = 100, for
        // instance, checks IDE-59.
        const ExpectedEntry& expected = i < catalogue ? kCatalogue[i] : kAdditions[i - catalogue];
        SCOPED_TRACE(Name(expected.category, expected.code));
        EXPECT_EQ(ErrorTable[i].category, expected.category);
        EXPECT_EQ(ErrorTable[i].code, expected.code);
        EXPECT_STREQ(ErrorTable[i].message, expected.message);
    }
}

TEST(ErrorTable, EndsWithAnEmptyEndEntry)
{
    // The end marker's texts are empty strings, not null pointers, because EXPECT_STREQ against ""
    // fails on null.
    const ErrorEntry& end = ErrorTable[EntryCount()];
    EXPECT_EQ(end.category, LAST);
    EXPECT_EQ(end.code, 0);
    EXPECT_STREQ(end.message, "");
    EXPECT_STREQ(end.problem, "");
    EXPECT_STREQ(end.solution, "");
}

TEST(ErrorTable, PairsAreUnique)
{
    // insert() returns false in .second when the pair is already in the set, which marks a
    // duplicate.
    std::set<std::pair<int, int>> seen;
    for (std::size_t i = 0; i < EntryCount(); ++i)
        EXPECT_TRUE(seen.insert({ErrorTable[i].category, ErrorTable[i].code}).second)
            << Name(ErrorTable[i].category, ErrorTable[i].code) << " occurs twice";
}

TEST(ErrorTable, CodesHaveTheirGaps)
{
    // SYS holds a single entry, code 30. IDE-51 is the gap between 50 and 52, and FindError
    // returns null for pairs that are absent.
    int sys = 0;
    for (std::size_t i = 0; i < EntryCount(); ++i)
        if (ErrorTable[i].category == SYS)
            ++sys;
    EXPECT_EQ(sys, 1);
    EXPECT_NE(FindError(SYS, 30), nullptr);
    EXPECT_EQ(FindError(SYS, 1), nullptr);
    EXPECT_EQ(FindError(IDE, 51), nullptr);
    EXPECT_NE(FindError(IDE, 50), nullptr);
    EXPECT_NE(FindError(IDE, 52), nullptr);
}

TEST(ErrorTable, GivenTextsStandAsTheyAre)
{
    for (const GivenTexts& given : kGivenTexts) {
        SCOPED_TRACE(Name(given.category, given.code));
        const ErrorEntry* entry = FindError(given.category, given.code);
        // ASSERT returns from the whole test body, so one missing entry ends the loop as well.
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->problem, given.problem);
        EXPECT_STREQ(entry->solution, given.solution);
    }
}

// Only JVM-16 has no problem text and only IDE-45 no solution; everything else is
// written out, with no placeholder left over (problem texts are shown unfilled).
TEST(ErrorTable, EveryEntryExplainsItself)
{
    for (std::size_t i = 0; i < EntryCount(); ++i) {
        const ErrorEntry& e = ErrorTable[i];
        SCOPED_TRACE(Name(e.category, e.code));
        bool noProblem = e.category == JVM && e.code == 16;
        bool noSolution = e.category == IDE && e.code == 45;
        // Comparing the two booleans fails both ways: when an expected empty text is filled, and
        // when any other text is empty.
        EXPECT_EQ(std::strlen(e.problem) == 0, noProblem);
        EXPECT_EQ(std::strlen(e.solution) == 0, noSolution);
        EXPECT_EQ(std::strstr(e.problem, "TODO"), nullptr);
        EXPECT_EQ(std::strstr(e.solution, "TODO"), nullptr);
        // LNK-1's problem, "Only %d classes ...", is the one problem text allowed a %, since
        // problem texts are shown without filling.
        bool givenPlaceholder = e.category == LNK && e.code == 1;
        if (!givenPlaceholder) {
            EXPECT_EQ(std::strchr(e.problem, '%'), nullptr);
        }
        EXPECT_EQ(std::strchr(e.solution, '%'), nullptr);
    }
}

// EError hands every integer to the formatter as int and every text as characters, so
// a message may hold %d, %c, %x, %X and %s (with flags, width and precision) and
// nothing that needs another type or writes memory (%ld, %f, %p, %n, *).
TEST(ErrorTable, MessagePlaceholdersAreOnesEErrorCanFill)
{
    // Group 1 holds the flags, the width digits and an optional .precision. Group 3 is the next
    // character, or empty at the end of the string. "$%2.2X" gives group 1 "2.2" and the letter X.
    // By the same rule "%%" yields the letter "%", a trailing % yields an empty letter, and %ld
    // yields "l"; all three fail.
    const std::regex conversion(R"(%([-+ #0]*[0-9]*(\.[0-9]+)?)(.?))");
    for (std::size_t i = 0; i < EntryCount(); ++i) {
        const std::string message = ErrorTable[i].message;
        SCOPED_TRACE(Name(ErrorTable[i].category, ErrorTable[i].code) + " " + message);
        for (auto it = std::sregex_iterator(message.begin(), message.end(), conversion);
             it != std::sregex_iterator(); ++it) {
            const std::string letter = (*it)[3];
            EXPECT_TRUE(letter == "d" || letter == "c" || letter == "x" || letter == "X" ||
                        letter == "s")
                << "conversion %" << (*it)[1] << letter;
        }
    }
}

TEST(ErrorTable, CategoryNames)
{
    // LAST is named "Last", and values outside the known categories, such as 5 or -1, get an empty
    // string rather than null.
    const std::pair<int, const char*> cases[] = {
        {LAST, "Last"}, {SYS, "SYS"}, {JVM, "JVM"}, {LNK, "LNK"}, {IDE, "IDE"}, {5, ""}, {-1, ""},
    };
    for (auto [category, name] : cases)
        EXPECT_STREQ(CategoryName(category), name) << category;
}

TEST(ErrorTable, LookupGivesTheStoredTexts)
{
    // The lookup returns the stored texts raw, so the message still holds its %s.
    ErrorTexts texts = LookupError(IDE, 2);
    EXPECT_STREQ(texts.message, "Unable to open file `%s'.");
    EXPECT_STREQ(texts.problem, "The file could not be opened.");
    EXPECT_STREQ(texts.solution,
                 "Check that the file exists and is not already open by another program.");
}

TEST(ErrorTable, LookupOfAnAbsentPair)
{
    // The end entry is not an entry: (0, 0) is absent like any other unknown pair.
    const std::pair<int, int> absent[] = {{IDE, 51}, {SYS, 1}, {LAST, 0}, {7, 30}, {IDE, -2}};
    for (auto [category, code] : absent) {
        SCOPED_TRACE(Name(category, code));
        EXPECT_EQ(FindError(category, code), nullptr);
        ErrorTexts texts = LookupError(category, code);
        EXPECT_STREQ(texts.message, "Cannot find text for error message");
        EXPECT_STREQ(texts.problem, "");
        EXPECT_STREQ(texts.solution, "");
    }
}

} // namespace
