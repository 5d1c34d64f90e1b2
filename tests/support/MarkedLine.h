// Tests find the lines of their Java programs by a mark at the end of the line
// ("// call"), so that editing a program does not break the tests' line numbers.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The 1-based line of the source file that ends with "// mark"; 0 (and a failure) when
// none does.
inline int MarkedLineOf(const std::string& sourcePath, const std::string& mark)
{
    std::ifstream in(sourcePath);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line)
        if (text.ends_with("// " + mark))
            return line;
    ADD_FAILURE() << "no line marked " << mark << " in " << sourcePath;
    return 0;
}
