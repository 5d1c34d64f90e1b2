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
    // The real program, as a script starts it: headless, with this window's options, an
    // instance of its own (unless the test has one listen there), in the run folder.
    void StartScript(QProcess& program, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", temp.path() + "/settings");
        environment.insert("TMPDIR", temp.path());
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(temp.path() + "/run");
        program.start(CORVANE_PROGRAM, arguments);
    }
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

// A script waits for the test mode to end: a failed start ends it too, with its error.
TEST_F(TestModeTest, AFailedStartEndsTheApplication)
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
        EXPECT_TRUE(ended);
        EXPECT_TRUE(mode.StartFailed());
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
        QString classPath;
    };
    // Hello's class path lacks the class library: the data folder's joins it.
    for (const Case& c : {Case{"Hello", "", temp.path() + "/src"},
                          Case{"Oops", "Exception: java.lang.ArrayIndexOutOfBoundsException\n", ClassPath()}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(OutputPath());
        QProcess program;
        StartScript(program, {"-t", c.name, "-classpath", c.classPath});
        ASSERT_TRUE(program.waitForFinished(60000)) << "the IDE did not end by itself";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(ReadFile(OutputPath()), c.output);
    }
}

TEST_F(TestModeTest, AScriptWhoseStartFailsEndsWithTwoAndTheError)
{
    Compile("Hello", ReadFile(QString(EXAMPLES_DIR) + "/Hello/Hello.java"));
    struct Case {
        const char* name;
        const char* mainClass;
        const char* port;
        QString error;
        bool outputCreated;
    };
    const Case cases[] = {
        {"no such main class", "Nowhere", "sim", "[ Error JVM-0017] Unable to load class file: `Nowhere'", false},
        {"no module", "Hello", "/nonexistent/ttyNothing", "[ Error IDE-00", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options.DebugPort = c.port;
        SaveOptions();
        QFile::remove(OutputPath());
        QProcess program;
        StartScript(program, {"-t", c.mainClass, "-classpath", ClassPath()});
        ASSERT_TRUE(program.waitForFinished(60000)) << "the IDE did not end by itself";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_TRUE(err.contains(c.error)) << err.toStdString();
        EXPECT_EQ(QFile::exists(OutputPath()), c.outputCreated);
        if (c.outputCreated) {
            EXPECT_EQ(ReadFile(OutputPath()), "");
        }
    }
}

TEST_F(TestModeTest, AScriptIsNotHandedToARunningIde)
{
    Compile("Hello", ReadFile(QString(EXAMPLES_DIR) + "/Hello/Hello.java"));
    Options.DebugPort = "sim";
    SaveOptions();
    // An IDE the user has open: it listens where the script's IDE would look.
    TRunningIde running(temp.path());
    ASSERT_TRUE(running.listening);

    QFile::remove(OutputPath());
    QProcess program;
    StartScript(program, {"-t", "Hello", "-classpath", ClassPath()});
    // The running IDE answers on this thread.
    ASSERT_TRUE(Until([&] { return program.state() == QProcess::NotRunning; })) << "the IDE did not end by itself";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(running.handedOver.isEmpty()) << running.handedOver.join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(OutputPath())) << "the script's own IDE ran the program";
    EXPECT_EQ(ReadFile(OutputPath()), "");
}

} // namespace
