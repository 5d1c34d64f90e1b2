// TWarmCompiler: ecj kept loaded between compiles.
//
// A JVM start costs more than compiling a small program, so one driver process (our
// CompileServer, ecj's batch compiler in a JVM) stays alive and takes each compile as a
// request. When the driver is absent, cannot start or dies, the compile runs as a fresh
// compiler process instead, with the same output; a dead driver is started again at the
// next compile. The time limit covers the whole compile: a driver still busy at the
// limit is ended (IDE-33 "Timeout") and replaced next time. Safe to call from the UI
// thread and the build worker; compiles are taken one at a time.
#pragma once

#include "CompilerRunner.h"
#include "TChildProcess.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TWarmCompiler {
public:
    // driverCommand: the program and arguments that start the driver; empty means
    // every compile runs a fresh process.
    explicit TWarmCompiler(std::vector<std::string> driverCommand = DefaultDriverCommand());
    ~TWarmCompiler();

    // The installed driver: java with the data folder's tools/ and ecj's jar; empty
    // when either is missing.
    static std::vector<std::string> DefaultDriverCommand();

    // Starts the driver now, without waiting for it, so the first compile finds it warm.
    void Prestart(const std::string& folder);
    // Compiles with ecj: `coldCommand` is the fresh-process form (the ecj program and
    // its arguments), whose arguments are also the driver's request.
    TCompileResult Compile(const std::vector<std::string>& coldCommand, const std::string& folder,
                           std::chrono::milliseconds limit = CompilerRunner::kTimeLimit);
    // True when `program` is the ecj whose jar the driver loads (the same file).
    static bool Serves(const std::string& program);
    // True while a driver process is alive (for tests and the benchmark).
    bool Warm() const;
    // The driver's process id, -1 without one (for tests).
    int DriverProcess() const;

private:
    void StartDriver(const std::string& folder);
    // False when the driver could not answer (absent, dead); the caller goes cold.
    bool AskDriver(const std::vector<std::string>& arguments, const std::string& folder,
                   TChildProcess::Clock::time_point deadline, TCompileResult& result);

    std::vector<std::string> driverCommand;
    std::unique_ptr<TChildProcess> driver;
    std::string driverFolder;
    mutable std::mutex busy;
};
