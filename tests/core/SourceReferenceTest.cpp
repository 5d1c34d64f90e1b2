// The file and line a status line's text names, for double-clicking it.
#include "SourceReference.h"

#include <gtest/gtest.h>

namespace {

TEST(SourceReference, FindsTheFileAndLineTheTextNames)
{
    // Each status text is paired with the file and line expected from it. A null file means the
    // text must give no record at all.
    const struct {
        const char* text;
        const char* file;   // nullptr: none
        int line;
    } cases[] = {
        {"/w/Shapes.java:12: in method Shapes.main: float is not supported on the module", "/w/Shapes.java", 12},
        {"Stopped in file '/w/Shapes.java' at line 115", "/w/Shapes.java", 115},
        {"[Debug] Step into: file=/w/Shapes.java pc=340 line=20", "/w/Shapes.java", 20},
        {"[Java Error] /w/Shapes.java(7): ; expected", "/w/Shapes.java", 7},
        {"  at Shapes.java:30", "Shapes.java", 30},
        {"Exception: java.lang.ArithmeticException", nullptr, 0},
        {"[Info] Next instruction: iadd at line 12", nullptr, 0},
        {"/w/Shapes.java: class Circle implements the interface Shape", nullptr, 0},
        {"/w/Shapes.java:0: nothing", nullptr, 0},
        {"/w/Shapes.java:99999999999: too far", nullptr, 0},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<TLineInfo> found = SourceReferenceIn(c.text);
        // A text with no line number falls here, and so does one with a line of 0 or an
        // eleven-digit line. Each of these must give null.
        if (!c.file) {
            EXPECT_EQ(found, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.text;
        EXPECT_TRUE(found->isSource);
        EXPECT_EQ(found->fileName, c.file) << c.text;
        // A record that is found covers just the named line, so its start and end lines both equal
        // the number in the text.
        EXPECT_EQ(found->startLine, c.line) << c.text;
        EXPECT_EQ(found->endLine, c.line) << c.text;
    }
}

} // namespace
