// What a build reads of the options, copied on the UI thread when it starts, so that a
// build worker never reads the global options (which the Options dialog may change
// meanwhile), and the link of a source file by its link path.
#pragma once

#include "TSXComm.h"

#include <memory>
#include <string>

class CVOKLinker;

struct TBuildOptions {
    std::string classPath;      // the active project's, or the global one
    std::string compilerPath;
    bool debugLinker = false;
    TPortChoice ports;
};

// The link path of a source file: its folder (with its trailing separator), ";", the class path.
std::string LinkPath(const std::string& sourcePath, const std::string& classPath);

// A new linker that has linked the file's class (named by the file's base name) along
// its link path. Throws the linker's EError; nothing is kept then.
std::unique_ptr<CVOKLinker> LinkProgram(const std::string& sourcePath, const TBuildOptions& options);

// The status line that names where a build found the module.
std::string PortUsedLine(const std::string& portName);
