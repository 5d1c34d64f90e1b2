// The command line, the hand-off between two starts, and the version text.
#include "CommandLine.h"
#include "FramePlacement.h"
#include "EError.h"
#include "IdeFixture.h"
#include "TSingleInstance.h"
#include "VersionText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QToolBar>

#include <thread>

namespace {

// One row gives the arguments and what ReadCommandLine should leave: the state, the paths handed
// to the opener, and at most one status line.
struct CommandLineCase {
    const char* name;
    QStringList arguments;    // after the program
    bool debugSwitch;
    bool testMode;
    QString testClass;
    QString testClassPath;
    QStringList opened;
    QString error;            // the status line, or empty
};

class CommandLineTest : public IdeFixture {};

} // namespace

TEST_F(CommandLineTest, Table)
{
    // The "-D B.java" row opens only "-D": the opener's error ends the reading, so "B.java" is
    // never reached. The two "-t"/"-classpath" rows show that each switch takes the next argument
    // in either order. A trailing "-t" still asks for test mode, with an empty class, while a
    // trailing "-classpath" does not.
    const CommandLineCase cases[] = {
        {"nothing", {}, false, false, "", "", {}, ""},
        {"debug switch", {"-d"}, true, false, "", "", {}, ""},
        {"test class", {"-t", "Main"}, false, true, "Main", "", {}, ""},
        {"class path first", {"-classpath", "lib", "-t", "Main"}, false, true, "Main", "lib", {}, ""},
        {"class path last", {"-t", "Main", "-classpath", "lib"}, false, true, "Main", "lib", {}, ""},
        {"-t at the end", {"A.java", "-t"}, false, true, "", "", {"A.java"},
         "[ Error IDE-0037] Test file name expected."},
        {"-classpath at the end", {"-classpath"}, false, false, "", "", {},
         "[ Error IDE-0038] Class path expected."},
        {"unknown options are files", {"-D", "B.java"}, false, false, "", "", {"-D"},
         "[ Error IDE-0002] Unable to open file `-D'."},
        {"options match exactly", {"-T", "-x"}, false, false, "", "", {"-T"},
         "[ Error IDE-0002] Unable to open file `-T'."},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one window, so the status list is emptied first or an earlier row's error
        // would show up in this row's comparison.
        editor->ClearStatus();
        TStartupState state;
        QStringList opened;
        // The opener records every path and throws the file error for names that start with a
        // dash, so those names end up in the status line as the table expects.
        ReadCommandLine(QStringList{"corvane"} + c.arguments, state, [&](const QString& path) {
            opened << path;
            if (path.startsWith('-'))
                throw EError(IDE, 2, path.toStdString());
        });
        EXPECT_EQ(state.debugSwitch, c.debugSwitch);
        EXPECT_EQ(state.testModeRequested, c.testMode);
        EXPECT_EQ(state.testClass, c.testClass);
        EXPECT_EQ(state.testClassPath, c.testClassPath);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(StatusLines(), c.error.isEmpty() ? QStringList() : QStringList{c.error});
    }
}

TEST_F(CommandLineTest, AFileGivenTwiceOpensOneTab)
{
    // The first start names the file relative to its folder, a second start absolutely.
    const QString path = WriteFile("A.java", "class A {}\n");
    // The current folder moves to the temporary folder only while ReadCommandLine runs, so
    // "src/A.java" resolves there. It is restored before ReceiveArguments, so the bare "A.java"
    // can only resolve against the folder the sender passes.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(temp.path());
    TStartupState state;
    ReadCommandLine({"corvane", "src/A.java", "./src/A.java"}, state,
                    [this](const QString& p) { editor->ShowFile(p); });
    QDir::setCurrent(previous);
    editor->ReceiveArguments({"corvane", path, "A.java"}, temp.path() + "/src");
    EXPECT_EQ(TabCaptions(), QStringList{"A.java"});
    EXPECT_EQ(Current()->FullPath(), path);
    // Four spellings of one file give one tab, and the recent list holds the absolute path.
    EXPECT_EQ(Options.RecentFiles[0], path.toStdString());
}

TEST(SingleInstance, ASecondStartHandsOverItsArguments)
{
    // The process id in the name keeps test runs that happen at the same time off each other's
    // socket.
    const QString name = "corvane-test-" + QString::number(QCoreApplication::applicationPid());
    TSingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    QStringList received;
    QString folder;
    QObject::connect(&first, &TSingleInstance::ArgumentsReceived,
                     [&](const QStringList& arguments, const QString& from) {
                         received = arguments;
                         folder = from;
                     });
    // The second start blocks on its socket, as a separate process would.
    const QStringList sent{"/usr/bin/corvane", "/a b/One.java", "Two words.java"};
    bool handedOff = false;
    // The listener is served by this thread's event loop, so join must wait until the loop below
    // has run. Joining first would leave HandOff waiting for an answer that never comes.
    std::thread second([&] {
        TSingleInstance other(name);
        handedOff = other.HandOff(sent, "/work/here");
    });
    QElapsedTimer clock;
    clock.start();
    // Events are pumped in 20 ms slices until the arguments arrive, for at most 5 seconds.
    while (received.isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    EXPECT_TRUE(handedOff);
    EXPECT_EQ(received, sent);
    EXPECT_EQ(folder, "/work/here");

    // A name nobody listens on: the start goes on as the first instance.
    TSingleInstance alone(name + "-none");
    EXPECT_FALSE(alone.HandOff(sent, "/"));
}

TEST_F(CommandLineTest, HandedOverFilesOpenRelativeToTheSender)
{
    WriteFile("One file.java", "class One {}\n");
    WriteFile("Two.java", "class Two {}\n");
    // The empty argument and the missing "Three.java" add no tab. The program name is not opened
    // either.
    editor->ReceiveArguments({"corvane", "One file.java", "Two.java", "", "Three.java"},
                             temp.path() + "/src");
    EXPECT_EQ(TabCaptions(), (QStringList{"One file.java", "Two.java"}));
}

TEST(VersionText, Format)
{
    // The text is the version, " build ", then the number. An empty or null version gives empty
    // text whatever the build is.
    EXPECT_EQ(FormatVersionText("1.2.3", 4), "1.2.3 build 4");
    EXPECT_EQ(FormatVersionText("", 4), "");
    EXPECT_EQ(FormatVersionText(nullptr, 0), "");
    EXPECT_FALSE(VersionText().empty());
}

TEST(FramePlacement, TheStoredRectangleIsTheFrame)
{
    struct Case {
        const char* name;
        QRect frame;
        QMargins margins;
        QRect available;
        QRect client;
    };
    const QRect screen(0, 0, 1920, 1080);
    // The margins come off the frame. For {1, 1, 800, 600} with {4, 30, 4, 4}, the client is x
    // 1+4=5, y 1+30=31, width 800-8=792 and height 600-34=566. A frame above the available area is
    // pushed down until its top is at the area's top (27+30=57 under the panel). Sideways, 100
    // pixels stay on the area: 1920-100=1820 on the right, and -700+800=100 on the left. With no
    // screen known, the frame is used unchanged.
    const Case cases[] = {
        {"no frame", {1, 1, 800, 600}, {}, screen, {1, 1, 800, 600}},
        {"title bar and borders", {1, 1, 800, 600}, {4, 30, 4, 4}, screen, {5, 31, 792, 566}},
        {"above the screen", {10, -500, 800, 600}, {4, 30, 4, 4}, screen, {14, 30, 792, 566}},
        {"under a top panel", {1, 1, 800, 600}, {4, 30, 4, 4}, {0, 27, 1920, 1053}, {5, 57, 792, 566}},
        {"below the screen", {10, 5000, 800, 600}, {0, 30, 0, 0}, screen, {10, 1080, 800, 570}},
        {"far right", {5000, 10, 800, 600}, {}, screen, {1820, 10, 800, 600}},
        {"far left", {-5000, 10, 800, 600}, {}, screen, {-700, 10, 800, 600}},
        {"no screen known", {-5000, -5000, 800, 600}, {}, QRect(), {-5000, -5000, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClientRectForFrame(c.frame, c.margins, c.available), c.client);
    }
}

TEST(FramePlacement, AWindowWiderThanAskedStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setMinimumSize(300, 200);
    struct Case {
        const char* name;
        QRect frame;
        QRect placed;
    } const cases[] = {
        {"at the right edge", {screen.right() - 149, 10, 150, 100}, {screen.right() - 299, 10, 300, 200}},
        {"at the bottom", {20, screen.bottom() - 99, 150, 100}, {20, screen.bottom() - 199, 300, 200}},
        {"room to grow", {20, 10, 150, 100}, {20, 10, 300, 200}},
        {"big enough", {20, 10, 400, 300}, {20, 10, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceFrame(window, c.frame);
        EXPECT_EQ(window.geometry(), c.placed);
    }
}

TEST_F(CommandLineTest, SaveDesktopStoresThePlacementItWasGiven)
{
    const std::pair<const char*, int> values[] = {
        {"MainLeft", 40}, {"MainTop", 30}, {"MainWidth", 600}, {"MainHeight", 420}};
    // Each named value goes through PlaceWindow. SaveDesktop must then store exactly those values,
    // and the frame, not the client area, must have that size.
    for (const auto& [name, value] : values)
        editor->PlaceWindow(name, value);
    QApplication::processEvents();
    Trigger("SaveDesktop");
    for (const auto& [name, value] : values)
        EXPECT_EQ(ReadOptionInteger(name), value) << name;
    EXPECT_EQ(editor->frameGeometry(), QRect(40, 30, 600, 420));
}

TEST_F(CommandLineTest, TheToolBarDropsItsCaptionsWhenTheyDoNotFit)
{
    editor->show();
    // The widths go wide, narrow, then wide again, so the captions must both drop and come back.
    for (const auto& [width, style] : {std::pair{1600, Qt::ToolButtonTextUnderIcon}, std::pair{500, Qt::ToolButtonIconOnly},
                                       std::pair{1600, Qt::ToolButtonTextUnderIcon}}) {
        editor->resize(width, 500);
        QApplication::processEvents();
        EXPECT_EQ(editor->ToolBar()->toolButtonStyle(), style) << width;
        EXPECT_LE(editor->ToolBar()->sizeHint().width(), width) << "every button in view";
    }
}

TEST_F(CommandLineTest, TypingAfterStartGoesIntoTheFile)
{
    // The editor view must get the focus at start, and again after ShowFile even when another
    // widget held it.
    EXPECT_EQ(editor->focusWidget(), View());
    editor->StatusList()->setFocus();
    editor->ShowFile(WriteFile("A.java", "a\n"));
    EXPECT_EQ(editor->focusWidget(), View());
}

TEST(Usage, HelpPrintsTheUsageAndOpensNothing)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");   // answered before any window could be needed
    // xcb with no DISPLAY cannot open a window, so a normal exit with code 0 shows that --help was
    // answered first. The "Some.java" before it is not opened.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    program.start(CORVANE_PROGRAM, {"Some.java", "--help"});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardOutput()), UsageText());
    EXPECT_TRUE(UsageText().startsWith("Usage: corvane"));
    // AsksForUsage takes the first element as the program's name.
    EXPECT_FALSE(AsksForUsage({"--help"}));   // the program's own name is not an argument
}

TEST(Usage, DialogTitlesCarryNoApplicationName)
{
    ConfigureApplication();
    // Qt appends a display name, when one is set, to every window title.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}
