// TChildProcess: a program run from an argument list (never through a shell), its
// standard output and error drained while it runs.
//
// The child gets its own process group, so ending it ends whatever it started (a
// launcher script and its JVM). Standard input is either empty (/dev/null) or a channel
// the caller writes; writing to a child that has gone never raises SIGPIPE. Each output
// stream keeps at most kKeepLimit bytes; the rest is read and dropped so the child
// never blocks on a full pipe. Not thread-safe: one thread uses an object at a time
// (any thread). The destructor ends a child that still runs and reaps it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class TChildProcess {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kKeepLimit = 4 << 20;

    enum class Outcome { Done, Ended, Timeout };

    // IDE-33 ("Could not create process") when the program cannot be started.
    TChildProcess(const std::vector<std::string>& argv, const std::string& folder, bool withInput);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // False when the child no longer reads its input.
    bool Write(const std::string& bytes);
    // Reads both outputs until `done` says enough (Done), the child has ended and
    // closed them (Ended), or the deadline passes (Timeout).
    Outcome Drain(Clock::time_point deadline,
                  const std::function<bool(const std::string& out)>& done = {});
    // Ends the child and its group now and reaps it.
    void Kill();
    // The exit status once Drain said Ended; 128 + the signal for a killed child.
    int ExitStatus() const { return exitStatus; }
    pid_t Pid() const { return pid; }

    std::string out;
    std::string err;

private:
    bool Reap(bool block);
    void ReadFrom(int& fd, std::string& into);

    pid_t pid = -1;
    int input = -1;
    int outFd = -1;
    int errFd = -1;
    int exitStatus = -1;
};
