// Filling a message with arguments, for formats beyond the catalogue's own.
#include "CatalogueFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table below: the format, the arguments handed to FormatCatalogueMessage, and the
// exact text expected back.
struct Case {
    const char* format;
    std::vector<CatalogueArgument> arguments;
    std::string expected;
};

TEST(FormatCatalogueMessage, Conversions)
{
    // Worked cases: "$%2.2X" with 10 gives "$0A", because precision 2 pads the single hex digit
    // with a zero. "%x" of -1 gives ffffffff, its 32-bit two's complement. The modifiers l, h and
    // z are accepted and print the value unchanged.
    const Case cases[] = {
        {"plain", {}, "plain"},
        {"100%% sure", {}, "100% sure"},
        {"%d|%i|%u", {-3, 4, 5}, "-3|4|5"},
        {"%x %X %o", {255, 255, 8}, "ff FF 10"},
        {"%x", {-1}, "ffffffff"},
        {"[%-4d][%4d][%04d]", {7, 7, 7}, "[7   ][   7][0007]"},
        {"$%2.2X", {10}, "$0A"},
        {"[%5s][%-5s][%.2s]", {"ab", "ab", "abcdef"}, "[   ab][ab   ][ab]"},
        {"%c%c", {'o', 'k'}, "ok"},
        {"%ld %hd %zu", {1, 2, 3}, "1 2 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCatalogueMessage(c.format, c.arguments), c.expected) << c.format;
}

// Nothing in a format reads an argument it was not given or writes memory.
TEST(FormatCatalogueMessage, UnsafeOrUnknownConversionsAreCopied)
{
    // The rows check several rules. %n, %p, %f and a * width are copied as text. A lone trailing %
    // stays as text, and so do flags with no letter. A missing argument leaves its placeholder. An
    // argument of the other kind prints as itself. A % inside a text argument is not read again.
    // Extra arguments are dropped.
    const Case cases[] = {
        {"%n%p%f", {1, 2, 3}, "%n%p%f"},
        {"%*d", {5, 6}, "%*d"},
        {"ends in %", {}, "ends in %"},
        {"ends in %-0", {1}, "ends in %-0"},
        {"%s and %d", {}, "%s and %d"},
        {"%s and %d", {"one"}, "one and %d"},
        {"%d", {"text"}, "text"},
        {"%c", {"text"}, "text"},
        {"%s", {12}, "12"},
        {"%s", {"%s%n"}, "%s%n"},
        {"%d", {1, 2, "three"}, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCatalogueMessage(c.format, c.arguments), c.expected) << c.format;
}

TEST(FormatCatalogueMessage, WideFieldIsNotCut)
{
    // 1 padded to width 3000 is 2999 spaces and then "1", so the whole field must come back.
    EXPECT_EQ(FormatCatalogueMessage("%3000d", {{1}}).size(), 3000u);
}

} // namespace
