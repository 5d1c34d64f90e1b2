// Debugging in the window against the simulated module: Debug stops at main's first
// line, breakpoints and the marks, Run, Step Into another file, Step Over, the debugger
// window's trees and memory page, the rebuild question after an edit, the end of the
// session by an uncaught exception, and the endless-loop guard.
#include "BuildFixture.h"

#include "TDataView.h"
#include "TDataViewForm.h"
#include "TDebugLine.h"
#include "TDebugSession.h"
#include "TDocumentSet.h"
#include "TModuleSession.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

class DebugTest : public BuildFixture {
protected:
    void SetUp() override
    {
        BuildFixture::SetUp();
        for (const char* name : {"Debugee", "Point", "Thrower", "Spinner"})
            WriteFile(QString(name) + ".java", ReadFile(QString(IDE_PROGRAMS_DIR) + "/" + name + ".java"));
        ChangeDialogs([this](TUserDialogs& d) {
            d.askQuestion = [this](QWidget*, const QString& text) {
                questions << text;
                return answers.isEmpty() ? int(QMessageBox::No) : answers.takeFirst();
            };
        });
    }
    QString Source(const QString& name) const { return QDir(temp.path() + "/src").canonicalPath() + "/" + name + ".java"; }

    // Debug on a program, until it stands at its first line.
    void StartDebugging(const QString& name)
    {
        editor->ShowFile(Source(name));
        Trigger("Debug");
        ASSERT_TRUE(Until([&] { return !Building(); }));
        ASSERT_EQ(editor->DebugState(), TDebugState::Stopped) << StatusLines().join("\n").toStdString();
    }
    // The file and 1-based line that show the current-line mark.
    std::pair<QString, int> CurrentLine() const
    {
        const auto& at = editor->Controller().Debugger().CurrentLine();
        const CQIDESource* holder = at ? editor->Documents().OpenSourceAt(at->path) : nullptr;
        return holder && holder->LineMarked(at->line, "CurrentLine")
                   ? std::pair{QFileInfo(holder->FullPath()).fileName(), holder->CurrentLine()}
                   : std::pair{QString(), 0};
    }
    // Program on a program, until its build has ended.
    void Program(const QString& name)
    {
        editor->ShowFile(Source(name));
        Trigger("Program");
        ASSERT_TRUE(Until([&] { return !Building(); }));
        ASSERT_EQ(editor->DebugState(), TDebugState::Programmed) << StatusLines().join("\n").toStdString();
    }
    void MoveCaretTo(int line) { View()->setCursorPosition(line - 1, 0); }
    void WaitStopped()
    {
        ASSERT_TRUE(Until([&] { return editor->DebugState() == TDebugState::Stopped; }));
    }
    // A step over a call runs the module to the line after it: until it stops again.
    void Step(const char* action)
    {
        Trigger(action);
        WaitStopped();
    }
    TDataViewForm& Window() const { return *forms.DataViewForm; }
    // The line of a tree whose text starts with `start`, searched depth first.
    static const TDebugLine* Find(const TDebugLine& root, const std::string& start)
    {
        for (const auto& child : root.Children()) {
            if (child->Text().rfind(start, 0) == 0)
                return child.get();
            if (const TDebugLine* found = Find(*child, start))
                return found;
        }
        return nullptr;
    }
};

// The action-update rule in each state of the session: on a program that never ends
// (Spinner), idle, stopped in a session, running, and programmed (a connection only).
TEST_F(DebugTest, ActionUpdateTable)
{
    struct Case {
        const char* name;
        std::function<void()> enter;
        QStringList enabled, disabled;
    };
    const Case cases[] = {
        {"idle", [] {}, {"ShowMessage", "SaveFileAs", "OpenHelp", "Link", "Program", "Debug", "ResumeDebug"},
         {"Run", "StepInto", "StepOver", "JogInto", "RunToCursor", "Stop", "Reset", "ShowDebugger", "ExitDebugger",
          // no linked program: nothing to put a breakpoint in
          "ToggleBreakpoint"}},
        {"stopped in a session", [this] { StartDebugging("Spinner"); },
         {"Run", "StepInto", "StepOver", "JogInto", "RunToCursor", "Reset", "ShowDebugger", "ExitDebugger"}, {"Stop"}},
        {"running in a session", [this] { StartDebugging("Spinner"); Trigger("Run"); }, {"Stop", "Reset", "ShowDebugger"},
         {"Run", "StepInto", "StepOver", "JogInto"}},
        {"connection only", [this] { Program("Spinner"); }, {"ExitDebugger"}, {"Run", "Reset", "ShowDebugger"}},
    };
    editor->ShowFile(Source("Spinner"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->EndDebug();
        c.enter();
        editor->ActionListUpdate();
        for (const QString& name : c.enabled)
            EXPECT_TRUE(editor->Action(name)->isEnabled()) << name.toStdString();
        for (const QString& name : c.disabled)
            EXPECT_FALSE(editor->Action(name)->isEnabled()) << name.toStdString();
    }
}

TEST_F(DebugTest, SharedKeysGoToTheActionOfTheState)
{
    // F9 is Compile and Run, F8 Stop and Step Over: each key does what the state means,
    // and the menus show it on that action only.
    struct Case {
        const char* name;
        std::function<void()> enter;
        const char* f9;
        const char* f8;   // nullptr: no action
    };
    const Case cases[] = {
        {"idle", [] {}, "CompileFile", nullptr},
        {"stopped", [this] { StartDebugging("Spinner"); }, "Run", "StepOver"},
        {"running", [this] { StartDebugging("Spinner"); Trigger("Run"); }, "CompileFile", "Stop"},
    };
    QStringList triggered;
    for (const char* name : {"CompileFile", "Run", "Stop", "StepOver"})
        QObject::connect(editor->Action(name), &QAction::triggered, [&triggered, name] { triggered << name; });
    editor->ShowFile(Source("Spinner"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, expected] : {std::pair{Qt::Key_F9, c.f9}, std::pair{Qt::Key_F8, c.f8}}) {
            // Each key acts: the state is entered afresh for each.
            editor->EndDebug();
            c.enter();
            editor->ActionListUpdate();
            // The keys go to the editor, not to the Debugger window the session showed.
            editor->activateWindow();
            ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == editor.get(); }));
            View()->setFocus();
            const QKeySequence sequence(key);
            QStringList holders;
            for (const char* name : {"CompileFile", "Run", "Stop", "StepOver"})
                if (editor->Action(name)->shortcut() == sequence)
                    holders << name;
            EXPECT_EQ(holders, expected ? QStringList{expected} : QStringList{}) << sequence.toString().toStdString();
            triggered.clear();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(View(), &press);
            QApplication::sendEvent(View(), &release);
            if (expected) {
                EXPECT_EQ(triggered, QStringList{expected});
            }
        }
    }
}

TEST_F(DebugTest, StepsBreakpointsAndTheDebuggerWindow)
{
    StartDebugging("Debugee");
    EXPECT_EQ(CurrentLine(), std::pair(QString("Debugee.java"), 6));
    EXPECT_TRUE(Current()->LineMarked(6, "CurrentLine"));
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(editor->Action("Run")->isEnabled());
    EXPECT_EQ(editor->Action("Run")->shortcut(), QKeySequence("F9")) << "F9 runs while stopped";
    EXPECT_TRUE(editor->Action("CompileFile")->shortcut().isEmpty());
    EXPECT_EQ(editor->Action("StepOver")->shortcut(), QKeySequence("F8"));

    // Over four lines to the call, into Point.java, and back over the rest of Sum.
    for (int i = 0; i < 4; ++i)
        Step("StepOver");
    EXPECT_EQ(CurrentLine(), std::pair(QString("Debugee.java"), 10));
    Step("StepInto");
    EXPECT_EQ(CurrentLine(), std::pair(QString("Point.java"), 11)) << StatusLines().join("\n").toStdString();
    EXPECT_EQ(QFileInfo(Current()->FullPath()).fileName(), "Point.java");
    Step("StepOver");
    EXPECT_EQ(CurrentLine(), std::pair(QString("Point.java"), 12));

    // A breakpoint in the loop: Run stops there, with the mark on the line.
    editor->ShowFile(Source("Debugee"));
    MoveCaretTo(12);
    Trigger("ToggleBreakpoint");
    EXPECT_TRUE(Current()->LineMarked(12, "BreakPoint"));
    Trigger("Run");
    WaitStopped();
    EXPECT_EQ(CurrentLine(), std::pair(QString("Debugee.java"), 12));

    // The current frame is open with its locals; objects, arrays and strings open.
    const TDebugLine& stack = Window().View().StackRoot();
    ASSERT_FALSE(stack.Children().empty());
    EXPECT_EQ(stack.Children().back()->Text(), "Debugee::main()");
    const TDebugLine* p = Find(stack, "Point p = ");
    const TDebugLine* values = Find(stack, "int[] values = ");
    const TDebugLine* name = Find(stack, "java.lang.String name = \"corvane\" (0x");
    ASSERT_TRUE(p && values && name) << "locals of main";
    EXPECT_TRUE(Find(stack, "int total = 7 0x0007"));
    QTreeWidgetItem* item = Window().ItemOf(*values);
    ASSERT_NE(item, nullptr);
    item->setExpanded(true);
    EXPECT_TRUE(Find(*values, " [1] = -1 0xFFFF")) << "an int element is shown signed";
    Window().ItemOf(*p)->setExpanded(true);
    EXPECT_TRUE(Find(*p, "int x = 3 0x0003"));
    EXPECT_TRUE(Find(*p, "int y = 4 0x0004"));

    // A step keeps the opened lines open.
    Step("StepOver");
    const TDebugLine* reopened = Find(Window().View().StackRoot(), "int[] values = ");
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->Open());

    // Statics and memory.
    const TDebugLine& statics = Window().View().StaticRoot();
    ASSERT_EQ(statics.Children().size(), 1u);
    Window().ItemOf(*statics.Children()[0])->setExpanded(true);
    const TDebugLine* debugee = Find(statics, "Debugee");
    ASSERT_NE(debugee, nullptr);
    Window().ItemOf(*debugee)->setExpanded(true);
    EXPECT_TRUE(Find(statics, "int counter = 7 0x0007"));
    EXPECT_TRUE(Find(statics, "java.lang.String greeting = \"hello\""));
    Window().DebugTabs->setCurrentWidget(Window().MemoryUsage);
    EXPECT_EQ(Window().MemoryUsed->text().toInt() + Window().MemoryFree->text().toInt(),
              Window().MemoryTotal->text().toInt());
    EXPECT_GT(Window().MemoryCode->text().toInt(), 0);

    // A key in the editor clears the breakpoints; the next step asks to rebuild. No:
    // the step runs on the image in the module.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(View(), &press);
    EXPECT_FALSE(Current()->LineMarked(12, "BreakPoint"));
    answers = {QMessageBox::No};
    Step("StepOver");
    EXPECT_EQ(questions, QStringList{"Souce has been modified. Rebuild?"});
    EXPECT_NE(CurrentLine().second, 0) << "the step ran and the line is shown";

    Trigger("ExitDebugger");
    EXPECT_EQ(editor->DebugState(), TDebugState::NoSession);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(editor->Action("CompileFile")->shortcut(), QKeySequence("F9"));
}

TEST_F(DebugTest, AnUncaughtExceptionEndsTheSessionWithItsLine)
{
    StartDebugging("Thrower");
    Trigger("Run");
    ASSERT_TRUE(Until([&] { return editor->DebugState() == TDebugState::NoSession; }));
    const QStringList lines = StatusLines();
    EXPECT_FALSE(lines.filter("Unhandled exception in JVM: java.lang.ArrayIndexOutOfBoundsException").isEmpty())
        << lines.join("\n").toStdString();
    EXPECT_FALSE(lines.filter(QRegularExpression("Exception thrown in file '.*Thrower.java' at line 4")).isEmpty());
}

TEST_F(DebugTest, TheProgramsEndEndsTheSessionAndKeepsItsText)
{
    StartDebugging("Debugee");
    Trigger("Run");
    ASSERT_TRUE(Until([&] { return editor->DebugState() == TDebugState::Programmed; }))
        << StatusLines().join("\n").toStdString();
    EXPECT_TRUE(StatusLines().contains("[Info] The program has ended.")) << StatusLines().join("\n").toStdString();
    EXPECT_EQ(CurrentLine().second, 0) << "no current line";
    EXPECT_FALSE(editor->windowTitle().contains("[Running]")) << editor->windowTitle().toStdString();
    EXPECT_TRUE(Until([&] { return Terminal().contains("hello 13"); })) << Terminal().toStdString();
    EXPECT_FALSE(editor->Action("Run")->isEnabled());
    EXPECT_TRUE(editor->Action("ExitDebugger")->isEnabled());

    // Stepping off main's last line ends it the same way.
    Trigger("ExitDebugger");
    StartDebugging("Debugee");
    for (int i = 0; i < 40 && editor->DebugState() == TDebugState::Stopped; ++i) {
        Trigger("StepOver");
        ASSERT_TRUE(Until([&] { return editor->DebugState() != TDebugState::Running; }));
        QApplication::processEvents();
    }
    EXPECT_EQ(editor->DebugState(), TDebugState::Programmed) << StatusLines().join("\n").toStdString();
    EXPECT_TRUE(StatusLines().contains("[Info] The program has ended."));
    EXPECT_TRUE(StatusLines().filter(QRegularExpression(R"(^\[ ?Error)")).isEmpty())
        << StatusLines().join("\n").toStdString();
}

TEST_F(DebugTest, AnEndlessLineStopsAfterFiveHundredSteps)
{
    StartDebugging("Spinner");
    Step("StepOver");   // to the loop
    Step("StepInto");
    EXPECT_TRUE(StatusLines().contains("[ Error IDE-0026] Aborting a possible endless loop.")) << StatusLines().join("\n").toStdString();
    EXPECT_EQ(editor->DebugState(), TDebugState::Stopped);
}

} // namespace
