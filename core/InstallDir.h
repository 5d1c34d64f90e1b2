// Where the program's data folder is: lib/ (the module's class library), Projects/
// (the examples) and doc/. Installed programs use <prefix>/share/corvane beside their
// bin/ folder; programs run from the build tree use the build tree's data folder.
// CORVANE_DATA overrides both (tests use it).
#pragma once

#include <string>

// The data folder, without a trailing separator.
std::string InstallDir();

// The class path with the data folder's class library added at its end when no entry
// holds java/lang/Object (brelk and the IDE's test mode).
std::string WithClassLibrary(const std::string& classPath);
