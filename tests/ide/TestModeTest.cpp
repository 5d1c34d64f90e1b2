// The test mode: link, download, run, and the end of the application with QIDE.out, in
// the window and as the real program started by a script.
#include "BuildFixture.h"

#include "TModuleSession.h"
#include "TestMode.h"

#include "TSingleInstance.h"

#include <QProcess>

namespace {

class TestModeTest : public BuildFixture {
protected:
    void SetUp() override
    {
        BuildFixture::SetUp();
        QDir(temp.path()).mkpath("run");
        previousFolder = QDir::currentPath();
        QDir::setCurrent(temp.path() + "/run");
    }
    void TearDown() override
    {
        Options.testMode = false;
        QDir::setCurrent(previousFolder);
        BuildFixture::TearDown();
    }
    // Compiles a source of the source folder in the window, as the class files to link.
    void Compile(const QString& name, const QByteArray& text)
    {
        editor->ShowFile(WriteFile(name + ".java", text));
        Trigger("CompileFile");
        ASSERT_TRUE(QFile::exists(temp.path() + "/src/" + name + ".class")) << StatusLines().join("\n").toStdString();
    }
    QString ClassPath() const { return temp.path() + "/src;" + temp.path() + "/data/lib"; }
    QString OutputPath() const { return temp.path() + "/run/QIDE.out"; }
    QString previousFolder;
};

TEST_F(TestModeTest, TheProgramsEndEndsTheApplication)
{
    struct Case {
        const char* name;
        QByteArray source;
        QByteArray output;
    };
    const Case cases[] = {
        {"Ends", "public class Ends { public static void main() { System.out.println(\"done\"); } }\n", ""},
        {"Throws",
         "public class Throws { public static void main() { throw new MyError(); } }\n"
         "class MyError extends RuntimeException {}\n",
         "Exception: MyError\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compile(c.name, c.source);
        bool ended = false;
        {
            TTestMode mode(*editor, [&ended] { ended = true; });
            mode.RunTestMode(c.name, ClassPath());
            EXPECT_TRUE(mode.OutputOpen());
            editor->AppIdle();   // the first idle moment: Run
            ASSERT_TRUE(Until([&] { return ended; })) << StatusLines().join("\n").toStdString();
            EXPECT_FALSE(mode.OutputOpen());
        }
        EXPECT_EQ(ReadFile(OutputPath()), c.output);
        editor->EndDebug();
    }
}

TEST_F(TestModeTest, AFailedStartLeavesTheIdeOpen)
{
    Compile("Ends", "public class Ends { public static void main() {} }\n");
    struct Case {
        const char* name;
        QString testClass;
        std::vector<std::string> knownPorts;
        QString line;
        bool outputCreated;
    };
    const Case cases[] = {
        {"unknown class", "Nowhere", {"sim"}, "[ Error JVM-0017] Unable to load class file: `Nowhere'", false},
        {"no module", "Ends", {}, "[ Error IDE-0054] Unable to find a Corvane on any port.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("../run/QIDE.out", "Exception: left by an earlier run\n");
        ASSERT_TRUE(QFile::exists(OutputPath()));
        Options.ValidPorts = c.knownPorts;
        editor->ClearStatus();
        bool ended = false;
        TTestMode mode(*editor, [&ended] { ended = true; });
        mode.RunTestMode(c.testClass, ClassPath());
        editor->AppIdle();
        QApplication::processEvents();
        EXPECT_FALSE(ended);
        EXPECT_TRUE(Options.testMode);
        EXPECT_FALSE(editor->ConnectionExists());
        EXPECT_FALSE(mode.OutputOpen());
        EXPECT_FALSE(StatusLines().filter(c.line).isEmpty()) << StatusLines().join("\n").toStdString();
        EXPECT_EQ(QFile::exists(OutputPath()), c.outputCreated);
        if (c.outputCreated) {
            EXPECT_EQ(ReadFile(OutputPath()), "");
        }
    }
}

TEST_F(TestModeTest, AScriptRunsTheProgramHeadless)
{
    Compile("Hello", ReadFile(QString(EXAMPLES_DIR) + "/Hello/Hello.java"));
    Compile("Oops", "public class Oops { public static void main() { int[] a = new int[2]; a[5] = 1; } }\n");
    // The program reads the options this window writes: only the simulated module.
    Options.DebugPort = "sim";
    SaveOptions();
    struct Case {
        const char* name;
        QByteArray output;
    };
    for (const Case& c : {Case{"Hello", ""}, Case{"Oops", "Exception: java.lang.ArrayIndexOutOfBoundsException\n"}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(OutputPath());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", temp.path() + "/settings");
        environment.insert("TMPDIR", temp.path());   // an instance of its own
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(temp.path() + "/run");
        program.start(CORVANE_PROGRAM, {"-t", c.name, "-classpath", ClassPath()});
        ASSERT_TRUE(program.waitForFinished(60000)) << "the IDE did not end by itself";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(ReadFile(OutputPath()), c.output);
    }
}

TEST_F(TestModeTest, AScriptIsNotHandedToARunningIde)
{
    Compile("Hello", ReadFile(QString(EXAMPLES_DIR) + "/Hello/Hello.java"));
    Options.DebugPort = "sim";
    SaveOptions();
    // An IDE the user has open: it listens where the script's IDE would look.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    TSingleInstance running;
    const bool listening = running.Listen();
    qputenv("TMPDIR", oldTemp);
    ASSERT_TRUE(listening);
    QStringList handedOver;
    QObject::connect(&running, &TSingleInstance::ArgumentsReceived,
                     [&](const QStringList& arguments, const QString&) { handedOver << arguments; });

    QFile::remove(OutputPath());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", temp.path() + "/settings");
    environment.insert("TMPDIR", temp.path());
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(temp.path() + "/run");
    program.start(CORVANE_PROGRAM, {"-t", "Hello", "-classpath", ClassPath()});
    // The running IDE answers on this thread.
    ASSERT_TRUE(Until([&] { return program.state() == QProcess::NotRunning; })) << "the IDE did not end by itself";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(handedOver.isEmpty()) << handedOver.join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(OutputPath())) << "the script's own IDE ran the program";
    EXPECT_EQ(ReadFile(OutputPath()), "");
}

} // namespace
