// The command line, the hand-off between two starts, and the version text.
#include "CommandLine.h"
#include "EError.h"
#include "IdeFixture.h"
#include "TSingleInstance.h"
#include "VersionText.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <thread>

namespace {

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
        editor->ClearStatus();
        TStartupState state;
        QStringList opened;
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
    const QString path = WriteFile("A.java", "class A {}\n");
    TStartupState state;
    QString otherCase = path;
    otherCase.replace("A.java", "a.JAVA");
    ReadCommandLine({"corvane", path, otherCase}, state,
                    [this](const QString& p) { editor->ShowFile(p); });
    EXPECT_EQ(TabCaptions(), QStringList{"A.java"});
}

TEST(SingleInstance, ASecondStartHandsOverItsArguments)
{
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
    std::thread second([&] {
        TSingleInstance other(name);
        handedOff = other.HandOff(sent, "/work/here");
    });
    QElapsedTimer clock;
    clock.start();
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
    editor->ReceiveArguments({"corvane", "One file.java", "Two.java", "", "Three.java"},
                             temp.path() + "/src");
    EXPECT_EQ(TabCaptions(), (QStringList{"One file.java", "Two.java"}));
}

TEST(VersionText, Format)
{
    EXPECT_EQ(FormatVersionText("1.2.3", 4), "1.2.3 build 4");
    EXPECT_EQ(FormatVersionText("", 4), "");
    EXPECT_EQ(FormatVersionText(nullptr, 0), "");
    EXPECT_FALSE(VersionText().empty());
}
