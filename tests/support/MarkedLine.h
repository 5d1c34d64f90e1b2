// Tests find the lines of their Java programs by a mark at the end of the line
// ("// call"), so that editing a program does not break the tests' line numbers. Each
// test binary that uses it names its programs' folder as TEST_PROGRAMS_DIR.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The 1-based line of the program's source (TEST_PROGRAMS_DIR/program.java) that ends
// with "// mark"; 0 (and a failure) when none does.
inline int MarkedLine(const std::string& program, const std::string& mark)
{
    const std::string sourcePath = std::string(TEST_PROGRAMS_DIR) + "/" + program + ".java";
    std::ifstream in(sourcePath);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line)
        if (text.ends_with("// " + mark))
            return line;
    ADD_FAILURE() << "no line marked " << mark << " in " << sourcePath;
    return 0;
}
