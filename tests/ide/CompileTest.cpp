// The Compile action in the window: diagnostics in the status list with their ranges,
// the jump on double-click, the success text, a compiler that never ends.
#include "IdeFixture.h"

#include <QFileInfo>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

// Builds against the class library set up by UseClassLibrary, with no module involved.
class CompileTest : public IdeFixture {
protected:
    void SetUp() override
    {
        IdeFixture::SetUp();
        UseClassLibrary();
    }
    // The status bar message, where a clean compile reports "Compile Successful".
    QString StatusBarText() const { return editor->statusBar()->currentMessage(); }
};

TEST_F(CompileTest, ErrorsAreListedWithTheirRangeAndADoubleClickSelectsIt)
{
    const QString path = WriteFile("Broken.java",
                                   "public class Broken {\n"
                                   "    static void f() {\n"
                                   "        String s = 3;\n"
                                   "        Foo y = null;\n"
                                   "    }\n"
                                   "}\n");
    editor->ShowFile(path);
    // A typed space marks the tab modified; the compile must save it first, so Modified is false
    // afterwards.
    Type(" ");   // modified: the compile saves it first
    Trigger("CompileFile");
    EXPECT_FALSE(Current()->Modified());
    const QStringList lines = StatusLines();
    // One status line per error, in source order, with the first row selected.
    ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "[Java Error] Broken.java(3): Error: Type mismatch: cannot convert from int to String");
    EXPECT_EQ(lines[1], "[Java Error] Broken.java(4): Error: Foo cannot be resolved to a type");
    EXPECT_EQ(editor->StatusList()->currentRow(), 0);
    EXPECT_NE(StatusBarText(), "Compile Successful");

    // Jump from another file's tab to "Foo".
    editor->ShowFile(WriteFile("Other.java", "class Other {}\n"));
    QListWidgetItem* item = editor->StatusList()->item(1);
    // The item is made current and its double-click signal emitted directly, as a user's
    // double-click does both.
    editor->StatusList()->setCurrentItem(item);
    emit editor->StatusList()->itemDoubleClicked(item);
    // Lets queued work after the signal finish before the tab and selection are checked.
    QApplication::processEvents();
    EXPECT_EQ(QFileInfo(Current()->FullPath()), QFileInfo(path));
    EXPECT_EQ(View()->selectedText(), "Foo");
    int line = 0, index = 0;
    View()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(index, 8);
}

TEST_F(CompileTest, ACleanCompileSaysSoInTheStatusBar)
{
    editor->ShowFile(WriteFile("Fine.java", "public class Fine { static int f() { return 1; } }\n"));
    Trigger("CompileFile");
    EXPECT_TRUE(StatusLines().isEmpty()) << StatusLines().join("\n").toStdString();
    EXPECT_EQ(StatusBarText(), "Compile Successful");
    // The class file is written next to the source in src.
    EXPECT_TRUE(QFileInfo::exists(temp.path() + "/src/Fine.class"));
}

TEST_F(CompileTest, ACompilerThatNeverEndsIsReportedAtTheLimit)
{
    // A shell script that sleeps 300 s serves as the compiler; with a 300 ms limit the compile
    // must end with Timeout, and the owner-execute permission is what lets it run.
    const QString compiler = WriteFile("slowc", "#!/bin/sh\nexec sleep 300\n");
    QFile::setPermissions(compiler, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Options.CompilerPath = compiler.toStdString();
    editor->Controller().SetCompileTimeLimit(300ms);
    editor->ShowFile(WriteFile("Fine.java", "public class Fine {}\n"));
    Trigger("CompileFile");
    const QStringList lines = StatusLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("Problem invoking the external compiler: Timeout")) << lines[0].toStdString();
    EXPECT_NE(StatusBarText(), "Compile Successful");
}

TEST_F(CompileTest, AnUntitledFileWhoseNameIsRefusedIsNotCompiled)
{
    Trigger("NewFile");
    Type("class X {}");
    // Per the fixture, the save dialog answers with no name, so the untitled tab cannot be saved
    // and is not compiled.
    Trigger("CompileFile");   // the save dialog answers with no name
    const QStringList lines = StatusLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("File must be saved before compiling.")) << lines[0].toStdString();
}

TEST_F(CompileTest, FromAWorkerThreadTheWindowChangesOnTheUiThreadAndErrorsReachTheWorker)
{
    editor->ShowFile(WriteFile("Broken.java", "public class Broken { int x = \"s\"; }\n"));
    CQIDESource* broken = Current();
    // CompileSource runs on a std::thread while this thread pumps events, so window changes the
    // compile asks for can run on the UI thread and the worker does not wait forever.
    const auto onWorker = [this, broken] {
        // Atomic because the UI loop reads it while the worker writes it.
        std::atomic<bool> done = false;
        std::optional<EError> error;
        bool failed = false;
        std::thread worker([&] {
            try {
                // Compile errors come back as a true return value, not an exception.
                failed = editor->CompileSource(broken);
            } catch (const EError& e) {
                error = e;
            }
            done = true;
        });
        while (!done)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        worker.join();
        // Runs whatever the worker posted just before it finished.
        QApplication::processEvents();
        return std::make_pair(failed, error);
    };
    const auto [failed, error] = onWorker();
    EXPECT_TRUE(failed);
    EXPECT_FALSE(error.has_value());
    ASSERT_EQ(StatusLines().size(), 1);
    EXPECT_TRUE(StatusLines()[0].startsWith("[Java Error] Broken.java(1): Error: Type mismatch"));
    EXPECT_EQ(editor->StatusList()->currentRow(), 0);

    // A modified untitled tab whose name is refused stops the compile on the worker.
    Trigger("NewFile");
    Type("class X {}");
    editor->ClearStatus();
    // The untitled tab's refused name is thrown as EError IDE 44 on the worker, caught there and
    // returned; the status list stays empty.
    const auto [failedAgain, refused] = onWorker();
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->Is(IDE, 44));
    EXPECT_TRUE(StatusLines().isEmpty());
}
