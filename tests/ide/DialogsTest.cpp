// The status list and the error window, the Global Options dialog, the list editors and
// the Project Options dialog.
#include "IdeFixture.h"
#include "Status.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>

#include <thread>

namespace {

// No setup beyond the fixture's; each test drives the main window and the dialogs held in forms.
class DialogsTest : public IdeFixture {};

} // namespace

// Each case gives the saved height, the panel height before the first line and the height expected
// after it. A closed panel opens at the saved height but at no less than 80 pixels, so a saved 40
// gives 80; an open panel of 200 keeps its height.
TEST_F(DialogsTest, StatusLinesSelectTheNewestAndOpenThePanel)
{
    struct Case {
        int saved;
        int panel;      // before the line
        int expected;   // after it
    };
    const Case cases[] = {{150, 0, 150}, {40, 0, 80}, {80, 0, 80}, {150, 200, 200}};
    editor->resize(800, 700);
    QApplication::processEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        editor->ClearStatus();
        editor->SetSavedStatusHeight(c.saved);
        editor->SetStatusPanelHeight(c.panel);
        StatusMessage("one");
        // Only one trailing line break is dropped: "two\n\n" is listed as "two\n".
        StatusMessage("two\n\n");
        EXPECT_EQ(editor->StatusPanelHeight(), c.expected);
        EXPECT_EQ(StatusLines(), (QStringList{"one", "two\n"}));
        // The newest line, row 1, becomes the current row.
        EXPECT_EQ(editor->StatusList()->currentRow(), 1);
    }
    // Clearing remembers a panel of 20 pixels or more.
    editor->SetStatusPanelHeight(120);
    // ClearStatus both saves the open panel's 120 pixels and closes the panel to 0.
    editor->ClearStatus();
    EXPECT_EQ(editor->SavedStatusHeight(), 120);
    EXPECT_EQ(editor->StatusPanelHeight(), 0);
    EXPECT_EQ(editor->StatusList()->count(), 0);
}

TEST_F(DialogsTest, ALineFromAnotherThreadArrivesOnTheUiThread)
{
    editor->ClearStatus();
    // StatusMessage from a thread other than the UI thread only queues the line; it is added when
    // the UI thread processes events, so the count is still 0 after join.
    std::thread worker([] { StatusMessage("from the worker"); });
    worker.join();
    EXPECT_EQ(editor->StatusList()->count(), 0);   // not yet: it waits for the UI thread
    QApplication::processEvents();
    EXPECT_EQ(StatusLines(), QStringList{"from the worker"});
}

TEST_F(DialogsTest, DoubleClickingAnErrorShowsTheCatalogueEntry)
{
    editor->ClearStatus();
    // The two report paths format the tag differently: the EError line has a blank after the
    // bracket and the catalogue line has none, and only the first opens a window below.
    EError(IDE, 2, "a.txt").ReportError();
    ReportCatalogueError(IDE, 28, "x");
    EXPECT_EQ(StatusLines(), (QStringList{"[ Error IDE-0002] Unable to open file `a.txt'.",
                                          "[Error IDE-0028] Unhandled exception in JVM: x"}));
    QStringList shown;
    editor->StatusList()->setCurrentRow(0);
    OnNextModal([&shown](QWidget* modal) {
        // static_cast relies on the next modal being the error window; it shows the catalogue's
        // text with %s left unfilled.
        auto* window = static_cast<TErrorWindow*>(modal);
        shown << window->windowTitle() << window->ShortMessage->toPlainText()
              << window->ProblemMessage->toPlainText() << window->SolutionMessage->toPlainText();
        window->CloseButton->click();
    });
    // The signal is emitted directly, so no mouse event or on-screen geometry is needed.
    emit editor->StatusList()->itemDoubleClicked(editor->StatusList()->item(0));
    EXPECT_EQ(shown, (QStringList{"ErrorWindow", "Unable to open file `%s'.",
                                  "The file could not be opened.",
                                  "Check that the file exists and is not already open by another program."}));
    // A line without a record does nothing.
    editor->StatusList()->setCurrentRow(1);
    emit editor->StatusList()->itemDoubleClicked(editor->StatusList()->item(1));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DialogsTest, DoubleClickingASourceRangeSelectsIt)
{
    const QString path = WriteFile("G.java", "line one\nline two\nline three\n");
    editor->ClearStatus();
    StatusMessageWithInfo(std::make_unique<TLineInfo>(path.toStdString(), 2, 6, 3, 4), "jump");
    editor->StatusList()->setCurrentRow(0);
    emit editor->StatusList()->itemDoubleClicked(editor->StatusList()->item(0));
    EXPECT_EQ(Current()->FullPath(), path);
    EXPECT_EQ(View()->selectedText(), "two\nline");
    int line = 0, index = 0;
    View()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(index, 5);

    // A whole line, as an exception's line is given: columns 0 to 100.
    StatusMessageWithInfo(std::make_unique<TLineInfo>(path.toStdString(), 2, 0, 2, 100), "whole line");
    // Column 100 lies past the end of "line two", so the selection stops at the line's end without
    // its line break.
    editor->StatusList()->setCurrentRow(1);
    emit editor->StatusList()->itemDoubleClicked(editor->StatusList()->item(1));
    EXPECT_EQ(View()->selectedText(), "line two");
}

TEST_F(DialogsTest, GlobalOptionsPortsAndOk)
{
    TOptionsForm* form = forms.OptionsForm;
    Options.ValidPorts = {"/dev/ttyUSB0", "sim"};
    struct Case {
        std::string debugPort;
        int selectedRow;
    };
    // Rows of the port box: 0 is AUTO, then the known ports in order, so "sim" is row 2; an empty
    // port and an unknown one both select AUTO.
    const Case cases[] = {{"", 0}, {"sim", 2}, {"/dev/ttyUSB7", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debugPort);
        Options.DebugPort = c.debugPort;
        form->show();
        EXPECT_EQ(form->SerialPort->itemText(0), "AUTO");
        EXPECT_EQ(form->SerialPort->currentIndex(), c.selectedRow);
        form->OkButton->click();
        // A port that is not known is stored as AUTO.
        EXPECT_EQ(Options.DebugPort, c.selectedRow == 0 ? "" : c.debugPort);
    }

    form->show();
    // Row 1 is /dev/ttyUSB0, the first known port.
    form->SerialPort->setCurrentIndex(1);
    form->Classpath->setText("/new/lib");
    form->debugComLevel->setText("2");
    EXPECT_TRUE(form->SimRealTime->isChecked());
    form->SimRealTime->setChecked(false);
    form->OkButton->click();
    EXPECT_FALSE(Options.SimRealTime);
    EXPECT_EQ(Options.DebugPort, "/dev/ttyUSB0");
    EXPECT_EQ(Options.ClassPath, "/new/lib");
    EXPECT_EQ(Options.debugComLevel, 2);
    // OK also writes the options to the user-scope INI store, where the unchecked SimRealTime is
    // stored as "0".
    QSettings stored(QSettings::IniFormat, QSettings::UserScope, "OstrandInc", "CorvaneBrelk");
    EXPECT_EQ(stored.value("DebugPort").toString(), "/dev/ttyUSB0");
    EXPECT_EQ(stored.value("SimRealTime").toString(), "0");
}

TEST_F(DialogsTest, ABadComLevelChangesNothing)
{
    TOptionsForm* form = forms.OptionsForm;
    Options.ClassPath = "/old";
    form->show();
    form->Classpath->setText("/new");
    form->debugComLevel->setText("two");
    QString message;
    // The message box is answered from the handler; OK then leaves the dialog open and writes no
    // field, not even the valid class path.
    OnNextModal([&message](QWidget* box) {
        message = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->accept();
    });
    form->OkButton->click();
    EXPECT_EQ(message, "'two' is not a valid integer value.");
    EXPECT_EQ(Options.ClassPath, "/old");
    EXPECT_TRUE(form->isVisible());
    // Reject closes the dialog without storing anything.
    form->reject();
}

TEST_F(DialogsTest, TheDebuggingGroupNeedsTheSwitchAndCtrl)
{
    TOptionsForm* form = forms.OptionsForm;
    struct Case {
        bool debugSwitch;
        Qt::KeyboardModifiers keys;
        bool shown;
    };
    // Only the debug switch together with Ctrl held when the dialog is shown makes the VOKDebug
    // group visible; keyboardModifiers is replaced so the test chooses the keys.
    const Case cases[] = {{false, Qt::NoModifier, false},
                          {false, Qt::ControlModifier, false},
                          {true, Qt::NoModifier, false},
                          {true, Qt::ControlModifier, true}};
    for (const Case& c : cases) {
        form->SetDebugSwitch(c.debugSwitch);
        form->keyboardModifiers = [&c] { return c.keys; };
        form->show();
        form->Pages->setCurrentIndex(1);
        EXPECT_EQ(form->VOKDebug->isVisible(), c.shown);
        form->reject();
    }
}

TEST_F(DialogsTest, DefaultResetsTheFieldsAndOnlyOkWrites)
{
    TOptionsForm* form = forms.OptionsForm;
    // The default class path joins the fixture's temporary folder's data/lib and data/Projects
    // with ';'.
    const std::string defaultPath =
        (temp.path() + "/data/lib;" + temp.path() + "/data/Projects").toStdString();
    Options.debugJVM2 = true;
    Options.debugLinker = true;
    Options.SimRealTime = false;
    Options.ClassPath = "/old";
    Options.RecentFiles[0] = "/r/A.java";
    // The window is placed first, so that any later move by Default would show in frameGeometry.
    editor->PlaceWindow("MainLeft", 40);
    editor->PlaceWindow("MainTop", 30);
    QApplication::processEvents();
    const QRect placed = editor->frameGeometry();
    const QString store = QString::fromStdString(OptionsStorePath());
    // The store's bytes before any click; Default must leave the file unchanged.
    const QByteArray storedBefore = ReadFile(store);
    bool dialogOpened = false;

    // The first pass ends with Cancel and the second with OK, so the final checks show that only
    // OK stores the defaults.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        form->show();
        // Had Default opened the port list editor, this ends it (and the test fails).
        QEventLoop wait;
        // If Default opened a modal dialog, the click would block in its loop; the timer rejects
        // it after 100 ms. When that happened the timer has already quit wait, and quit before
        // exec has no effect, so exec is skipped to avoid waiting for ever.
        QTimer::singleShot(100, &wait, [&dialogOpened, &wait] {
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialogOpened = true;
                other->reject();
            }
            wait.quit();
        });
        form->DefaultButton->click();
        if (!dialogOpened)
            wait.exec();
        // Default resets the fields: the default class path, debugLinker off, debugJVM2 and
        // SimRealTime on, port AUTO.
        EXPECT_EQ(form->Classpath->text().toStdString(), defaultPath);
        EXPECT_FALSE(form->debugLinker->isChecked());
        EXPECT_TRUE(form->debugJVM2->isChecked());
        EXPECT_TRUE(form->SimRealTime->isChecked());
        EXPECT_EQ(form->SerialPort->currentIndex(), 0);
        // Nothing written, nothing moved, nothing else opened.
        EXPECT_EQ(Options.ClassPath, "/old");
        EXPECT_EQ(ReadFile(store), storedBefore);
        EXPECT_EQ(editor->frameGeometry(), placed);
        EXPECT_FALSE(dialogOpened);
        (ok ? form->OkButton : form->CancelButton)->click();
    }
    // Only the OK pass stored the defaults; the recent files and the window placement are kept.
    EXPECT_EQ(Options.ClassPath, defaultPath);
    EXPECT_FALSE(Options.debugLinker);
    EXPECT_TRUE(Options.debugJVM2);
    EXPECT_EQ(Options.RecentFiles[0], "/r/A.java");
    EXPECT_EQ(editor->frameGeometry(), placed);
    QSettings stored(QSettings::IniFormat, QSettings::UserScope, "OstrandInc", "CorvaneBrelk");
    EXPECT_EQ(stored.value("ClassPath").toString().toStdString(), defaultPath);
    EXPECT_EQ(stored.value("Recent0").toString(), "/r/A.java");
}

TEST_F(DialogsTest, TheCompilerTextNamesTheCompiler)
{
    // The label names the compiler by the path's file name: ecj, Jikes in any letter case and with
    // .EXE, and the generic Java compiler for an empty path.
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin/ecj", "Enter the path of the ecj compiler."},
        {"/opt/jikes/jikes", "Enter the path of the Jikes compiler."},
        {"C:/Q/jikes/JIKES.EXE", "Enter the path of the Jikes compiler."},
        {"", "Enter the path of the Java compiler."},
    };
    for (const auto& [path, text] : cases) {
        Options.CompilerPath = path.toStdString();
        forms.OptionsForm->show();
        EXPECT_EQ(forms.OptionsForm->CompilerText->text(), text);
        forms.OptionsForm->reject();
    }
}

TEST_F(DialogsTest, PathListEditor)
{
    TChoosePath* editorDialog = forms.ChoosePath;
    auto entries = [editorDialog] {
        QStringList list;
        for (int i = 0; i < editorDialog->PathList->count(); ++i)
            list << editorDialog->PathList->item(i)->text();
        return list;
    };
    // SetPath splits on ';' and keeps the empty entry between the two separators.
    editorDialog->SetPath("a;;b");
    editorDialog->show();
    EXPECT_EQ(entries(), (QStringList{"a", "", "b"}));
    EXPECT_FALSE(editorDialog->AddButton->isEnabled());

    // Moving the first entry up or the last down does nothing.
    editorDialog->PathList->setCurrentRow(0);
    editorDialog->UpButton->click();
    editorDialog->PathList->setCurrentRow(2);
    editorDialog->DownButton->click();
    EXPECT_EQ(entries(), (QStringList{"a", "", "b"}));
    // Row 2 is still current after the ignored Down, so Up swaps it with the empty entry and the
    // selection follows to row 1.
    editorDialog->UpButton->click();
    EXPECT_EQ(entries(), (QStringList{"a", "b", ""}));
    EXPECT_EQ(editorDialog->PathList->currentRow(), 1);

    editorDialog->EditPath->setText("c");
    // The test enables Add itself before the click; the new entry is appended and GetPath joins
    // all four with ';', the empty one included.
    editorDialog->AddButton->setEnabled(true);
    editorDialog->AddButton->click();
    editorDialog->OkButton->click();
    EXPECT_EQ(editorDialog->GetPath(), "a;b;;c");

    // Cancel leaves the path as the caller set it.
    editorDialog->SetPath("x;y");
    editorDialog->show();
    editorDialog->PathList->clear();
    editorDialog->CancelButton->click();
    EXPECT_EQ(editorDialog->GetPath(), "x;y");
}

TEST_F(DialogsTest, PortListEditor)
{
    TChoosePort* ports = forms.ChoosePort;
    Options.ValidPorts = {"/dev/ttyUSB0"};
    ports->show();
    EXPECT_FALSE(ports->AddButton->isEnabled());
    EXPECT_FALSE(ports->DeleteButton->isEnabled());
    // Add trims the blanks around the name; Delete is enabled only once a row is current; Auto
    // adds "sim" at the end; Cancel leaves Options.ValidPorts as it was.
    ports->PortName->setText("  rfc2217://host:2000 ");
    ports->AddButton->click();
    EXPECT_EQ(ports->Ports(), (QStringList{"/dev/ttyUSB0", "rfc2217://host:2000"}));
    ports->PortList->setCurrentRow(0);
    EXPECT_TRUE(ports->DeleteButton->isEnabled());
    ports->DeleteButton->click();
    EXPECT_EQ(ports->Ports(), QStringList{"rfc2217://host:2000"});
    ports->AutoButton->click();
    EXPECT_EQ(ports->Ports().last(), "sim");
    ports->CancelButton->click();
    EXPECT_EQ(Options.ValidPorts, std::vector<std::string>{"/dev/ttyUSB0"});
}

TEST_F(DialogsTest, ProjectOptionsDialog)
{
    TProjectOptionsForm* form = forms.ProjectOptionsForm;
    // Execute with no options throws EError before anything is shown; FAIL runs only if it
    // returns.
    form->SetOptions(nullptr);
    try {
        form->Execute();
        FAIL() << "shown";
    } catch (const EError& e) {
        EXPECT_STREQ(e.Message(), "Internal IDE error (35).");
    }

    Options.ValidPorts = {"/dev/ttyUSB0", "/dev/ttyUSB1", "sim"};
    TProjectOptions project;
    project.Classpath = "/p/lib";
    // Pairs of stored port and expected row: this box has no AUTO entry, so port 2 is row 2; 12
    // and -1 are out of range and select no row, and OkClick writes -1 back.
    const std::pair<int, int> rows[] = {{0, 0}, {2, 2}, {12, -1}, {-1, -1}};
    for (const auto& [port, row] : rows) {
        project.DebugPort = port;
        form->SetOptions(&project);
        form->FormShow();
        EXPECT_EQ(form->SerialPort->currentIndex(), row) << port;
        EXPECT_EQ(form->Classpath->text(), "/p/lib");
        form->OkClick();
        EXPECT_EQ(project.DebugPort, row);
    }

    // The board file: shown, taken back trimmed, kept relative inside the project's folder.
    project.BoardFile = "bench.board";
    // With the project's folder given, StoredBoardFile keeps a path inside it relative to the
    // folder and leaves a path outside it absolute.
    form->SetOptions(&project, "/p/Blink");
    form->FormShow();
    EXPECT_EQ(form->BoardFile->text(), "bench.board");
    form->BoardFile->setText("  boards/two.board ");
    form->OkClick();
    EXPECT_EQ(project.BoardFile, "boards/two.board");
    EXPECT_EQ(form->StoredBoardFile("/p/Blink/boards/b.board"), "boards/b.board");
    EXPECT_EQ(form->StoredBoardFile("/q/b.board"), "/q/b.board");
}
