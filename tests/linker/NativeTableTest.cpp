// The native method tables, and the choice of the alternative one by a link's options.
#include "LinkerTestSupport.h"

#include "NativeTable.h"

namespace linker_test {
namespace {

TEST(NativeTable, StandardNumbers)
{
    struct Case {
        const char* className;
        const char* method;
        int number;
    } cases[] = {
        {"brelk/core/CPU", "writeRegister", 0}, {"brelk/core/CPU", "delay", 3},
        {"brelk/core/CPU", "count", 6},         {"brelk/core/CPU", "readPin", 10},
        {"brelk/core/CPU", "uninstall", 16},    {"brelk/core/EEPROM", "eeWrite", 29},
        {"brelk/core/Uart", "txInit", 31},      {"brelk/core/Callback", "returnTwo", 34},
        {"brelk/core/PWM", "install", 38},      {"brelk/core/Terminal", "getByte", 46},
    };
    for (const Case& c : cases) EXPECT_EQ(NativeMethodNumber(c.className, c.method), c.number) << c.method;
    EXPECT_EQ(StandardNativeTable().size(), 48u);
    EXPECT_EQ(AlternativeNativeTable().size(), 15u);
    EXPECT_EQ(AlternativeNativeTable()[5].methodName, std::string("readPin"));
}

// A row whose (class, method) an earlier row has already would never be found by name:
// its number would be one the linker cannot write.
TEST(NativeTable, EveryNamedStandardRowIsFoundAtItsOwnNumber)
{
    const std::span<const NativeEntry> table = StandardNativeTable();
    for (std::size_t n = 0; n < table.size(); ++n) {
        if (*table[n].methodName == '\0') continue;
        EXPECT_EQ(NativeMethodNumber(table[n].className, table[n].methodName), static_cast<int>(n))
            << table[n].className << "." << table[n].methodName;
    }
}

TEST(NativeTable, UnknownMethodsAndPageRows)
{
    struct Case {
        const char* className;
        const char* method;
    } cases[] = {
        {"page", ""},                      // the filler rows match nothing
        {"brelk/core/CPU", "spin"},
        {"brelk/core/EEPROM", "delay"},    // the class counts, not only the name
    };
    for (const Case& c : cases) {
        EError e = ErrorOf([&] { NativeMethodNumber(c.className, c.method); });
        EXPECT_TRUE(e.Is(LNK, 4)) << c.className << "." << c.method << ": " << e.Text();
        EXPECT_EQ(std::string(e.Message()),
                  std::string("Unknown native method `") + c.className + "." + c.method + "'.");
    }
}

// The table a link uses is the one its options name, link by link.
TEST(NativeTable, TheAlternativeTableWhenTheOptionsAskForIt)
{
    auto link = [](const char* program, bool alternative) {
        TLinkOptions options;
        options.debugLMNative = alternative;
        auto linker = std::make_unique<CVOKLinker>(std::string(), options);
        linker->Link(program, kClassPath);
        return linker;
    };
    EXPECT_ERROR(link("TindleNatives", false), LNK, 4);
    EXPECT_NO_THROW(link("Small", false));

    auto linker = link("TindleNatives", true);
    CJavaClass& tindle = linker->FindOrLoadClass("tindle/core/CPU");
    const int record = tindle.RecordOffset("readPin", "(I)Z");
    EXPECT_EQ(Word(Bytes(*linker), record + 3), 5);
    EXPECT_EQ(linker->ImageBytes()[record + 2], 0x80);

    EError e = ErrorOf([&] { link("Small", true); });
    EXPECT_TRUE(e.Is(LNK, 4)) << e.Text();
    EXPECT_STREQ(e.Message(), "Unknown native method `brelk/core/CPU.delay'.");
    EXPECT_EQ(NativeMethodNumber("tindle/core/CPU", "readPin", NativeTable(true)), 5);
    EXPECT_ERROR(link("TindleNatives", false), LNK, 4);
}

} // namespace
} // namespace linker_test
