// The debug session against the simulated module: where it stops, stepping into and over
// calls, breakpoints and their marks, run to a line, the endless-loop guard, jogging,
// single steps, reset, and the routing of the shared keys.
#include "SessionTestSupport.h"

namespace {

// ---- Stopping where the program is ----

class PacedOrNot : public SessionTest, public ::testing::WithParamInterface<bool> {};

// Runs once with the bool passed to Start as true and once as false. Either way the session must
// stop at Walker's first line, with exactly one window refresh.
TEST_P(PacedOrNot, DebugStopsAtMainsFirstLine)
{
    Start("Walker", GetParam());
    EXPECT_TRUE(session.Active());
    EXPECT_TRUE(window.debuggerShown);
    EXPECT_EQ(session.State(), TDebugState::Stopped);
    EXPECT_EQ(window.current, At("Walker", "first"));
    EXPECT_EQ(session.CurrentLine()->line, MarkedLine("Walker", "first"));
    EXPECT_EQ(window.refreshes, 1);
    EXPECT_EQ(window.caption, "") << "the start leaves the caption alone";
    // Once started, BreakpointsDirty is false even with no breakpoints set. Toggling one makes it
    // true until the table is sent again.
    EXPECT_FALSE(session.BreakpointsDirty()) << "the empty table went to the module";
}

TEST_P(PacedOrNot, ABreakpointInALoopStopsThereOnEveryPass)
{
    Start("Walker", GetParam());
    Toggle("Walker", "after");
    EXPECT_TRUE(session.BreakpointsDirty());
    // Three passes through the loop show that a breakpoint stays after each hit. Each Run sets the
    // caption to Running and clears the current line until WaitForStop sees the stop.
    for (int pass = 0; pass < 3; ++pass) {
        session.Run();
        EXPECT_EQ(window.caption, "Corvane Brelk IDE [Running]");
        EXPECT_EQ(window.current, std::nullopt) << "running shows no current line";
        EXPECT_EQ(window.breakpointMarks.count(At("Walker", "after")), 1u);
        ASSERT_TRUE(WaitForStop());
        EXPECT_EQ(window.current, At("Walker", "after")) << "pass " << pass;
        EXPECT_EQ(window.caption, "Corvane Brelk IDE [Stopped]") << "the title follows the stop";
        EXPECT_EQ(session.State(), TDebugState::Stopped);
    }
    // The current-line mark leaves the breakpoint's mark in place when it moves on.
    session.StepInto();
    EXPECT_EQ(window.breakpointMarks.count(At("Walker", "after")), 1u);
}

TEST_P(PacedOrNot, StepIntoEntersTheCalledMethodInItsOwnFile)
{
    Start("Walker", GetParam());
    session.RunToCursor(SourceOf("Walker"), MarkedLine("Walker", "call"));
    ASSERT_TRUE(WaitForStop());
    ASSERT_EQ(window.current, At("Walker", "call"));
    // StepInto returns with the window already updated, so no WaitForStop is needed between these
    // steps.
    session.StepInto();
    EXPECT_EQ(window.current, At("Counter", "enter"));
    session.StepInto();
    EXPECT_EQ(window.current, At("Counter", "add"));
    session.StepInto();
    EXPECT_EQ(window.current, At("Walker", "call")) << "back in the caller, storing the result";
}

TEST_P(PacedOrNot, StepOverRunsOverTheCallAndOnToTheNextLine)
{
    Start("Walker", GetParam());
    RunTo("Walker", "call");
    session.StepOver();
    // StepOver leaves the session Running rather than Stopped, so the test must wait for the stop
    // before it checks the line.
    EXPECT_EQ(session.State(), TDebugState::Running) << "over the call at the module's own pace";
    ASSERT_TRUE(WaitForStop());
    EXPECT_EQ(window.current, At("Walker", "after"));
}

// Names the two runs Paced and AtOnce after the bool passed to Start.
INSTANTIATE_TEST_SUITE_P(Line, PacedOrNot, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Paced" : "AtOnce"; });

// Step Over from a line ends on the next line of the same method, whether the line calls
// nothing, calls a method whose result the line then stores, or ends with a call.
TEST_F(SessionTest, StepOverEndsOnTheNextLineOfTheSameMethod)
{
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"first", "loop"},
        {"call", "after"},
        {"note", "print"},
    };
    Start("Walker");
    for (const auto& c : cases) {
        // Runs to the start mark only when the previous case did not end there. The first case
        // starts where Start stops, and the second starts on "call", where the first case did not
        // end. The third needs a cursor run because "after" is not "note".
        if (window.current != At("Walker", c.from)) {
            session.RunToCursor(SourceOf("Walker"), MarkedLine("Walker", c.from));
            ASSERT_TRUE(WaitForStop());
        }
        ASSERT_EQ(window.current, At("Walker", c.from));
        session.StepOver();
        ASSERT_TRUE(WaitForStop()) << c.from;
        EXPECT_EQ(window.current, At("Walker", c.to)) << "from " << c.from;
        // No temporary breakpoint remains once each step-over has stopped.
        EXPECT_EQ(session.TemporaryBreakpoint(), 0u);
    }
    // The program went on through the calls: bump ran three times, note once.
    session.Run();
    ASSERT_TRUE(WaitForStop());
    // Running on ends with a stop at the program's end, and the terminal output shows the total
    // the calls built up.
    EXPECT_NE(window.terminal.find("total 6"), std::string::npos) << window.terminal;
}

TEST_F(SessionTest, AnotherBreakpointStopsAStepOverInTheCalledMethod)
{
    Start("Walker");
    session.RunToCursor(SourceOf("Walker"), MarkedLine("Walker", "call"));
    ASSERT_TRUE(WaitForStop());
    // The breakpoint on Counter's add line is set while stopped at the call. The StepOver that
    // would end on "after" therefore stops inside the called method instead.
    Toggle("Counter", "add");
    session.StepOver();
    ASSERT_TRUE(WaitForStop());
    EXPECT_EQ(window.current, At("Counter", "add"));
}

TEST_F(SessionTest, RunToCursorStopsOnTheFirstBreakableLineAtOrAfterTheLine)
{
    Start("Walker");
    // The comment line holds no code, so the run ends on "call", the first breakable line at or
    // after it. Before the stop, the caption is already Running and the status has been cleared
    // once.
    session.RunToCursor(SourceOf("Walker"), MarkedLine("Walker", "comment"));
    EXPECT_EQ(window.caption, "Corvane Brelk IDE [Running]");
    EXPECT_EQ(window.statusClears, 1);
    ASSERT_TRUE(WaitForStop());
    EXPECT_EQ(window.current, At("Walker", "call"));
    EXPECT_EQ(session.TemporaryBreakpoint(), 0u);
    // The run-to-cursor stop leaves no entry in the breakpoint table and no mark in the window.
    EXPECT_TRUE(session.Breakpoints().empty());
    EXPECT_TRUE(window.breakpointMarks.empty());
    // A line without code after it is reported and the module stays stopped.
    session.RunToCursor(SourceOf("Walker"), 1000);
    EXPECT_TRUE(sink.Has("[ Error IDE-0020] Unable to find a breakable line.")) << ::testing::PrintToString(sink.lines);
    EXPECT_EQ(session.State(), TDebugState::Stopped);
}

// ---- A file that holds more than one class ----

TEST_F(SessionTest, ABreakpointInASecondClassOfAFileIsSetAndHit)
{
    Start("Figures");
    Toggle("Figures", "inside");
    ASSERT_EQ(session.Breakpoints().size(), 1u);
    // The whole mark set is compared, so exactly one mark is shown, on the inside line of Figures.
    EXPECT_EQ(window.breakpointMarks, (std::set<TMark>{At("Figures", "inside")}));
    session.Run();
    ASSERT_TRUE(WaitForStop());
    EXPECT_EQ(window.current, At("Figures", "inside"));
}

TEST_F(SessionTest, StepIntoAMethodOfASecondClassShowsItsLineInThatFile)
{
    Start("Figures");
    RunTo("Figures", "area");
    session.StepInto();
    // StepInto from the area line lands in the second class's method. The mark stays in the
    // Figures source because both classes share that file.
    EXPECT_EQ(window.current, At("Figures", "inside"));
    session.StepInto();
    EXPECT_EQ(window.current, At("Figures", "area")) << "back in main, storing the result";
}

TEST_F(SessionTest, StepOverACallWhoseExceptionThisMethodCatchesStopsInTheHandler)
{
    Start("Figures");
    RunTo("Figures", "throws");
    session.StepOver();
    ASSERT_TRUE(WaitForStop());
    EXPECT_EQ(window.current, At("Figures", "catch"));
    EXPECT_FALSE(window.ended);
    EXPECT_EQ(window.terminal, "") << "the program did not run on to its end";
    // A further StepOver from the catch line moves on to the handler's marked line.
    session.StepOver();
    EXPECT_EQ(window.current, At("Figures", "handler"));
}

// ---- Breakpoints ----

TEST_F(SessionTest, TogglingOnACommentLineUsesTheNextBreakableLineAndTogglesBack)
{
    Start("Walker");
    // Toggling on the comment line and on the call line must both act on the call line. Toggling
    // either mark twice therefore adds, then removes, the same single entry.
    for (const char* mark : {"comment", "call"}) {
        Toggle("Walker", mark);
        ASSERT_EQ(session.Breakpoints().size(), 1u) << mark;
        EXPECT_EQ(session.Breakpoints()[0].line, MarkedLine("Walker", "call"));
        // The entry's address is the linker's pc for the call line, narrowed to 32 bits.
        EXPECT_EQ(session.Breakpoints()[0].address,
                  static_cast<std::uint32_t>(linker.PcForLine(SourceOf("Walker"), MarkedLine("Walker", "call"))));
        EXPECT_EQ(window.breakpointMarks, (std::set<TMark>{At("Walker", "call")}));
        Toggle("Walker", mark);
        EXPECT_TRUE(session.Breakpoints().empty()) << mark;
        EXPECT_TRUE(window.breakpointMarks.empty()) << mark;
    }
    // None of these toggles writes a message.
    EXPECT_TRUE(sink.lines.empty()) << ::testing::PrintToString(sink.lines);
}

TEST_F(SessionTest, ASeventhBreakpointDropsTheOldestInItsOwnFile)
{
    Start("Walker");
    // Seven marks: six in Walker, then one in Counter. The table keeps six, so Walker's first, the
    // oldest in Walker, is dropped, and Counter's entry, the newest, sits at the front.
    const std::vector<std::pair<const char*, const char*>> marks = {
        {"Walker", "first"}, {"Walker", "loop"}, {"Walker", "call"}, {"Walker", "after"},
        {"Walker", "note"},  {"Walker", "print"}, {"Counter", "enter"},
    };
    for (const auto& [program, mark] : marks)
        Toggle(program, mark);
    ASSERT_EQ(session.Breakpoints().size(), 6u);
    EXPECT_EQ(session.Breakpoints().front().path, SourceOf("Counter")) << "newest first";
    // With the newest at the front, the back holds the oldest entry kept: Walker's loop, the
    // second toggled.
    EXPECT_EQ(session.Breakpoints().back().line, MarkedLine("Walker", "loop"));
    EXPECT_EQ(window.breakpointMarks.count(At("Walker", "first")), 0u);
    EXPECT_EQ(window.breakpointMarks.size(), 6u);
    // All six reach the module: the run stops at the first one it meets.
    session.Run();
    ASSERT_TRUE(WaitForStop());
    // From the first line, the run meets loop before any other marked line, so it stops there.
    EXPECT_EQ(window.current, At("Walker", "loop"));
}

TEST_F(SessionTest, LinesWithoutCodeOrClassesOutsideTheProgramSetNoBreakpoint)
{
    Start("Walker");
    session.ToggleBreakpointAt(SourceOf("Walker"), 1000);
    EXPECT_TRUE(sink.lines.empty()) << "no breakable line is no error";
    session.ToggleBreakpointAt("/nowhere/Other.java", 3);
    EXPECT_TRUE(sink.Has("[ Error IDE-0019] Unable to find class (/nowhere/Other.java).")) << ::testing::PrintToString(sink.lines);
    session.ToggleBreakpointAt("", 3);
    EXPECT_TRUE(session.Breakpoints().empty());
    EXPECT_TRUE(window.breakpointMarks.empty());
}

TEST_F(SessionTest, ClearBreakpointsRemovesEveryMarkAndTheCurrentLine)
{
    Start("Walker");
    Toggle("Walker", "first");
    Toggle("Counter", "add");
    session.ClearBreakpoints();
    EXPECT_TRUE(session.Breakpoints().empty());
    EXPECT_TRUE(window.breakpointMarks.empty());
    EXPECT_EQ(window.current, std::nullopt);
    // Clearing marks the table dirty even though it is now empty. The next StepInto sends it, and
    // the flag goes false.
    EXPECT_TRUE(session.BreakpointsDirty());
    // A cleared table reaches the module with the next step.
    session.StepInto();
    EXPECT_FALSE(session.BreakpointsDirty());
}

// ---- Guards, jogging, single steps ----

TEST_F(SessionTest, StepsThroughCodeWithoutLineTablesCountAsTheCallingLine)
{
    Start("Hushed");
    RunTo("Hushed", "call");
    // Tracing is switched on only around this StepInto, so StepsSent counts just the steps that
    // this one command sent.
    Trace(1);
    session.StepInto();
    Trace(0);
    EXPECT_EQ(window.current, At("Hushed", "after"));
    EXPECT_GT(StepsSent(), 4) << "through Quiet.twice, on the calling line all the while";
    // No error line is written: stepping through the code without line tables ends normally on the
    // caller's next line.
    EXPECT_TRUE(std::none_of(sink.lines.begin(), sink.lines.end(),
                             [](const std::string& l) { return l.starts_with("[ Error"); }))
        << ::testing::PrintToString(sink.lines);
}

TEST_F(SessionTest, StepIntoOnALoopThatNeverLeavesItsLineGivesUpAfter501Steps)
{
    Start("Looper");
    RunTo("Looper", "spin");
    const int refreshes = window.refreshes;
    Trace(1);
    session.StepInto();
    Trace(0);
    // The guard sends exactly 501 steps before giving up. The loop never leaves its line, so every
    // step counts toward that limit.
    EXPECT_EQ(StepsSent(), 501);
    EXPECT_TRUE(sink.Has("[ Error IDE-0026] Aborting a possible endless loop.")) << ::testing::PrintToString(sink.lines);
    EXPECT_EQ(window.refreshes, refreshes) << "the shown position is not updated";
    // After the abort, the window still marks the spin line.
    EXPECT_EQ(window.current, At("Looper", "spin"));
}

TEST_F(SessionTest, JoggingStepsOnEachTickAndStopEndsItWithoutACommand)
{
    Start("Walker");
    RunTo("Walker", "call");
    // Jog starts the window's timer and enters Jogging. Each JogTick then performs one step, and
    // the first takes the call line into Counter's enter line.
    session.Jog();
    EXPECT_TRUE(window.jogTimer);
    EXPECT_EQ(session.State(), TDebugState::Jogging);
    session.JogTick();
    EXPECT_EQ(window.current, At("Counter", "enter"));
    session.JogTick();
    Trace(1);
    // Stop ends jogging: the timer goes and the state returns to Stopped. The empty trace shows
    // that no command reached the module.
    session.Stop();
    Trace(0);
    EXPECT_FALSE(window.jogTimer);
    EXPECT_FALSE(session.Jogging());
    EXPECT_EQ(session.State(), TDebugState::Stopped);
    EXPECT_TRUE(sink.lines.empty()) << "nothing sent: " << ::testing::PrintToString(sink.lines);
    // A tick after the end does nothing.
    const auto at = window.current;
    session.JogTick();
    EXPECT_EQ(window.current, at);
}

TEST_F(SessionTest, JoggingEndsWhenTheConnectionGoesOrAStepFails)
{
    Start("Looper");
    RunTo("Looper", "spin");
    session.Jog();
    session.JogTick();   // IDE-26 on the one-line loop
    EXPECT_FALSE(session.Jogging()) << "a failing step would fail again on every tick";
    EXPECT_FALSE(window.jogTimer);
    // Jogging is started again, and the window's connection is then removed, so the next tick must
    // end jogging. The connection is put back for the rest of the fixture.
    session.Jog();
    window.comm = nullptr;
    session.JogTick();
    EXPECT_FALSE(session.Jogging());
    window.comm = comm.get();
}

TEST_F(SessionTest, SingleStepExecutesOneInstructionAndNamesTheNext)
{
    Start("Walker");
    RunTo("Walker", "after");
    // With SingleStep on, StepInto and StepOver each execute one instruction: two steps are sent
    // in all. Each step writes an info line naming the next opcode, as read back through
    // QueryStatus, and the current line.
    window.options.SingleStep = true;
    Trace(1);
    // total = sum: a load and a store; each step names the instruction after it.
    std::vector<std::string> expected;
    for (const auto step : {&TDebugSession::StepInto, &TDebugSession::StepOver}) {
        (session.*step)();
        int pc = 0, activity = 0, opcode = 0;
        comm->QueryStatus(pc, activity, opcode);
        expected.push_back("[Info] Next instruction: " + std::string(Mnemonic(JvmOpcode(opcode))) + " at line " +
                           std::to_string(window.current->second));
    }
    Trace(0);
    EXPECT_EQ(StepsSent(), 2);
    std::vector<std::string> infos;
    std::copy_if(sink.lines.begin(), sink.lines.end(), std::back_inserter(infos),
                 [](const std::string& l) { return l.starts_with("[Info] "); });
    EXPECT_EQ(infos, expected);
    // The first step leaves the store as the next instruction, so its info names putstatic on the
    // after line. The second step executes it, and the current line moves to loop.
    EXPECT_EQ(expected.front(), "[Info] Next instruction: putstatic at line " + std::to_string(MarkedLine("Walker", "after")));
    EXPECT_EQ(window.current, At("Walker", "loop"));
}

TEST_F(SessionTest, TracesOfSteppingAndTranslation)
{
    Start("Walker");
    RunTo("Walker", "after");
    // With both trace options on, the step writes its before-step, step-into, pc and
    // line-translation lines. A later toggle adds the line trace for the breakpoint.
    window.options.debugStepping = true;
    window.options.debugLineTranslate = true;
    session.StepInto();
    const auto has = [&](const std::string& prefix) {
        return std::any_of(sink.lines.begin(), sink.lines.end(),
                           [&](const std::string& l) { return l.starts_with(prefix); });
    };
    EXPECT_TRUE(has("[Debug] Before step: file=" + SourceOf("Walker") + " pc=")) << ::testing::PrintToString(sink.lines);
    EXPECT_TRUE(has("[Debug] Step into: file=" + SourceOf("Walker")));
    EXPECT_TRUE(has("[Debug] JVM PC: "));
    EXPECT_TRUE(has("[Debug] Line number translation: file=" + SourceOf("Walker")));
    Toggle("Walker", "after");
    EXPECT_TRUE(has("[Debug] Line = " + std::to_string(MarkedLine("Walker", "after")) + " vokLine = "));
}

// ---- Stop, reset, the owner's answers ----

TEST_F(SessionTest, StopHaltsARunningProgramAndShowsWhereItIs)
{
    Start("Looper");
    RunTo("Looper", "spin");
    session.Run();
    EXPECT_EQ(session.State(), TDebugState::Running);
    // Stop halts the running module, and the window shows where it halted: the one-line loop at
    // spin, with the caption back to Stopped.
    session.Stop();
    EXPECT_EQ(session.State(), TDebugState::Stopped);
    EXPECT_EQ(window.caption, "Corvane Brelk IDE [Stopped]");
    EXPECT_EQ(window.current, At("Looper", "spin"));
}

TEST_F(SessionTest, ResetReturnsToTheFirstLine)
{
    Start("Walker");
    Toggle("Counter", "add");
    session.Run();
    ASSERT_TRUE(WaitForStop());
    ASSERT_EQ(window.current, At("Counter", "add"));
    // Reset goes back to Walker's first line but keeps the breakpoint on Counter's add. The next
    // Run sends it again and stops there.
    session.Reset();
    EXPECT_EQ(window.current, At("Walker", "first"));
    EXPECT_EQ(window.caption, "Corvane Brelk IDE [Stopped]");
    EXPECT_EQ(session.Breakpoints().size(), 1u) << "the table survives a reset";
    // and reaches the module again: the run stops at it.
    session.Run();
    ASSERT_TRUE(WaitForStop());
    EXPECT_EQ(window.current, At("Counter", "add"));
}

TEST_F(SessionTest, AFileThatCannotBeShownLeavesNoMark)
{
    Start("Walker");
    RunTo("Walker", "after");
    // With canShow false, the step completes, but neither the window nor the session keeps a
    // current line. A debug line names the file that could not be shown.
    window.canShow = false;
    session.StepInto();
    EXPECT_EQ(window.current, std::nullopt);
    EXPECT_EQ(session.CurrentLine(), std::nullopt);
    EXPECT_TRUE(sink.Has("[Debug] Counldn't find file '" + SourceOf("Walker") + "'")) << ::testing::PrintToString(sink.lines);
}

TEST_F(SessionTest, AnAbandonedRebuildCheckSendsNothing)
{
    Start("Walker");
    // With abandon set, none of the four commands sends anything: the trace stays empty and the
    // session stays Stopped.
    window.abandon = true;
    Trace(1);
    session.Run();
    session.StepInto();
    session.StepOver();
    session.RunToCursor(SourceOf("Walker"), MarkedLine("Walker", "print"));
    Trace(0);
    EXPECT_TRUE(sink.lines.empty()) << ::testing::PrintToString(sink.lines);
    EXPECT_EQ(session.State(), TDebugState::Stopped);
}

TEST_F(SessionTest, TheEndOfTheProgramIsAStopWithTheEndedActivity)
{
    Start("Walker");
    // Before the run, the activity is not the ended one. Running to the end stops with
    // kActivityEnded and leaves the program's output in the terminal.
    EXPECT_NE(session.Activity(), TDebugSession::kActivityEnded);
    session.Run();
    ASSERT_TRUE(WaitForStop());
    EXPECT_EQ(session.Activity(), TDebugSession::kActivityEnded);
    EXPECT_NE(window.terminal.find("total 6"), std::string::npos);
}

TEST_F(SessionTest, AnUncaughtExceptionEndsTheSession)
{
    Start("Faulty");
    // After one run and wait, the window has ended with an ArithmeticException and the session is
    // inactive. Ending also empties the breakpoint table and its marks.
    Toggle("Faulty", "first");
    session.Run();
    ASSERT_TRUE(WaitForStop());
    EXPECT_TRUE(window.ended);
    EXPECT_EQ(window.exception, "java.lang.ArithmeticException");
    EXPECT_FALSE(session.Active());
    EXPECT_TRUE(session.Breakpoints().empty());
    EXPECT_TRUE(window.breakpointMarks.empty());
}

TEST_F(SessionTest, AStartWithoutAnAnsweringModuleLeavesTheSessionInactive)
{
    Start("Walker");
    session.End();
    // After the session ends, the simulated module is dropped and the port closed, so a new start
    // gets no answer. The session stays inactive, the debugger is not shown and at least one
    // message is written.
    module.reset();
    port.Close();   // the module's line has gone
    session.StartDebugSession();
    EXPECT_FALSE(session.Active());
    EXPECT_FALSE(window.debuggerShown);
    EXPECT_FALSE(sink.lines.empty());
}

// ---- The shared keys ----

TEST(SharedKeys, RouteByTheSessionsState)
{
    using S = TDebugState;
    using A = TKeyAction;
    // Each case pairs a shared key and a state with the action RouteSharedKey must return. F9 runs
    // only when Stopped and compiles otherwise. F8 steps over when Stopped, stops when Running or
    // Jogging, and does nothing in NoSession or Programmed.
    const struct {
        TSharedKey key;
        S state;
        A action;
    } cases[] = {
        {TSharedKey::F9, S::NoSession, A::Compile},  {TSharedKey::F9, S::Programmed, A::Compile},
        {TSharedKey::F9, S::Stopped, A::Run},        {TSharedKey::F9, S::Running, A::Compile},
        {TSharedKey::F9, S::Jogging, A::Compile},    {TSharedKey::F8, S::NoSession, A::None},
        {TSharedKey::F8, S::Programmed, A::None},    {TSharedKey::F8, S::Stopped, A::StepOver},
        {TSharedKey::F8, S::Running, A::Stop},       {TSharedKey::F8, S::Jogging, A::Stop},
    };
    // The failure message prints the key's name and the state's numeric value, so each failing
    // case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(RouteSharedKey(c.key, c.state), c.action)
            << (c.key == TSharedKey::F9 ? "F9" : "F8") << " in state " << static_cast<int>(c.state);
}

} // namespace
