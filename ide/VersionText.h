// The program's version as the About box shows it: "%d.%d.%d build %d" from the
// project version and the build number given to CMake; empty when the build gave none.
#pragma once

#include <string>

std::string VersionText();
// The same, from explicit parts (the build's values are passed by VersionText).
std::string FormatVersionText(const char* version, int build);
