// CompilerRunner: the compiler's command line in its two dialects, one run of it as a
// child process, and the reading of what it wrote.
//
// ecj is the default; a compiler path whose file name contains "jikes" gets Jikes' own
// options and output format. RunCompiler blocks the calling thread (any thread) until
// the compiler ends or the time limit passes; a compiler still running then is ended.
// The arguments go to the program as they are: no shell, no quoting.
#pragma once

#include "CompilerOutput.h"

#include <chrono>
#include <string>
#include <vector>

struct TCompileResult {
    std::string text;   // standard output followed by standard error
    int exitStatus = 0;
};

class CompilerRunner {
public:
    enum class Dialect { Ecj, Jikes };
    static constexpr std::chrono::milliseconds kTimeLimit{120000};

    static Dialect DialectOf(const std::string& compilerPath);
    // The arguments after the program. classPath: folders separated by ";". libFolder:
    // the module's class library, ecj's boot class path.
    static std::vector<std::string> Arguments(Dialect dialect, const std::string& source,
                                              const std::string& classPath,
                                              const std::string& libFolder);
    // IDE-33 "Could not create process" or "Timeout".
    static TCompileResult RunCompiler(const std::vector<std::string>& commandLine,
                                      const std::string& folder,
                                      std::chrono::milliseconds limit = kTimeLimit);
    // Lists the diagnostics; true when the compile failed. An ecj that ends with a
    // failure status fails it even when it printed no error line (a bad option).
    static bool ReadOutput(Dialect dialect, const TCompileResult& result,
                           const CompilerOutput::Writer& write);
};
