#include "TDebugSession.h"

#include "Bytecode.h"
#include "CVOKLinker.h"
#include "EError.h"
#include "Status.h"
#include "TSXComm.h"

#include <algorithm>
#include <limits>

namespace {

const char* const kCaptionRunning = "Corvane Brelk IDE [Running]";
const char* const kCaptionStopped = "Corvane Brelk IDE [Stopped]";

const char* MnemonicOf(int vokByte)
{
    const int jvm = JvmOpcode(vokByte);
    return jvm < 0 ? "?" : Mnemonic(jvm);
}

bool IsInvoke(int vokByte)
{
    const int jvm = JvmOpcode(vokByte);
    return jvm >= jvm::invokevirtual && jvm <= jvm::invokeinterface;
}

// Runs an action's body; its error is reported, never thrown. False after an error.
template <typename Body>
bool Reporting(Body&& body)
{
    try {
        body();
        return true;
    } catch (const EError& error) {
        error.ReportError();
        return false;
    }
}

} // namespace

TKeyAction RouteSharedKey(TSharedKey key, TDebugState state)
{
    if (key == TSharedKey::F9)
        return state == TDebugState::Stopped ? TKeyAction::Run : TKeyAction::Compile;
    switch (state) {
    case TDebugState::Stopped: return TKeyAction::StepOver;
    case TDebugState::Running:
    case TDebugState::Jogging: return TKeyAction::Stop;
    default: return TKeyAction::None;
    }
}

TDebugSession::TDebugSession(IDebugSessionOwner& owner) : owner(owner) {}

TDebugState TDebugSession::State()
{
    TSXComm* comm = owner.Connection();
    if (!comm) return TDebugState::NoSession;
    if (!active) return TDebugState::Programmed;
    if (jogging) return TDebugState::Jogging;
    return comm->IsRunning() ? TDebugState::Running : TDebugState::Stopped;
}

// ---- Start and end ----

void TDebugSession::StartDebugSession()
{
    pendingStepOver.reset();
    if (!owner.Connection()) return;
    try {
        breakpointsDirty = true;
        SendBreakpoints();
        owner.ShowDebugger(true);
        active = true;
        UpdateDebug();
    } catch (const EError& error) {
        active = false;
        owner.ShowDebugger(false);
        error.ReportError();
    }
}

void TDebugSession::End()
{
    pendingStepOver.reset();
    active = false;
    StopJog();
    ClearBreakpoints();
}

// ---- Where the module is ----

TDebugSession::TStatus TDebugSession::QueryStatus(TSXComm& comm)
{
    TStatus s;
    comm.QueryStatus(s.pc, s.activity, s.opcode);
    currentPc = s.pc;
    activity = s.activity;
    return s;
}

void TDebugSession::TraceStatus(const TStatus& s)
{
    if (owner.Options().debugStepping)
        DebugMessage("JVM PC: %d activity %d bytecode 0x%2.2X=%s\n", s.pc, s.activity, s.opcode,
                     MnemonicOf(s.opcode));
}

const CVOKLinker& TDebugSession::Linker(int pc)
{
    const CVOKLinker* linker = owner.Linker();
    if (!linker)
        throw EError(IDE, 16, pc);
    return *linker;
}

TSourcePosition TDebugSession::Translate(int pc, int& javaPc)
{
    TSourcePosition position;
    position.path = Linker(pc).TranslatePc(pc, position.line, javaPc);
    return position;
}

void TDebugSession::UpdateDebug()
{
    TSXComm* comm = owner.Connection();
    if (!comm) return;
    const TStatus s = QueryStatus(*comm);
    TraceStatus(s);
    int javaPc = 0;
    const TSourcePosition at = Translate(s.pc, javaPc);
    if (owner.Options().debugLineTranslate)
        DebugMessage("Line number translation: file=%s pc=%d line=%d", at.path.c_str(), s.pc, at.line);
    if (owner.Options().SingleStep)
        StatusMessage("[Info] Next instruction: %s at line %d", MnemonicOf(s.opcode), at.line);
    ShowCurrentLine(at.path, at.line);
    owner.RefreshDebugger(javaPc);
    if (activity == kActivityEnded) owner.ProgramEnded();
}

void TDebugSession::ModuleStopped()
{
    // The title says what the program does: a stop ends [Running].
    if (active && !pendingStepOver)
        owner.SetCaption(kCaptionStopped);
    Reporting([this] {
        if (pendingStepOver && ContinueStepOver()) return;
        UpdateDebug();
    });
}

void TDebugSession::ShowCurrentLine(const std::string& path, int line)
{
    RemoveCurrentLineMark();
    if (!owner.ShowCurrentLine(path, line)) {
        DebugMessage("Counldn't find file '%s'", path.c_str());
        return;
    }
    currentLine = TSourcePosition{path, line};
}

void TDebugSession::RemoveCurrentLineMark()
{
    if (!currentLine) return;
    const TSourcePosition held = *currentLine;
    currentLine.reset();
    owner.ClearCurrentLine(held.path, held.line);
    // Clearing the mark cleared the line's style: a breakpoint there shows again.
    for (const TBreakpoint& b : breakpoints)
        if (b.path == held.path && b.line == held.line)
            owner.MarkBreakpoint(b.path, b.line, true);
}

// ---- Running and stopping ----

void TDebugSession::Run()
{
    pendingStepOver.reset();
    Reporting([this] {
        owner.ClearStatus();
        if (owner.RebuildCheck()) return;
        TSXComm* comm = owner.Connection();
        if (!comm) return;
        SendBreakpoints();
        comm->Run();
        RemoveCurrentLineMark();
        owner.SetCaption(kCaptionRunning);
    });
}

void TDebugSession::RunToCursor(const std::string& path, int line)
{
    pendingStepOver.reset();
    Reporting([&] {
        owner.ClearStatus();
        if (owner.RebuildCheck()) return;
        TSXComm* comm = owner.Connection();
        const CVOKLinker* linker = owner.Linker();
        if (!comm || !linker || path.empty()) return;
        RunTo(*comm, static_cast<std::uint32_t>(linker->PcForLine(path, line)));
        RemoveCurrentLineMark();
        owner.SetCaption(kCaptionRunning);
    });
}

void TDebugSession::RunTo(TSXComm& comm, std::uint32_t temporary, std::vector<int> handlers)
{
    // Sent once: clearing them does not make the table dirty, so the module keeps them
    // until the breakpoints are next sent (every Run sends them).
    temporaryBreakpoint = temporary;
    handlerBreakpoints = std::move(handlers);
    try {
        SendBreakpoints();
        comm.Run();
    } catch (...) {
        temporaryBreakpoint = 0;
        handlerBreakpoints.clear();
        throw;
    }
    temporaryBreakpoint = 0;
    handlerBreakpoints.clear();
}

void TDebugSession::Stop()
{
    pendingStepOver.reset();
    if (jogging) {
        StopJog();
        return;
    }
    TSXComm* comm = owner.Connection();
    if (!comm) return;
    Reporting([&] {
        comm->Stop();
        owner.SetCaption(kCaptionStopped);
        UpdateDebug();
    });
}

void TDebugSession::Reset()
{
    Stop();
    Reporting([this] {
        TSXComm* comm = owner.Connection();
        if (!comm) return;
        comm->Reset(false);
        breakpointsDirty = true;
        UpdateDebug();
    });
}

// ---- Stepping ----

TSXComm* TDebugSession::PrepareStep()
{
    pendingStepOver.reset();
    if (owner.RebuildCheck()) return nullptr;
    TSXComm* comm = owner.Connection();
    if (!comm) return nullptr;
    if (breakpointsDirty)
        SendBreakpoints();
    return comm;
}

void TDebugSession::StepInto()
{
    StepIntoReporting();
}

bool TDebugSession::StepIntoReporting()
{
    return Reporting([this] {
        TSXComm* comm = PrepareStep();
        if (!comm) return;
        if (!owner.Options().SingleStep) {
            TStepState state = StartingState(currentPc);
            StepUntilLineChanges(*comm, state, false);
        } else {
            comm->Step();
        }
        UpdateDebug();
    });
}

void TDebugSession::StepOver()
{
    Reporting([this] {
        TSXComm* comm = PrepareStep();
        if (!comm) return;
        if (owner.Options().SingleStep) {
            comm->Step();
            UpdateDebug();
            return;
        }
        TStepState state = StartingState(currentPc);
        state.status = QueryStatus(*comm);
        if (!StepUntilLineChanges(*comm, state, true))
            UpdateDebug();
    });
}

void TDebugSession::StepOut(std::uint32_t returnAddress)
{
    Reporting([&] {
        TSXComm* comm = PrepareStep();
        if (!comm) return;
        const TStepState state = StartingState(static_cast<int>(returnAddress));
        RunTo(*comm, returnAddress);
        pendingStepOver = TPendingStepOver{state, returnAddress};
    });
}

TDebugSession::TStepState TDebugSession::StartingState(int pc)
{
    TStepState state;
    int javaPc = 0;
    try {
        state.start = Translate(pc, javaPc);
    } catch (const EError& error) {
        // A method without a line table: any line of another method ends the step.
        if (!error.Is(JVM, 26)) throw;
        state.start = TSourcePosition{owner.CurrentFilePath(), 0};
    }
    if (owner.Options().debugStepping)
        DebugMessage("Before step: file=%s pc=%d line=%d", state.start.path.c_str(), pc, state.start.line);
    return state;
}

bool TDebugSession::StepUntilLineChanges(TSXComm& comm, TStepState& state, bool overCalls)
{
    for (;;) {
        if (overCalls && IsInvoke(state.status.opcode)) {
            // Run to the instruction after the call (a call keeps its Java length in the
            // image: 3 bytes); the stop comes as a message.
            const int length = JvmOpcodes[static_cast<std::size_t>(JvmOpcode(state.status.opcode))].length;
            const std::uint32_t after = static_cast<std::uint32_t>(state.status.pc + length);
            // An exception from the call caught in this method skips the instruction after
            // it: the step ends where its handler starts.
            RunTo(comm, after, Linker(state.status.pc).HandlersCovering(state.status.pc));
            pendingStepOver = TPendingStepOver{state, after};
            return true;
        }
        comm.Step();
        state.status = QueryStatus(comm);
        if (!OnStartingLine(state))
            return false;
    }
}

bool TDebugSession::OnStartingLine(TStepState& state)
{
    // An ended program stays where it ended: stepping on would only count to the limit.
    if (state.status.activity == kActivityEnded)
        return false;
    TSourcePosition now = state.start;   // a method without a line table stays on the line
    int javaPc = 0;
    try {
        now = Translate(state.status.pc, javaPc);
    } catch (const EError& error) {
        if (!error.Is(JVM, 26)) throw;
    }
    if (owner.Options().debugStepping) {
        DebugMessage("Step into: file=%s pc=%d line=%d", now.path.c_str(), state.status.pc, now.line);
        TraceStatus(state.status);
    }
    if (now.line == state.start.line && ++state.repeats > kStepLimit)
        throw EError(IDE, 26);
    return now.line == state.start.line && now.path == state.start.path;
}

bool TDebugSession::ContinueStepOver()
{
    TPendingStepOver pending = *pendingStepOver;
    pendingStepOver.reset();
    TSXComm* comm = owner.Connection();
    if (!comm) return false;
    pending.state.status = QueryStatus(*comm);
    // Stopped elsewhere (another breakpoint), or the call returned onto a new line: show it.
    if (static_cast<std::uint32_t>(pending.state.status.pc) != pending.address ||
        !OnStartingLine(pending.state))
        return false;
    // The call returned into the rest of its line: step over the rest too.
    if (StepUntilLineChanges(*comm, pending.state, true))
        return true;
    UpdateDebug();
    return true;
}

// ---- Jogging ----

void TDebugSession::Jog()
{
    if (!owner.Connection() || jogging) return;
    jogging = true;
    owner.JogTimer(true);
}

void TDebugSession::JogTick()
{
    if (!jogging) return;
    // A failing step would fail again 50 times a second: the first error ends the jog.
    if (!owner.Connection() || !StepIntoReporting())
        StopJog();
}

void TDebugSession::StopJog()
{
    if (!jogging) return;
    jogging = false;
    owner.JogTimer(false);
}

// ---- Breakpoints ----

void TDebugSession::ToggleBreakpointAt(const std::string& path, int line)
{
    const CVOKLinker* linker = owner.Linker();
    if (!linker || path.empty()) return;
    int breakable = 0;
    try {
        breakable = linker->FindBreakableLine(path, line);
    } catch (const EError& error) {
        if (!error.Is(IDE, 20)) error.ReportError();
        return;
    }
    const auto found = std::find_if(breakpoints.begin(), breakpoints.end(), [&](const TBreakpoint& b) {
        return b.line == breakable && b.path == path;
    });
    if (found != breakpoints.end()) {
        owner.MarkBreakpoint(found->path, found->line, false);
        breakpoints.erase(found);
    } else if (!Reporting([&] { AddBreakpoint(*linker, path, line, breakable); })) {
        return;
    }
    breakpointsDirty = true;
}

void TDebugSession::AddBreakpoint(const CVOKLinker& linker, const std::string& path, int chosenLine,
                                  int breakableLine)
{
    // The address first: when it cannot be had, the table stays as it was.
    const auto address = static_cast<std::uint32_t>(linker.PcForLine(path, chosenLine));
    if (breakpoints.size() == kMaxBreakpoints) {
        owner.MarkBreakpoint(breakpoints.back().path, breakpoints.back().line, false);
        breakpoints.pop_back();
    }
    breakpoints.insert(breakpoints.begin(), TBreakpoint{address, breakableLine, path});
    owner.MarkBreakpoint(path, breakableLine, true);
    if (owner.Options().debugLineTranslate)
        DebugMessage("Line = %d vokLine = %d", breakableLine, static_cast<int>(address));
}

void TDebugSession::ClearBreakpoints()
{
    for (const TBreakpoint& b : breakpoints) {
        owner.MarkBreakpoint(b.path, b.line, false);
        breakpointsDirty = true;
    }
    breakpoints.clear();
    RemoveCurrentLineMark();
    temporaryBreakpoint = 0;
    handlerBreakpoints.clear();
}

void TDebugSession::SourceChanged(const std::string& path, int firstLine, int linesAdded)
{
    // Lines were added or removed: every line below now stands where the program in the
    // module does not have it, so their breakpoints go as well.
    const int lastChanged = linesAdded == 0 ? firstLine : std::numeric_limits<int>::max();
    std::erase_if(breakpoints, [&](const TBreakpoint& b) {
        if (b.path != path || b.line < firstLine || b.line > lastChanged)
            return false;
        // Its mark moved with its text, or onto the first line when its own was removed.
        for (int markedAt : {b.line, b.line + linesAdded, firstLine})
            owner.MarkBreakpoint(path, markedAt, false);
        breakpointsDirty = true;
        return true;
    });
    if (currentLine && currentLine->path == path && currentLine->line > firstLine)
        currentLine->line = std::max(firstLine, currentLine->line + linesAdded);
    RemoveCurrentLineMark();
}

void TDebugSession::SendBreakpoints()
{
    TSXComm* comm = owner.Connection();
    if (!comm) return;
    std::vector<std::int32_t> addresses;
    for (const TBreakpoint& b : breakpoints)
        addresses.push_back(static_cast<std::int32_t>(b.address));
    // The list travels in one block: handlers beyond it are left out, the others hold.
    const std::size_t room = TSXComm::kMaxBreakpoints - addresses.size() - 2;
    for (std::size_t k = 0; k < std::min(room, handlerBreakpoints.size()); ++k)
        addresses.push_back(handlerBreakpoints[k]);
    // The module takes the temporary address twice (in the list and as the extra one),
    // as it always has; a duplicate costs it nothing.
    if (temporaryBreakpoint != 0)
        addresses.push_back(static_cast<std::int32_t>(temporaryBreakpoint));
    comm->DownloadBreakpoints(addresses, static_cast<int>(temporaryBreakpoint));
    breakpointsDirty = false;
}
