// The command line's side of a connection: Ctrl+C as the cancel flag, a progress bar on
// stderr, terminal text to stdout, and the end of the program.
#pragma once

#include "ITSXCommHost.h"

#include <optional>

class TDebugPort;
class TSXComm;

class InterruptGuard {
public:
    // Ctrl+C sets a flag instead of ending the process, so that ports are closed.
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
    static bool Interrupted();
};

class BrelkHost : public ITSXCommHost {
public:
    explicit BrelkHost(const CVOKLinker* linker = nullptr) : linker(linker) {}

    // Every wait looks at Ctrl+C.
    bool HasLinkWorker() override { return true; }
    void CheckCancel() override;   // IDE-45 after Ctrl+C
    void SetProgressMax(int max) override;
    void SetProgressPosition(int position) override;
    void AskForReset() override;   // on stderr
    const CVOKLinker* Linker() override { return linker; }
    void AppendText(const std::string& text) override;
    void TestModeEnd(const TUncaughtException* exception) override;
    void TestModeFailed(const EError&) override { ended = failed = true; }

    void ShowProgress(bool on) { progress = on; }
    void EndProgress();   // the bar at its end, then a new line
    bool Ended() const { return ended; }
    // The run ended with an error, reported already.
    bool Failed() const { return failed; }
    const TUncaughtException* Exception() const { return exception ? &*exception : nullptr; }

private:
    void DrawProgress(int position);

    const CVOKLinker* linker;
    bool progress = false;
    int progressMax = 0;
    bool ended = false;
    bool failed = false;
    std::optional<TUncaughtException> exception;
};

// One turn of a receive loop: waits up to 20 ms for the module and hands what came to
// the connection. IDE-8 when the line's other end has gone; IDE-10 for a message that
// stalled half-way. The connection may have ended debugging when this returns.
void ReceiveOnce(TDebugPort& port, TSXComm& comm, const CVOKLinker& linker);

// "Exception: java.lang.X" and "  at FILE:LINE" on stderr: the end of a program that
// threw and did not catch.
void PrintUncaughtException(const TUncaughtException& e);
