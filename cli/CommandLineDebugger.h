// TCommandLineDebugger: brelk debug's debug session. It is the session's owner and the
// connection's host: it prints where the program stopped ("Stopped at FILE:LINE in
// Class::method()"), the program's terminal text as it arrives, and reads commands, one a
// line, from a file descriptor (stdin): break FILE:LINE, clear, run, step, next, stop,
// stack, statics, memory, help, quit.
//
// While the program runs after a run command, stop and quit act at once; any other
// command waits its turn until the program stops (and every command waits while a next
// runs over a call), so a script reads the same whatever the timing. The end of
// the input quits once every command before it was carried out and the program stopped.
// A mistaken command gets one line on stderr and the session goes on. The module's errors
// are reported on stderr by the session's actions (through the status writers).
//
// One thread; every wait is bounded by the connection's limits, and Ctrl+C (IDE-45) ends
// the session with status 2.
#pragma once

#include "DeviceHost.h"
#include "TDebugSession.h"

#include <deque>
#include <optional>
#include <string>

class CVOKLinker;
class TDebugPort;

class TCommandLineDebugger : public BrelkHost, public IDebugSessionOwner {
public:
    TCommandLineDebugger(CVOKLinker& linker, TDebugPort& port);

    // Debugs the program on comm (downloaded and reset into debug mode) with commands read
    // from input. Returns the exit status: 0 after quit or the program's end, 1 after an
    // uncaught exception, 2 when the session could not start. Throws the EError that ends
    // it otherwise (the line gone, Ctrl+C).
    int Debug(TSXComm& comm, int input);

    // IDebugSessionOwner
    TSXComm* Connection() override { return debugEnded ? nullptr : comm; }
    const CVOKLinker* Linker() override { return &linker; }
    bool ShowCurrentLine(const std::string& path, int line) override;
    void ClearCurrentLine(const std::string&, int) override {}
    void MarkBreakpoint(const std::string&, int, bool) override {}
    std::string CurrentFilePath() override { return {}; }

    // ITSXCommHost (the rest as BrelkHost has it)
    void UpdateDebug() override { session.ModuleStopped(); }
    void StopJog() override { session.StopJog(); }
    void UncaughtException(const TUncaughtException& e) override { exception = e; }
    void EndDebug() override;

    // The source path of a linked class that FILE names (a path, a file name, or the end
    // of a path such as demo/Blink.java); "" when none does.
    std::string SourceFor(const std::string& file) const;
    // "Walker::main()" for the method whose code holds pc.
    std::string MethodAt(int pc) const;

private:
    // Moves complete lines of input into pending; waits up to waitMs for some.
    void ReadInput(int waitMs);
    // Carries out the commands that may run now; false after quit.
    bool RunPending();
    bool Execute(const std::string& line);   // false: quit
    void Break(const std::string& argument);
    bool ProgramEnded() const { return session.Activity() == TDebugSession::kActivityEnded; }
    bool Stopped() { return session.State() == TDebugState::Stopped; }

    CVOKLinker& linker;
    TDebugPort& port;
    TSXComm* comm = nullptr;
    TDebugSession session{*this};
    bool debugEnded = false;
    bool userRun = false;   // running since a run command, not over a call of a next
    std::optional<TUncaughtException> exception;

    int input = -1;
    bool inputEnded = false;
    bool skippingLine = false;   // the rest of an overlong line is dropped
    std::string partial;
    std::deque<std::string> pending;
};
