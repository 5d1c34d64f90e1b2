// Test programs mark the lines the tests stop at or look for with "// mark" at their end.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The 1-based line of the source file that ends with "// mark"; 0 (a failure) when none.
inline int MarkedLineIn(const std::string& sourcePath, const std::string& mark)
{
    std::ifstream in(sourcePath);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line)
        if (text.ends_with("// " + mark))
            return line;
    ADD_FAILURE() << "no line marked " << mark << " in " << sourcePath;
    return 0;
}
