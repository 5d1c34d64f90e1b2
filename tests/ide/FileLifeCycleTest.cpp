// Opening, saving and closing files in tabs, and the recent-file list.
#include "IdeFixture.h"
#include "NonRegularFiles.h"
#include "TestBasics.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include <sys/stat.h>

#include <filesystem>
#include <vector>

namespace {

// Adds no members of its own: it gives these tests their own suite name and reuses IdeFixture's
// setup, which starts each test with one untitled tab.
class FileLifeCycle : public IdeFixture {};

} // namespace

TEST_F(FileLifeCycle, StartsWithOneUntitledTabThatAnOpenReplaces)
{
    EXPECT_EQ(TabCaptions(), QStringList{"Untitled.java"});
    // The untitled tab was never edited, so ShowFile reuses it for A.java instead of adding a
    // second tab.
    editor->ShowFile(WriteFile("A.java", "class A {}\n"));
    EXPECT_EQ(TabCaptions(), QStringList{"A.java"});
    EXPECT_EQ(Current()->Text(), "class A {}\n");
    EXPECT_FALSE(Current()->Modified());
}

TEST_F(FileLifeCycle, AnEditedUntitledFileStays)
{
    // Typing marks the untitled buffer modified, so the next open must add a tab after it rather
    // than replace it.
    Type("x");
    editor->ShowFile(WriteFile("A.java", "class A {}\n"));
    EXPECT_EQ(TabCaptions(), (QStringList{"Untitled.java", "A.java"}));
}

TEST_F(FileLifeCycle, EveryNameOfAnOpenFileSelectsItsTab)
{
    const QString a = WriteFile("A.java", "a\n");
    WriteFile("B.java", "b\n");
    QDir().mkpath(temp.path() + "/src/sub");
    ASSERT_TRUE(QFile::link(temp.path() + "/src", temp.path() + "/link"));
    const QString previous = QDir::currentPath();
    // The process current directory changes so the relative names resolve from src/sub. It is
    // restored after the loop because later tests run in the same process.
    QDir::setCurrent(temp.path() + "/src/sub");
    // Five spellings of one file: relative, absolute, with "." and "..", through the symlink, and
    // relative through the symlink. Each must select the existing A tab and never add a third.
    const QString names[] = {"../A.java", a, temp.path() + "/src/./sub/../A.java",
                             temp.path() + "/link/A.java", "../../link/A.java"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        editor->ShowFile(name);
        // Opening B after each name makes tab 1 current again, so the next name really has to
        // switch back to A's tab. "../B.java" resolves from src/sub to src/B.java.
        editor->ShowFile("../B.java");
        EXPECT_EQ(TabCaptions(), (QStringList{"A.java", "B.java"}));
        EXPECT_EQ(editor->EditorTab()->currentIndex(), 1);
    }
    QDir::setCurrent(previous);
    // The tab and the recent list hold the resolved absolute path.
    EXPECT_EQ(editor->EditorTab()->Source(0)->FullPath(), a);
    // B was opened last and takes RecentFiles[0], so A sits at index 1, stored in its resolved
    // absolute form.
    EXPECT_EQ(Options.RecentFiles[1], a.toStdString());
}

TEST_F(FileLifeCycle, NamesThatDifferInCaseAreTwoFiles)
{
    const QString upper = WriteFile("A.java", "upper\n");
    const QString lower = WriteFile("a.java", "lower\n");
    editor->ShowFile(upper);
    editor->ShowFile(lower);
    EXPECT_EQ(TabCaptions(), (QStringList{"A.java", "a.java"}));
    // The second open created its own tab and selected it, so the view shows the lowercase file's
    // text. This needs a case-sensitive file system.
    EXPECT_EQ(View()->text(), "lower\n");
}

// Whatever the name holds, opening it ends at once with IDE-2 and the reason, and
// leaves no tab: a FIFO does not block, /dev/zero is not read until memory runs out.
TEST_F(FileLifeCycle, AFileThatCannotBeReadLeavesNoTabAndSaysWhy)
{
    const QString src = temp.path() + "/src";
    WriteFile("Plain.txt", "not a folder");
    struct Case {
        QString path;
        std::string reason;
    };
    // The first three cases are a missing file, a path through a regular file used as a folder,
    // and a file over the size limit. The loop below adds one case per non-regular kind.
    std::vector<Case> cases = {
        {src + "/Missing.java", "No such file or directory"},
        {src + "/Plain.txt/A.java", "Not a directory"},
        {src + "/Huge.java", "larger than 16777216 bytes"},
    };
    // Resizes the empty file to one byte past CQIDESource::kMaxSourceSize, so opening it must fail
    // with the size reason.
    std::filesystem::resize_file(WriteFile("Huge.java", "").toStdString(), CQIDESource::kMaxSourceSize + 1);
    // Each kind from kNonRegularFiles gets a .java name built from NonRegularFileName, and its
    // expected reason comes from NonRegularFileProblem.
    for (NonRegularFile kind : kNonRegularFiles) {
        const QString path = src + "/" + NonRegularFileName(kind) + ".java";
        ASSERT_TRUE(MakeNonRegularFile(kind, path.toStdString()));
        cases.push_back({path, NonRegularFileProblem(kind)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // If ShowFile returns normally, ADD_FAILURE records it. Any exception other than EError
        // escapes and fails the test.
        try {
            editor->ShowFile(c.path);
            ADD_FAILURE() << "opened";
        } catch (const EError& e) {
            EXPECT_TRUE(e.Is(IDE, 2));
            // The detail is "Reason: " plus the system text plus a full stop, e.g. "Reason: Not a
            // directory.".
            EXPECT_EQ(std::string(e.Detail()), "Reason: " + c.reason + ".");
        }
        // Checked after every case, so no failed open may leave a tab behind, not even a partial
        // one.
        EXPECT_EQ(TabCaptions(), QStringList{"Untitled.java"});
    }
}

// A file its owner may not read. Root reads it anyway, so this needs another user.
TEST_F(FileLifeCycle, AnUnreadableFileSaysPermissionDenied)
{
    // Mode 000 does not stop the superuser from reading, so the expected error could not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files of mode 000";
    const QString path = WriteFile("Secret.java", "class Secret {}\n");
    // An empty permission set gives the file mode 000.
    QFile::setPermissions(path, {});
    EError e = ErrorOf([&] { editor->ShowFile(path); });
    EXPECT_TRUE(e.Is(IDE, 2));
    EXPECT_EQ(std::string(e.Detail()), "Reason: Permission denied.");
}

TEST_F(FileLifeCycle, DroppedFilesOpenAndAFailureSkipsOnlyThatFile)
{
    const QString a = WriteFile("A.java", "a\n");
    const QString b = WriteFile("B.java", "b\n");
    // Both events point at the same QMimeData and take no ownership of it, so it is deleted by
    // hand at the end.
    auto* data = new QMimeData;
    // The missing file sits between two readable ones, so the test shows the drop goes on after a
    // failure.
    data->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(temp.path() + "/src/None.java"),
                   QUrl::fromLocalFile(b)});
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View()->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Clears the status so only the drop's own lines are counted.
    editor->ClearStatus();
    QApplication::sendEvent(View()->viewport(), &drop);
    EXPECT_EQ(TabCaptions(), (QStringList{"A.java", "B.java"}));
    // The single failure yields two lines, the IDE-0002 header and its reason. The two good files
    // both opened.
    ASSERT_EQ(StatusLines().size(), 2);
    EXPECT_TRUE(StatusLines()[0].startsWith("[ Error IDE-0002]"));
    EXPECT_EQ(StatusLines()[1], "Reason: No such file or directory.");
    EXPECT_EQ(View()->text(), "b\n");   // the text of the drop did not go into the editor
    delete data;
}

TEST_F(FileLifeCycle, SavingWritesTheFileAndItsBytes)
{
    // Latin-1 and NUL bytes come back as they were.
    const QByteArray original("// caf\xE9\n\0x\n", 11);
    const QString path = WriteFile("L.java", original);
    editor->ShowFile(path);
    Type("y");
    Trigger("SaveFile");
    EXPECT_FALSE(Current()->Modified());
    // Type inserts at the start of the buffer, so the saved file is "y" followed by the original
    // eleven bytes unchanged, NUL and 0xE9 included.
    EXPECT_EQ(ReadFile(path), "y" + original);
}

TEST_F(FileLifeCycle, AFailedSaveIsReportedAndTheBufferStaysModified)
{
    const QString path = WriteFile("gone/A.java", "a\n");
    editor->ShowFile(path);
    Type("b");
    // The folder is removed after the file is open, so the save has nowhere to write.
    QDir(temp.path() + "/src/gone").removeRecursively();
    editor->ClearStatus();
    Trigger("SaveFile");
    ASSERT_EQ(StatusLines().size(), 1);
    EXPECT_TRUE(StatusLines()[0].startsWith("[ Error IDE-0017] Unable to open file for writing"));
    EXPECT_TRUE(Current()->Modified());
    // Closing still asks, and Cancel keeps it.
    answers = {QMessageBox::Cancel};
    // The Cancel answer makes the close stop, so the failed buffer and its tab survive.
    editor->close();
    EXPECT_EQ(TabCaptions(), QStringList{"A.java*"});   // with its modified mark
}

TEST_F(FileLifeCycle, SaveAllNamesAnUntitledFileInABackgroundTab)
{
    // The untitled buffer gets text without a trailing newline, which is exactly what the saved
    // file must hold.
    Type("class U {}");
    editor->ShowFile(WriteFile("A.java", "a\n"));
    ASSERT_EQ(editor->EditorTab()->currentIndex(), 1);
    const QString named = temp.path() + "/src/U.java";
    // Supplies the name the save dialog returns for the untitled tab. That tab is in the
    // background at index 0 while A is current.
    saveNames = {named};
    Trigger("SaveAll");
    EXPECT_EQ(TabCaptions(), (QStringList{"U.java", "A.java"}));
    EXPECT_EQ(ReadFile(named), "class U {}");
    // The save dialog's folder is remembered as the folder of the chosen name, without the file
    // name.
    EXPECT_EQ(Options.SaveDialogPath, (temp.path() + "/src").toStdString());
    // A file that gets its name by saving goes to the front of the recent list.
    EXPECT_EQ(Options.RecentFiles[0], named.toStdString());
}

TEST_F(FileLifeCycle, ACancelledSaveIsSilentAndChangesNothing)
{
    Type("x");
    // Both actions must ask for a name for the untitled buffer. The name is not given, so nothing
    // is written, no status line appears, and the modified mark stays.
    for (const char* action : {"SaveFile", "SaveAll"}) {
        SCOPED_TRACE(action);
        Trigger(action);
        EXPECT_TRUE(StatusLines().isEmpty());
        EXPECT_TRUE(Current()->Modified());
        EXPECT_EQ(TabCaptions(), QStringList{"Untitled.java*"});
    }
    // Closing with Yes and then cancelling the name keeps the tab, silently too.
    answers = {QMessageBox::Yes};
    Trigger("CloseFile");
    EXPECT_TRUE(StatusLines().isEmpty());
    EXPECT_EQ(TabCaptions(), QStringList{"Untitled.java*"});
}

TEST_F(FileLifeCycle, ClosingTheWindowAsksForEachModifiedFile)
{
    for (const char* name : {"A.java", "B.java", "C.java"}) {
        editor->ShowFile(WriteFile(name, "x\n"));
        Type("y");
    }
    // Cancel at the second question: no file is saved or closed.
    answers = {QMessageBox::Yes, QMessageBox::Cancel};
    // close() returns false when any question is cancelled.
    EXPECT_FALSE(editor->close());
    // Questions go in tab order and stop at the cancel, so C.java is never asked about.
    EXPECT_EQ(questions, (QStringList{"Save changes to 'A.java' before closing?",
                                      "Save changes to 'B.java' before closing?"}));
    EXPECT_EQ(TabCaptions(), (QStringList{"A.java", "B.java", "C.java"}));
    // A was answered Yes, yet it is still unsaved: the cancel at B aborts the whole close before
    // any file is written.
    EXPECT_EQ(ReadFile(temp.path() + "/src/A.java"), "x\n");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(editor->EditorTab()->Source(i)->Modified());

    questions.clear();
    // One answer per file in tab order. Only B is saved, so B gets "y" before its text and A and C
    // stay "x\n".
    answers = {QMessageBox::No, QMessageBox::Yes, QMessageBox::No};
    EXPECT_TRUE(editor->close());
    EXPECT_EQ(questions.size(), 3);
    EXPECT_EQ(ReadFile(temp.path() + "/src/A.java"), "x\n");
    EXPECT_EQ(ReadFile(temp.path() + "/src/B.java"), "yx\n");
    EXPECT_EQ(ReadFile(temp.path() + "/src/C.java"), "x\n");
}

TEST_F(FileLifeCycle, ANewFileStaysOutOfTheRecentList)
{
    const QString a = WriteFile("A.java", "a\n");
    editor->ShowFile(a);
    Trigger("NewFile");
    // The new untitled tab is not recorded, so A stays first and the next entry stays empty.
    EXPECT_EQ(Options.RecentFiles[0], a.toStdString());
    EXPECT_EQ(Options.RecentFiles[1], "");
}

TEST_F(FileLifeCycle, RecentFiles)
{
    const QString a = WriteFile("A.java", "a\n");
    const QString b = WriteFile("B.java", "b\n");
    editor->ShowFile(a);
    editor->ShowFile(b);
    // Reselecting an open file does not reorder the list, so B, opened last, stays at index 0.
    editor->ShowFile(a);   // already open: the list does not change
    EXPECT_EQ(Options.RecentFiles[0], b.toStdString());
    EXPECT_EQ(Options.RecentFiles[1], a.toStdString());
    EXPECT_EQ(Options.RecentFiles[2], "");   // the start's untitled file came before loading

    // Reopening a deleted file reports it and drops it from the list and the menu.
    editor->ShowFile(b);
    Trigger("CloseFile");
    QFile::remove(b);
    editor->ClearStatus();
    // Emitting aboutToShow directly rebuilds the Reopen menu from the recent list, the same way
    // opening the File menu does.
    editor->FileMenu()->aboutToShow();
    QList<QAction*> items = editor->ReopenMenu()->actions();
    // The list holds B, A and an empty entry, but only two items appear, so empty entries get no
    // menu item. B is first.
    ASSERT_EQ(items.size(), 2);
    items[0]->trigger();
    EXPECT_EQ(StatusLines(), (QStringList{"[ Error IDE-0002] Unable to open file `" + b + "'.",
                                          "Reason: No such file or directory."}));
    editor->FileMenu()->aboutToShow();
    items = editor->ReopenMenu()->actions();
    // After the failed reopen, B is gone from the list, so the rebuilt menu has only A.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), a);
}

TEST_F(FileLifeCycle, CtrlTabOnTheLastTabSelectsTheFirst)
{
    editor->ShowFile(WriteFile("A.java", "a\n"));
    editor->ShowFile(WriteFile("B.java", "b\n"));
    ASSERT_EQ(editor->EditorTab()->currentIndex(), 1);
    // The key goes to the editor view, not the tab bar. From the last tab, index 1, it wraps to
    // index 0.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::sendEvent(View(), &press);
    EXPECT_EQ(editor->EditorTab()->currentIndex(), 0);
    EXPECT_EQ(View()->text(), "a\n");
}

TEST_F(FileLifeCycle, EachFileKeepsItsOwnTextAndUndo)
{
    editor->ShowFile(WriteFile("A.java", "a\n"));
    editor->ShowFile(WriteFile("B.java", "b\n"));
    Type("1");
    // Switching to A shows that B's edit did not mark A modified.
    editor->EditorTab()->setCurrentIndex(0);
    EXPECT_FALSE(Current()->Modified());
    // A has nothing to undo, so its text is unchanged, and B's typed "1" is not undone from here.
    Trigger("Undo");
    EXPECT_EQ(View()->text(), "a\n");
    editor->EditorTab()->setCurrentIndex(1);
    EXPECT_TRUE(Current()->Modified());
    // B's own undo history removes the "1" typed into it.
    Trigger("Undo");
    EXPECT_EQ(View()->text(), "b\n");
}

TEST_F(FileLifeCycle, ProjectFiles)
{
    const QString path = WriteFile("Blink.java", "class Blink {}\n");
    editor->ShowFile(path);
    // The class path is set before Make Project, so the project written from the current options
    // must carry it.
    Options.ClassPath = "/q/lib";
    Trigger("MakeProject");
    const QString project = temp.path() + "/src/Blink.jpf";
    ASSERT_TRUE(QFile::exists(project));
    EXPECT_EQ(editor->Documents().ActiveProjectSource(), Current());
    // Once the current source has a project, Make Project is disabled. This is why the second
    // trigger below writes nothing.
    EXPECT_FALSE(editor->Action("MakeProject")->isEnabled());
    TProjectOptions read;
    read.OptionsFile = project.toStdString();
    LoadProjectFile(read);
    EXPECT_EQ(read.MainFile, path.toStdString());
    EXPECT_EQ(read.Classpath, "/q/lib");
    // The first tab gets a non-null icon once its source has a project.
    EXPECT_EQ(editor->EditorTab()->tabIcon(0).isNull(), false);

    // Make Project again writes nothing.
    QFile::remove(project);
    Trigger("MakeProject");
    EXPECT_FALSE(QFile::exists(project));
    // Closing the file writes its project.
    Trigger("CloseFile");
    EXPECT_TRUE(QFile::exists(project));
}

TEST_F(FileLifeCycle, ADamagedProjectFileIsReportedAndTheSourceOpens)
{
    const QString path = WriteFile("Bad.java", "class Bad {}\n");
    // These eight bytes are not a loadable project; the open must report that and still show the
    // source.
    WriteFile("Bad.jpf", QByteArray("\xFF\x0A\x00TPROJ", 8));
    editor->ClearStatus();
    editor->ShowFile(path);
    EXPECT_EQ(StatusLines(), (QStringList{"[ Error IDE-0050] Error loading the project file.",
                                          "Project file `" + temp.path() + "/src/Bad.jpf': it ends early."}));
    EXPECT_EQ(Current()->Project(), nullptr);
    // Refreshes the actions' enabled states. With no project loaded, Make Project is enabled
    // again.
    editor->ActionListUpdate();
    EXPECT_TRUE(editor->Action("MakeProject")->isEnabled());
    Trigger("CloseFile");
    // No project was loaded, so closing leaves the damaged file byte for byte.
    EXPECT_EQ(ReadFile(temp.path() + "/src/Bad.jpf"), QByteArray("\xFF\x0A\x00TPROJ", 8));
}

// A project file copied from elsewhere may name any file as its OptionsFile: the
// project is still written only beside its source, and only when it changed.
TEST_F(FileLifeCycle, AProjectIsWrittenOnlyBesideItsSourceAndOnlyWhenChanged)
{
    const QString victim = WriteFile("victim.txt", "precious");
    const QString path = WriteFile("Blink.java", "class Blink {}\n");
    const QString own = temp.path() + "/src/Blink.jpf";
    TProjectOptions copied;
    copied.MainFile = "/elsewhere/Blink.java";
    // The stored OptionsFile names another file in the folder. Writing the project must never go
    // there.
    copied.OptionsFile = victim.toStdString();
    copied.Classpath = "/q/lib";
    const std::vector<std::uint8_t> stored = EncodeProjectFile(copied);
    WriteFile("Blink.jpf", QByteArray(reinterpret_cast<const char*>(stored.data()), qsizetype(stored.size())));
    // Reads a file's inode number; if stat fails, st stays zeroed and 0 is returned. Equal numbers
    // before and after show the file was not replaced.
    const auto inode = [](const QString& p) {
        struct stat st {};
        ::stat(p.toLocal8Bit().constData(), &st);
        return st.st_ino;
    };
    const auto before = inode(own);

    // Opening, saving the source and closing change nothing in the project.
    editor->ShowFile(path);
    ASSERT_NE(Current()->Project(), nullptr);
    Type("// x\n");
    Trigger("SaveFile");
    Trigger("CloseFile");
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(inode(own), before) << "the project file was rewritten";

    // A changed project goes beside the source, and says so in OptionsFile.
    editor->ShowFile(path);
    // Changing the loaded project in memory is what makes the next save write it.
    Current()->Project()->Classpath = "/r/lib";
    Type("// y\n");
    Trigger("SaveFile");
    EXPECT_EQ(ReadFile(victim), "precious");
    TProjectOptions read;
    read.OptionsFile = own.toStdString();
    LoadProjectFile(read);
    EXPECT_EQ(read.Classpath, "/r/lib");
    // The written project names its own path beside the source, not the copied OptionsFile.
    EXPECT_EQ(read.OptionsFile, own.toStdString());
}

// Saving into a folder that takes no new files rewrites the file in place. Root may
// write into any folder, so only another user can see the difference.
TEST_F(FileLifeCycle, AWritableFileInAReadOnlyFolderIsSaved)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; the writer's own tests cover this as another user";
    const QString path = WriteFile("locked/A.java", "a\n");
    editor->ShowFile(path);
    Type("b");
    // The folder becomes read and search only, so no new file can be made in it, while A.java
    // itself stays writable.
    QFile::setPermissions(temp.path() + "/src/locked", QFile::ReadOwner | QFile::ExeOwner);
    editor->ClearStatus();
    Trigger("SaveFile");
    // Write permission comes back right after the save, so the temporary folder can still be
    // removed whatever the checks below find.
    QFile::setPermissions(temp.path() + "/src/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(StatusLines(), QStringList{});
    EXPECT_FALSE(Current()->Modified());
    // The save rewrote the existing file in place: "b" typed before "a\n".
    EXPECT_EQ(ReadFile(path), "ba\n");
}

TEST_F(FileLifeCycle, WithNoFileOpenMakeProjectIsIde1)
{
    Trigger("CloseFile");
    // Closing the initial untitled tab leaves no tab at all.
    ASSERT_EQ(editor->EditorTab()->count(), 0);
    editor->ActionListUpdate();
    // Make Project stays enabled with no file open, so triggering it reaches the error below.
    EXPECT_TRUE(editor->Action("MakeProject")->isEnabled());
    editor->ClearStatus();
    Trigger("MakeProject");
    EXPECT_EQ(StatusLines(), QStringList{"[ Error IDE-0001] Internal IDE error (54)."});
}
