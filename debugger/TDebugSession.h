// TDebugSession: the debug session on a module that a Debug build reset into debug mode:
// run, stop, step into and over calls, run to a line, jog, reset, and up to six
// breakpoints on source lines. After every stop it asks the module where it is, turns
// the program counter into a source file and line through the linker, and has its owner
// show and mark that line.
//
// Threading: one thread, the owner's (the IDE's UI thread); no locks, no timers. Every
// command to the module blocks until answered, so a Step Into of many VM steps (at most
// 501 on one line) blocks its caller: at the cable's pace a step is a few milliseconds,
// and a module that stops answering ends the action with the connection's time limits
// (20 s for a step). Jogging is driven by the owner: while Jogging() holds it calls
// JogTick() every kJogIntervalMs.
//
// Errors: the actions (StartDebugSession, Run, Stop, StepInto, StepOver, RunToCursor,
// Jog, JogTick, Reset, ToggleBreakpointAt, ModuleStopped) report their EError in the
// status list and never throw; UpdateDebug and SendBreakpoints throw, for their callers
// to report. Source files are named by their canonical path and compared case-sensitively.
// The session reads the owner's connection and linker afresh on each call and keeps no
// pointer to either: the owner may replace or destroy them between calls (then End()).
#pragma once

#include "DebugOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CVOKLinker;
class TSXComm;

// What the session needs of the window that owns it. The IDE's main window implements
// it; so do brelk debug and the tests.
class IDebugSessionOwner {
public:
    virtual ~IDebugSessionOwner() = default;

    // The current connection and linker; null for none.
    virtual TSXComm* Connection() = 0;
    virtual const CVOKLinker* Linker() = 0;
    // The diagnostic flags, as they are now.
    virtual TDebugOptions Options() { return {}; }
    // Before Run, Step Into, Step Over and Run to Cursor: true when the action must be
    // abandoned (the source was edited and the user cancelled, or rebuilt).
    virtual bool RebuildCheck() { return false; }
    // Run and Run to Cursor clear the status list first.
    virtual void ClearStatus() {}
    // Opens or activates the file, marks the 1-based line as the current line and brings
    // it into view; false when the file cannot be shown (nothing is marked then).
    virtual bool ShowCurrentLine(const std::string& path, int line) = 0;
    // Clears the current-line mark of that line (and the line's text style with it).
    virtual void ClearCurrentLine(const std::string& path, int line) = 0;
    // Sets or clears the breakpoint mark of a 1-based line; a file that is not open is
    // left alone.
    virtual void MarkBreakpoint(const std::string& path, int line, bool on) = 0;
    // The canonical path of the file in the current tab; "" when there is none or it was
    // never saved.
    virtual std::string CurrentFilePath() = 0;
    // "Corvane Brelk IDE [Running]" and "Corvane Brelk IDE [Stopped]".
    virtual void SetCaption(const std::string&) {}
    // The debugger window: shown with the connection at the start, hidden when the
    // start fails; refreshed after every stop with the method-relative Java pc.
    virtual void ShowDebugger(bool) {}
    virtual void RefreshDebugger(int) {}
    // Jogging began (true) or ended (false): run or stop the 20 ms tick.
    virtual void JogTimer(bool) {}
    // The module's program is over (main returned): nothing is left to run or step.
    virtual void ProgramEnded() {}
};

// The session's state, from the connection, the active flag, the module's running flag
// and the jogging flag.
enum class TDebugState { NoSession, Programmed, Stopped, Running, Jogging };

// F9 is Run and Compile, F8 Stop and Step Over: which action a shared key means.
enum class TSharedKey { F8, F9 };
enum class TKeyAction { None, Compile, Run, StepOver, Stop };
TKeyAction RouteSharedKey(TSharedKey key, TDebugState state);

struct TBreakpoint {
    std::uint32_t address = 0;   // image address of the line's code
    int line = 0;                // the breakable line used (1-based)
    std::string path;            // its source file
};

struct TSourcePosition {
    std::string path;
    int line = 0;
};

class TDebugSession {
public:
    static constexpr int kMaxBreakpoints = 6;
    static constexpr int kStepLimit = 500;   // steps on one line before IDE-26
    static constexpr int kJogIntervalMs = 20;

    explicit TDebugSession(IDebugSessionOwner& owner);
    TDebugSession(const TDebugSession&) = delete;
    TDebugSession& operator=(const TDebugSession&) = delete;

    // The Debug build has reset the module into debug mode: clear the module's
    // breakpoints, show the debugger, show the first line. A failure leaves the session
    // inactive and the debugger hidden.
    void StartDebugSession();
    // The debugging ends (EndDebug): inactive, not jogging, no breakpoints, no mark.
    void End();

    // Actions
    void Run();
    void Stop();
    // To the next source line, entering called methods (IDE-26 after 501 steps on one).
    void StepInto();
    // To the next source line of the same method. Over a call the module runs to the
    // instruction after it, or to a handler of this method that catches what the call
    // throws (State() is Running meanwhile); its stop reaches ModuleStopped, which steps
    // on when the call returned into the rest of its line.
    void StepOver();
    // Runs the module to returnAddress (the current method's return address in its
    // caller), then on to the caller's next line as Step Over goes on after a call. As
    // with Step Over, a recursive call that returns there first stops it there.
    void StepOut(std::uint32_t returnAddress);
    // Runs to the first breakable line at or after line of path (a temporary breakpoint,
    // sent with the others).
    void RunToCursor(const std::string& path, int line);
    void Jog();
    void JogTick();
    void StopJog();
    void Reset();
    // Toggles the breakpoint on the first breakable line at or after line (1-based) of
    // path; nothing without a linker or a path.
    void ToggleBreakpointAt(const std::string& path, int line);
    void ClearBreakpoints();
    // The text of path was edited from firstLine (1-based), adding linesAdded lines
    // (negative: removing). The breakpoints the edit moved or changed go, and so does the
    // current-line mark; the others stay, for the program the module still holds.
    void SourceChanged(const std::string& path, int firstLine, int linesAdded);

    // The module reported that it stopped (message types 1, 2 and 5): UpdateDebug, its
    // errors reported.
    void ModuleStopped();
    // Asks the module for its position and shows it. Throws.
    void UpdateDebug();
    // Sends the table (newest first) and the temporary breakpoint. Throws.
    void SendBreakpoints();
    void ShowCurrentLine(const std::string& path, int line);
    void RemoveCurrentLineMark();

    // State
    TDebugState State();
    bool Active() const { return active; }
    bool Jogging() const { return jogging; }
    int CurrentPc() const { return currentPc; }
    // The activity byte of the latest status (kActivityEnded: the program is over).
    int Activity() const { return activity; }
    static constexpr int kActivityEnded = 2;
    const std::vector<TBreakpoint>& Breakpoints() const { return breakpoints; }
    std::uint32_t TemporaryBreakpoint() const { return temporaryBreakpoint; }
    bool BreakpointsDirty() const { return breakpointsDirty; }
    // The line that holds the current-line mark, if any.
    const std::optional<TSourcePosition>& CurrentLine() const { return currentLine; }

private:
    struct TStatus {
        int pc = 0, activity = 0, opcode = 0;
    };
    // A step in progress: where it started, how often it stayed there, the last status.
    struct TStepState {
        TSourcePosition start;
        int repeats = 0;
        TStatus status;
    };
    // Step Over ran the module over a call to the instruction after it.
    struct TPendingStepOver {
        TStepState state;
        std::uint32_t address = 0;
    };

    TStatus QueryStatus(TSXComm& comm);   // stores pc and activity
    void TraceStatus(const TStatus& s);
    const CVOKLinker& Linker(int pc);      // IDE-16 without one
    TSourcePosition Translate(int pc, int& javaPc);
    TSXComm* PrepareStep();
    bool StepIntoReporting();
    // Where a step from pc starts: its line, or line 0 of the current file without one.
    TStepState StartingState(int pc);
    // Steps until the line or file changes; overCalls runs over a call instead and
    // answers true (the module is running to the instruction after it).
    bool StepUntilLineChanges(TSXComm& comm, TStepState& state, bool overCalls);
    // Translates the latest status; true while still on the starting line (IDE-26 past
    // the limit).
    bool OnStartingLine(TStepState& state);
    // The module stopped after a Step Over ran over a call; false when that stop is
    // simply to be shown.
    bool ContinueStepOver();
    void RunTo(TSXComm& comm, std::uint32_t temporary, std::vector<int> handlers = {});
    void AddBreakpoint(const CVOKLinker& linker, const std::string& path, int chosenLine, int breakableLine);

    IDebugSessionOwner& owner;
    std::vector<TBreakpoint> breakpoints;   // newest first
    std::uint32_t temporaryBreakpoint = 0;
    std::vector<int> handlerBreakpoints;   // sent with the temporary one
    bool breakpointsDirty = true;
    bool active = false;
    bool jogging = false;
    int currentPc = 0;
    int activity = 0;
    std::optional<TSourcePosition> currentLine;
    std::optional<TPendingStepOver> pendingStepOver;
};
