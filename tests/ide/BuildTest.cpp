// The build pipeline in the window, against the simulated module: Program shows the
// program's text in the terminal, typed lines reach it, Cancel stops a paced download,
// and the failures leave the window idle with the report in the status list.
#include "BuildFixture.h"

#include "LinkThread.h"
#include "LoopbackPorts.h"
#include "ModuleProtocol.h"
#include "BoardSetup.h"
#include "BoardView.h"
#include "SimLine.h"
#include "SimulatedModule.h"
#include "TDocumentSet.h"
#include "TProjectOptions.h"
#include "TMessageForm.h"
#include "TModuleSession.h"
#include "TProgressForm.h"
#include "TSXComm.h"

#include <QKeyEvent>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include <filesystem>

using namespace std::chrono_literals;

namespace {

using BuildTest = BuildFixture;

// Program on the Hello example, end to end: the build runs on a worker, so the test waits for the
// program's last line of output, then checks that the old terminal text was cleared, that the
// window is idle with the connection kept but no debug session, and that the status list holds the
// memory report and the line naming the found module.
TEST_F(BuildTest, ProgramShowsTheProgramsTextAndReportsMemoryAndPort)
{
    ShowExample("Hello");
    // Text put in the terminal before the build; the startsWith check below expects Program to
    // clear it.
    forms.MessageForm->AppendText("old text");
    Trigger("Program");
    // Checked right after Trigger: Program hands the build to a worker and returns while it is
    // still running, with the progress window up.
    EXPECT_TRUE(Building());
    EXPECT_TRUE(forms.ProgressForm->isVisible());
    // Until pumps the event loop for up to 30 s; on failure the streamed terminal text shows how
    // far the program got.
    ASSERT_TRUE(Until([&] { return Terminal().contains("1 + 2 + ... + 10 = 55"); })) << Terminal().toStdString();
    EXPECT_TRUE(Terminal().startsWith("Hello from the Corvane Brelk!")) << "the terminal was cleared first";
    EXPECT_FALSE(Building());
    EXPECT_FALSE(forms.ProgressForm->isVisible());
    EXPECT_TRUE(forms.MessageForm->isVisible());
    EXPECT_TRUE(editor->ConnectionExists()) << "the connection stays for the program's text";
    EXPECT_FALSE(editor->Controller().DebugSessionActive());
    const QStringList lines = StatusLines();
    // Exactly one memory line is expected: a decimal byte count, then a percentage made of digits
    // and dots, measured against 32768 bytes.
    EXPECT_TRUE(lines.filter(QRegularExpression("^Hello.vok: \\d+ bytes, [0-9.]+% of the module's 32768 bytes$")).size() == 1)
        << lines.join("\n").toStdString();
    // The class table header is accepted verbatim or with any run of spaces between its three
    // columns.
    EXPECT_TRUE(lines.contains("  class     code  strings") || !lines.filter(QRegularExpression("^  class +code +strings$")).isEmpty());
    EXPECT_TRUE(lines.filter(QRegularExpression("^  Hello +\\d+ +\\d+$")).size() == 1);
    // "sim" is the only port SetUp leaves in ValidPorts, so the search can only find the module
    // there.
    EXPECT_TRUE(lines.contains("Corvane found on the simulated module (sim)"));

    // Exit Debugger ends the connection and hides the terminal; its text stays.
    Trigger("ExitDebugger");
    // Checked without Until: Exit Debugger ends the connection before Trigger returns.
    EXPECT_FALSE(editor->ConnectionExists());
    EXPECT_FALSE(forms.MessageForm->isVisible());
    EXPECT_TRUE(Terminal().contains("= 55"));
}

// Echo reads a line from the terminal and answers it: "abc" gives 3 characters, the code of 'a'
// (97) and "cba" backwards; a lone carriage return is the empty line that makes it say Bye.
TEST_F(BuildTest, EchoAnswersTypedLines)
{
    ShowExample("Echo");
    Trigger("Program");
    ASSERT_TRUE(Until([&] { return Terminal().contains("an empty line stops"); })) << Terminal().toStdString();
    // Each character goes to the terminal as its own key press; the carriage return ends the line
    // as Enter would.
    for (char c : std::string("abc\r"))
        forms.MessageForm->SendTextKeyPress(c);
    ASSERT_TRUE(Until([&] { return Terminal().contains("3 characters, first one code 97"); })) << Terminal().toStdString();
    EXPECT_TRUE(Terminal().contains("Backwards: cba"));
    forms.MessageForm->SendTextKeyPress('\r');
    ASSERT_TRUE(Until([&] { return Terminal().contains("Bye."); })) << Terminal().toStdString();
}

// Cancel, Esc and closing the progress window each stop the download.
TEST_F(BuildTest, CancelDuringAPacedDownloadLeavesNoConnection)
{
    // A label for SCOPED_TRACE and the way the progress window is told to stop.
    struct Case {
        const char* name;
        std::function<void(TProgressForm&)> cancel;
    };
    const Case cases[] = {
        {"Cancel", [](TProgressForm& form) { form.Cancel->click(); }},
        {"Esc",
         [](TProgressForm& form) {
             // Esc is sent straight to the progress form, not to the focused widget.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&form, &press);
         }},
        {"closing the window", [](TProgressForm& form) { form.close(); }},
    };
    // Served at the protocol's line speed, the download is slow enough to be stopped mid-way; its
    // name replaces the DebugPort that SetUp cleared.
    SimulatedModuleOptions paced;
    paced.baud = ModuleProtocol::kLineSpeed;
    ServedModule module(MakeSimulatedModule(paced));
    Options.DebugPort = module.Name();
    ShowExample("Shapes");
    // All three cases share one window and one module, so each must leave no connection and no
    // linker behind for the next Program to start afresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so the status check sees only this round's report.
        editor->ClearStatus();
        Trigger("Program");
        ASSERT_TRUE(Until([&] { return forms.ProgressForm->ProgressText->text() == "Downloading Program"; }));
        // Waiting for the download stage and a first counted block makes the stop hit a download
        // in progress.
        ASSERT_TRUE(Until([&] { return forms.ProgressForm->ProgressBar->value() > 0; }));
        // With 16-byte blocks, a maximum above 20 means more than 320 bytes to send: 21 blocks are
        // 336 bytes.
        EXPECT_GT(forms.ProgressForm->ProgressBar->maximum(), 20) << "the bar counts 16-byte blocks";
        c.cancel(*forms.ProgressForm);
        ASSERT_TRUE(Until([&] { return !Building(); }));
        EXPECT_TRUE(StatusLines().contains("[ Error IDE-0045] Action terminated by user.")) << StatusLines().join("\n").toStdString();
        EXPECT_FALSE(editor->ConnectionExists());
        EXPECT_EQ(editor->Controller().Session().Linker(), nullptr);
        EXPECT_FALSE(forms.ProgressForm->isVisible());
        // Even after the stop, the session must still report its receive side attached.
        EXPECT_TRUE(editor->Controller().Session().ReceiveAttached());
    }
}

// Once a build used the alternative native table, every later build of the window does.
TEST_F(BuildTest, TheAlternativeNativeTableStaysOnceChosen)
{
    EXPECT_FALSE(editor->Controller().BuildOptions().link.debugLMNative);
    Options.debugLMNative = true;
    EXPECT_TRUE(editor->Controller().BuildOptions().link.debugLMNative);
    // Clearing the option again must not switch the flag back: once BuildOptions has returned
    // true, later builds keep it.
    Options.debugLMNative = false;
    EXPECT_TRUE(editor->Controller().BuildOptions().link.debugLMNative);
}

TEST_F(BuildTest, FailuresLeaveTheWindowIdleWithTheReport)
{
    struct Case {
        const char* name;
        QByteArray source;
        std::vector<std::string> knownPorts;
        QString line;
        bool workerStarted;
    };
    // With no port to search the compile passes and a worker starts, failing only in the search; a
    // compile error fails before any worker, so Building is false right after Trigger.
    const Case cases[] = {
        {"no port to search", "public class Quiet { public static void main() {} }\n", {},
         "[ Error IDE-0054] Unable to find a Corvane on any port.", true},
        {"a compile error", "public class Broken { public static void main() { int x = ; } }\n", {"sim"},
         "[Java Error] Broken.java(1): Error: Syntax error on token \"=\", Expression expected after this token", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced per case; an empty list leaves nothing to search.
        Options.ValidPorts = c.knownPorts;
        // The third space-separated word of the source is the class name, "Quiet" for "public
        // class Quiet {", so each file is named after its class.
        const QString name = QString(c.source).section(' ', 2, 2);
        editor->ShowFile(WriteFile(name + ".java", c.source));
        Trigger("Program");
        EXPECT_EQ(Building(), c.workerStarted);
        ASSERT_TRUE(Until([&] { return !Building(); }));
        EXPECT_TRUE(StatusLines().contains(c.line)) << StatusLines().join("\n").toStdString();
        EXPECT_FALSE(editor->ConnectionExists());
        EXPECT_EQ(editor->Controller().Session().Linker(), nullptr);
        EXPECT_FALSE(forms.ProgressForm->isVisible());
        // Program enabled again shows the window can start another build after the failure.
        EXPECT_TRUE(editor->Action("Program")->isEnabled());
    }
}

// The active project's board file is what the simulated module has outside when the
// program starts; a broken one stops the build before anything is sent.
TEST_F(BuildTest, TheProjectsBoardFileDrivesTheSimulatedModule)
{
    // The program reads bytes on CPU.pin1 at 2400 baud and echoes each with CPU.message until a
    // '.' arrives, then prints " and done".
    const QString path = WriteFile("FromBoard.java",
        "import brelk.core.CPU;\n"
        "import brelk.core.Uart;\n"
        "public class FromBoard {\n"
        "    public static void main() {\n"
        "        Uart in = new Uart(Uart.dirReceive, CPU.pin1, Uart.speed2400);\n"
        "        char[] c = new char[1];\n"
        "        while (true) {\n"
        "            c[0] = (char) in.receiveByte();\n"
        "            if (c[0] == '.') break;\n"
        "            CPU.message(c, 1);\n"
        "        }\n"
        "        System.out.println(\" and done\");\n"
        "    }\n"
        "}\n");
    // The board file puts "from the project." on the line; the period ends the loop unechoed, so
    // the terminal should read "from the project and done".
    WriteFile("bench.board", "at 5 uart 1 \"from the project.\"\n");
    editor->ShowFile(path);
    // The project carrying the board file is attached to the shown source and made the active
    // project, which Program reads its board from.
    std::unique_ptr<TProjectOptions> project = NewProjectOptions();
    project->BoardFile = "bench.board";
    Current()->SetProject(std::move(project));
    editor->Documents().SetActiveProjectSource(Current());

    Trigger("Program");
    ASSERT_TRUE(Until([&] { return Terminal().contains("from the project and done"); }))
        << Terminal().toStdString() << StatusLines().join("\n").toStdString();
    // After the run the shared board's setup names the file it was built from.
    ASSERT_NE(SharedSimulatedBoard()->Setup(), nullptr);
    EXPECT_TRUE(SharedSimulatedBoard()->Setup()->name.ends_with("/bench.board")) << SharedSimulatedBoard()->Setup()->name;
    // The first connection is ended so the second Program starts without it.
    Trigger("ExitDebugger");

    // A board file that does not exist stops the build with an IDE-0002 report and no connection.
    Current()->Project()->BoardFile = "missing.board";
    Trigger("Program");
    ASSERT_TRUE(Until([&] { return !Building(); }));
    EXPECT_FALSE(StatusLines().filter("IDE-0002").isEmpty()) << StatusLines().join("\n").toStdString();
    EXPECT_FALSE(editor->ConnectionExists());
    // Cleared so the setup does not stay on the shared board after this test.
    SharedSimulatedBoard()->SetSetup(nullptr);
}

// Echo is left running and waiting for input; a second Program whose compile fails must start no
// worker and keep the running program's connection.
TEST_F(BuildTest, ACompileErrorLeavesTheRunningProgramAlone)
{
    ShowExample("Echo");
    Trigger("Program");
    ASSERT_TRUE(Until([&] { return Terminal().contains("an empty line stops"); }));
    TSXComm* running = editor->Controller().JVM();
    ASSERT_NE(running, nullptr);
    // Type edits the shown source, so the next Program compiles the unbalanced text.
    Type("}");   // unbalanced: the compile fails
    Trigger("Program");
    EXPECT_FALSE(Building());
    // Same pointer: the failed build did not replace the connection to the running program.
    EXPECT_EQ(editor->Controller().JVM(), running);
    EXPECT_FALSE(StatusLines().filter("[Java Error]").isEmpty());
}

// Link alone runs without a worker and without a connection: the linker is kept and the memory
// report is shown, but no module is searched for.
TEST_F(BuildTest, LinkShowsTheMemoryReportWithoutAConnection)
{
    ShowExample("Hello");
    Trigger("Link");
    EXPECT_FALSE(Building());
    EXPECT_FALSE(editor->ConnectionExists());
    ASSERT_NE(editor->Controller().Session().Linker(), nullptr);
    EXPECT_EQ(StatusLines().filter(QRegularExpression("^Hello.vok: \\d+ bytes")).size(), 1) << StatusLines().join("\n").toStdString();
    EXPECT_TRUE(StatusLines().filter("Corvane found").isEmpty());

    // A class without a main method: the linker's error, no linker kept.
    editor->ShowFile(WriteFile("NoMain.java", "public class NoMain { static int f() { return 1; } }\n"));
    Trigger("Link");
    EXPECT_EQ(editor->Controller().Session().Linker(), nullptr);
    EXPECT_TRUE(StatusLines().contains("[ Error LNK-0002] No suitable 'main' method found.")) << StatusLines().join("\n").toStdString();
}

} // namespace
