// What a build and the layers below the IDE are told of the options: copied from the
// global options on the UI thread when a build or an action starts, so that no lower
// layer and no build worker reads the global record (which the Options dialog may change
// meanwhile). Also the link of a source file by its link path.
#pragma once

#include "CVOKLinker.h"
#include "DebugOptions.h"
#include "TSXComm.h"

#include <memory>
#include <string>

class TProjectOptions;

struct TBuildOptions {
    std::string classPath;      // the active project's, or the global one
    std::string compilerPath;
    TLinkOptions link;
    TCommOptions comm;
    TPortChoice ports;
    std::string boardFile;      // the active project's, to open; empty: none named (set by the caller that knows the project's folder)
};

// The options as they are now (UI thread). The link options take debugLMNative as it
// is now; a caller that keeps the alternative native table once chosen does so itself.
TCommOptions CurrentCommOptions();
TLinkOptions CurrentLinkOptions();
TDebugOptions CurrentDebugOptions();
// project: the active project's options, or null for the global class path.
TBuildOptions CurrentBuildOptions(const TProjectOptions* project);

// The link path of a source file: its folder (with its trailing separator), ";", the class path.
std::string LinkPath(const std::string& sourcePath, const std::string& classPath);

// A new linker that has linked the file's class (named by the file's base name) along
// its link path. Throws the linker's EError; nothing is kept then.
std::unique_ptr<CVOKLinker> LinkProgram(const std::string& sourcePath, const TBuildOptions& options);

// The status line that names where a build found the module.
std::string PortUsedLine(const std::string& portName);
