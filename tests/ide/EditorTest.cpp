// The action-update rule, find and replace, the templates, line marks and Open Class.
#include "EditorConfig.h"
#include "IdeFixture.h"
#include "Status.h"
#include "TDebugSession.h"
#include "TDocumentSet.h"

#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// EditorTest adds one helper, Search, for driving the Find and Replace dialog.
class EditorTest : public IdeFixture {
protected:
    // The window in a debugging state, on a connection that is never used.
    // Shows the Find and Replace dialog, fills it and presses `button`.
    void Search(const QString& find, const QString& replace, QPushButton* TSearchForm::*button,
                std::function<void(TSearchForm*)> options = {})
    {
        // The handler is registered before the action is triggered, since exec blocks until the
        // dialog closes; the lambda copies the strings, the member pointer and options. Replace
        // brings the dialog back, so a second handler closes it.
        OnNextModal([=](QWidget* modal) {
            auto* form = static_cast<TSearchForm*>(modal);
            form->SearchText->setText(find);
            form->ReplacementText->setText(replace);
            if (options)
                options(form);
            (form->*button)->click();
            if (button == &TSearchForm::ReplaceButton)   // the dialog comes back: close it
                OnNextModal([](QWidget* again) { static_cast<TSearchForm*>(again)->CloseButton->click(); });
        });
        Trigger("FindAndReplace");
    }
};

} // namespace

// ActionListUpdate recomputes the actions and the status panels from the current file; the test
// calls it after each change it checks.
TEST_F(EditorTest, FilesProjectsAndThePanels)
{
    // Untitled and unmodified: no Save, Make Project off for the placeholder.
    editor->ActionListUpdate();
    EXPECT_FALSE(editor->Action("SaveFile")->isEnabled());
    EXPECT_FALSE(editor->Action("SaveAll")->isEnabled());
    EXPECT_FALSE(editor->Action("MakeProject")->isEnabled());
    EXPECT_FALSE(editor->Action("SelectProject")->isEnabled());
    EXPECT_FALSE(editor->Action("ProjectOptions")->isEnabled());
    EXPECT_EQ(editor->StatusPanels(1)->text(), "");

    editor->ShowFile(WriteFile("A.java", QByteArray(11, '\n') + "    int x;\n"));
    View()->setCursorPosition(11, 4);
    Type("y");
    editor->ActionListUpdate();
    EXPECT_TRUE(editor->Action("SaveFile")->isEnabled());
    EXPECT_TRUE(editor->Action("SaveAll")->isEnabled());
    EXPECT_TRUE(editor->Action("MakeProject")->isEnabled());
    EXPECT_EQ(editor->StatusPanels(0)->text(), "6 : 12");   // column first
    EXPECT_EQ(editor->StatusPanels(1)->text(), "Modified");
    EXPECT_EQ(editor->StatusPanels(2)->text(), "Insert");
    View()->setOverwriteMode(true);
    Current()->SetReadOnly(true);
    editor->ActionListUpdate();
    EXPECT_EQ(editor->StatusPanels(1)->text(), "Read only");
    EXPECT_EQ(editor->StatusPanels(2)->text(), "Overwrite");
    Current()->SetReadOnly(false);

    // Once Make Project has run, Select Project and Project Options become enabled.
    Trigger("MakeProject");
    editor->ActionListUpdate();
    EXPECT_TRUE(editor->Action("SelectProject")->isEnabled());
    EXPECT_TRUE(editor->Action("ProjectOptions")->isEnabled());
}

TEST_F(EditorTest, FindReplaceAndFindAgain)
{
    editor->ShowFile(WriteFile("F.java", "int a; int ab; INT a;\n"));
    View()->setCursorPosition(0, 0);

    // Whole words, case-insensitive by default: the first "a" at index 4 leaves the caret at its
    // end, 5; Find Again passes over "ab" and stops after the "a" at index 19, caret 20.
    Search("a", "", &TSearchForm::FindButton, [](TSearchForm* f) { f->WholeWords->setChecked(true); });
    EXPECT_EQ(View()->selectedText(), "a");
    int line = 0, index = 0;
    View()->getCursorPosition(&line, &index);
    EXPECT_EQ(index, 5);
    Trigger("FindAgain");   // whole words skip "ab"
    View()->getCursorPosition(&line, &index);
    EXPECT_EQ(index, 20);

    // Replace takes the match the last Find selected.
    View()->setCursorPosition(0, 0);
    Search("int", "", &TSearchForm::FindButton,
           [](TSearchForm* f) { f->WholeWords->setChecked(false); f->CaseSensitive->setChecked(true); });
    Search("int", "long", &TSearchForm::ReplaceButton);
    EXPECT_EQ(View()->text(), "long a; int ab; INT a;\n");

    // Replace All from the start, case-insensitive, and Find Again repeats it.
    View()->setCursorPosition(0, 0);
    Search("a", "bb", &TSearchForm::ReplaceAllButton, [](TSearchForm* f) {
        f->CaseSensitive->setChecked(false);
        f->WholeWords->setChecked(true);
    });
    // Case-insensitive whole words: both lone "a"s become "bb" and "ab" is left.
    EXPECT_EQ(View()->text(), "long bb; int ab; INT bb;\n");
    // The shared dialog's fields are changed directly; Find Again then repeats the last action,
    // Replace All, with "bb" and "bbb".
    forms.SearchForm->SearchText->setText("bb");
    forms.SearchForm->ReplacementText->setText("bbb");
    View()->setCursorPosition(0, 0);
    Trigger("FindAgain");
    EXPECT_EQ(View()->text(), "long bbb; int ab; INT bbb;\n");
}

TEST_F(EditorTest, FindBackwardsFromTheFirstLineAndNotFound)
{
    editor->ShowFile(WriteFile("F.java", "x1\nx2\nx3\n"));
    View()->setCursorPosition(1, 1);
    Search("x", "", &TSearchForm::FindButton, [](TSearchForm* f) {
        f->Backwards->setChecked(true);
        f->FromStart->setChecked(true);   // ignored from the dialog: starts at the caret
    });
    int line = 0, index = 0;
    View()->getSelection(&line, &index, &line, &index);
    EXPECT_EQ(line, 1);
    // Through the action, "From first line" counts; backwards that is the last line.
    Trigger("FindAgain");
    View()->getSelection(&line, &index, &line, &index);
    EXPECT_EQ(line, 2);

    // A search with no match reports it in the status bar.
    forms.SearchForm->SearchText->setText("nowhere");
    Trigger("FindAgain");
    EXPECT_EQ(editor->statusBar()->currentMessage(), "Search string 'nowhere' not found");
}

TEST_F(EditorTest, SearchDialogResultsAndMemory)
{
    TSearchForm* form = forms.SearchForm;
    // One choice of each group starts selected.
    EXPECT_TRUE(form->EntireFile->isChecked());
    EXPECT_TRUE(form->Forwards->isChecked());
    EXPECT_TRUE(form->FromCursor->isChecked());
    EXPECT_FALSE(form->CaseSensitive->isChecked());
    EXPECT_FALSE(form->WholeWords->isChecked());
    form->Backwards->setChecked(true);
    EXPECT_TRUE(form->FromCursor->isChecked());   // the groups do not exclude each other
    // exec returns a different code per button, Find 2, Replace 3, Replace All 4 and Close 1, and
    // LastResult keeps it.
    const std::pair<QPushButton* TSearchForm::*, int> buttons[] = {
        {&TSearchForm::FindButton, 2}, {&TSearchForm::ReplaceButton, 3},
        {&TSearchForm::ReplaceAllButton, 4}, {&TSearchForm::CloseButton, 1}};
    for (const auto& [button, result] : buttons) {
        OnNextModal([button = button](QWidget* m) {
            auto* f = static_cast<TSearchForm*>(m);
            f->SearchText->setText("word");
            (f->*button)->click();
        });
        EXPECT_EQ(form->exec(), result);
        EXPECT_EQ(form->LastResult(), result);
    }
    // Reopened, the dialog keeps the last search text selected and the Backwards choice; Esc gives
    // 1, as Close does.
    OnNextModal([](QWidget* m) {
        auto* f = static_cast<TSearchForm*>(m);
        EXPECT_EQ(f->SearchText->selectedText(), "word");   // kept and selected
        EXPECT_TRUE(f->Backwards->isChecked());
        f->reject();                                        // Esc
    });
    EXPECT_EQ(form->exec(), 1);
}

TEST_F(EditorTest, InsertTemplateAppendsAfterTheLastLine)
{
    editor->ShowFile(WriteFile("T.java", "// first\n// last"));
    Trigger("InsertTemplate");
    const QStringList lines = Current()->Text().split('\n');
    ASSERT_GE(lines.size(), 27);
    EXPECT_EQ(lines[1], "// last");
    EXPECT_EQ(lines.mid(2, 25), ProgramTemplateLines());
    EXPECT_EQ(lines[7], " * This comment should contain a description of the class. What it ");
    EXPECT_EQ(lines[9], " *  ");
}

TEST_F(EditorTest, CodeTemplatesExpandAtTheCaret)
{
    struct Case {
        const char* typed;
        const char* text;   // "|" where the caret ends
    };
    // Each typed name is expanded in place: the two blanks before forc also indent the loop's
    // inner lines, and the new file's tab indent appears in tryc.
    const Case cases[] = {
        {"  forc", "  for ( int i = 0; i < |; i++ ) {\n  \n  }"},
        {"debu", "System.out.println(\"|\");"},
        {"tryc", "try {\n\t|\n}\ncatch ( ) {\n\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Trigger("NewFile");
        Type(c.typed);
        Trigger("ShowCodeTemplates");
        // The caret position is counted in bytes from the start of the text, the same as the index
        // of '|' in these ASCII texts.
        const int caret = int(View()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        QString expected = c.text;
        EXPECT_EQ(caret, expected.indexOf('|'));
        EXPECT_EQ(View()->text(), expected.remove('|'));
        Current()->SetModified(false);
    }
    // A prefix that several names share shows the chooser.
    Trigger("NewFile");
    Type("met");
    Trigger("ShowCodeTemplates");
    EXPECT_TRUE(View()->isListActive());
    View()->cancelList();
}

TEST_F(EditorTest, LineMarks)
{
    editor->ShowFile(WriteFile("M.java", "a\nb\nc"));
    CQIDESource* file = Current();
    file->MarkLine(2, "BreakPoint", true);
    EXPECT_TRUE(file->LineMarked(2, "BreakPoint"));
    EXPECT_FALSE(file->LineMarked(2, "CurrentLine"));
    EXPECT_NE(View()->markersAtLine(1), 0u);
    file->MarkLine(2, "BreakPoint", false);
    EXPECT_EQ(View()->markersAtLine(1), 0u);

    // Beyond the last line, before the first, or an unknown name: nothing.
    for (int line : {0, 4, 100})
        file->MarkLine(line, "BreakPoint", true);
    file->MarkLine(1, "Error line", true);
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(View()->markersAtLine(line), 0u);

    file->SetCurrentLine(3);
    EXPECT_TRUE(file->LineMarked(3, "CurrentLine"));
    int line = 0, index = 0;
    View()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    file->ClearCurrentLine();
    EXPECT_FALSE(file->LineMarked(3, "CurrentLine"));

    // Marks belong to the file: they stay while another file is shown.
    file->MarkLine(1, "BreakPoint", true);
    // The view now shows N.java, whose first line has no marker, while M.java's breakpoint is
    // still reported.
    editor->ShowFile(WriteFile("N.java", "n\n"));
    EXPECT_TRUE(file->LineMarked(1, "BreakPoint"));
    EXPECT_EQ(View()->markersAtLine(0), 0u);
}

TEST_F(EditorTest, OpenClassAtCursor)
{
    const QString root = temp.path() + "/cp";
    QDir().mkpath(root + "/a/deep");
    QDir().mkpath(root + "/b");
    QFile(root + "/a/deep/Uart.java").open(QIODevice::WriteOnly);
    QFile(root + "/b/Uart.java").open(QIODevice::WriteOnly);
    // The class path starts and ends with ';', so it has empty entries around the one folder.
    Options.ClassPath = ";" + root.toStdString() + ";";

    editor->ShowFile(WriteFile("Main.java", "Uart.send(1); Nothing.x();\n"));
    // Index 2 lies inside "Uart"; of the two Uart.java files the one under a/deep is opened.
    View()->setCursorPosition(0, 2);
    Trigger("OpenClass");
    EXPECT_EQ(Current()->FullPath(), root + "/a/deep/Uart.java");

    // Already open (in any folder): its tab is selected without a search.
    editor->EditorTab()->setCurrentIndex(0);
    // The file is removed from disk, so finding it again proves the open tab is reused.
    QFile::remove(root + "/a/deep/Uart.java");
    View()->setCursorPosition(0, 2);
    Trigger("OpenClass");
    EXPECT_EQ(Current()->FullPath(), root + "/a/deep/Uart.java");

    editor->EditorTab()->setCurrentIndex(0);
    editor->ClearStatus();
    // Index 16 lies inside "Nothing", which no folder holds: no tab opens and no status line is
    // written.
    View()->setCursorPosition(0, 16);
    Trigger("OpenClass");
    EXPECT_EQ(editor->EditorTab()->count(), 2);
    EXPECT_TRUE(StatusLines().isEmpty());
}

TEST_F(EditorTest, AKeyInTheEditorEndsTheCurrentLineMarkAndShowsThePanels)
{
    editor->ShowFile(WriteFile("K.java", "a\nb\nc\n"));
    CQIDESource* file = Current();
    TDebugSession& debugger = editor->Controller().Debugger();
    debugger.ShowCurrentLine(editor->Documents().CurrentFilePath(), 2);
    ASSERT_TRUE(file->LineMarked(2, "CurrentLine"));
    editor->statusBar()->showMessage("Compile Successful");
    EXPECT_FALSE(editor->Controller().IsSourceEdited());

    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(View(), &press);
    // One typed key marks the source edited, drops the current line mark in both the file and the
    // debugger, and clears the status bar message.
    EXPECT_TRUE(editor->Controller().IsSourceEdited());
    EXPECT_FALSE(file->LineMarked(2, "CurrentLine"));
    EXPECT_FALSE(debugger.CurrentLine());
    EXPECT_EQ(editor->statusBar()->currentMessage(), "");
}

TEST(TextFormat, Detection)
{
    struct Case {
        const char* name;
        QByteArray text;
        int eolMode;
        bool useTabs;
        int indentWidth;
    };
    const int lf = QsciScintilla::EolUnix, crlf = QsciScintilla::EolWindows, cr = QsciScintilla::EolMac;
    // Each case gives the text, the expected line break mode, tab use and indent width. Tabs of
    // width 2 hold for a new, empty file; javadoc star lines and blank-only lines count for
    // neither kind of indent, and "mostly blanks", with two lines indented by two blanks and one
    // by a tab, gives blanks of width 2.
    const Case cases[] = {
        {"empty: a new file's", "", lf, true, 2},
        {"CRLF", "a\r\nb\r\nc\n", crlf, true, 2},
        {"LF", "a\nb\nc\r\n", lf, true, 2},
        {"CR", "a\rb\r", cr, true, 2},
        {"tabs", "class A {\n\tint x;\n\t\tint y;\n}\n", lf, true, 2},
        {"four blanks", "class A {\n    int x;\n        int y;\n}\n", lf, false, 4},
        {"javadoc blanks do not count", "/**\n * a\n * b\n */\nclass A {\n\tint x;\n}\n", lf, true, 2},
        {"blank lines do not count", "class A {\n   \n  \n\tint x;\n}\n", lf, true, 2},
        {"mostly blanks", "  a\n  b\n\tc\n", lf, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTextFormat format = DetectTextFormat(c.text);
        EXPECT_EQ(format.eolMode, c.eolMode);
        EXPECT_EQ(format.useTabs, c.useTabs);
        EXPECT_EQ(format.indentWidth, c.indentWidth);
    }
}

TEST_F(EditorTest, EnterKeepsTheFilesLineBreaksAndIndentation)
{
    struct Case {
        const char* name;
        QByteArray text;
        int line;   // Enter at the end of this line
        QByteArray saved;
    };
    const Case cases[] = {
        {"CRLF and blanks", "class A {\r\n    int x;\r\n}\r\n", 1,
         "class A {\r\n    int x;\r\n    \r\n}\r\n"},
        {"LF and tabs", "class A {\n\tint x;\n}\n", 1, "class A {\n\tint x;\n\t\n}\n"},
        {"CR", "class A {\r  int x;\r}\r", 1, "class A {\r  int x;\r  \r}\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFile("E.java", c.text);
        editor->ShowFile(path);
        // The caret goes to the end of the line's text, the line break characters not counted, so
        // Enter adds a line after it.
        View()->setCursorPosition(c.line, int(View()->text(c.line).remove('\r').remove('\n').size()));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(View(), &enter);
        Trigger("SaveFile");
        // The new line carries the file's own break and copies the previous line's indentation:
        // four blanks, a tab or two blanks.
        EXPECT_EQ(ReadFile(path), c.saved);
        Trigger("CloseFile");
    }
}

TEST_F(EditorTest, TemplatesUseTheFilesLineBreaksAndIndentation)
{
    const QString path = WriteFile("T.java", "class T {\r\n    int x;\r\n}");
    editor->ShowFile(path);
    View()->setCursorPosition(2, 1);
    // The typed break and the template land in a file with CRLF and four-blank indents: the
    // template's tab becomes four blanks and every '\n' in the bytes is part of a CRLF.
    Type("\r\ntryc");
    Trigger("ShowCodeTemplates");
    Trigger("InsertTemplate");
    const QByteArray text = Current()->Bytes();
    EXPECT_TRUE(text.startsWith("class T {\r\n    int x;\r\n}\r\ntry {\r\n    \r\n}\r\ncatch"));
    EXPECT_FALSE(text.contains('\t'));
    EXPECT_EQ(text.count("\r\n"), text.count('\n'));
}

TEST_F(EditorTest, SearchResultsStayInTheStatusBar)
{
    editor->ShowFile(WriteFile("S.java", "a a b\n"));
    View()->setCursorPosition(0, 0);
    // The dialog's outcomes, not found or the replace count, stay in the status bar after events
    // are processed.
    Search("nowhere", "", &TSearchForm::FindButton);
    QApplication::processEvents();
    EXPECT_EQ(editor->statusBar()->currentMessage(), "Search string 'nowhere' not found");
    View()->setCursorPosition(0, 0);
    Search("a", "c", &TSearchForm::ReplaceAllButton);
    QApplication::processEvents();
    EXPECT_EQ(editor->statusBar()->currentMessage(), "2 occurrence(s) replaced");

    // The focus returning from a dialog or menu keeps it; entering the editor does not.
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent back(QEvent::FocusIn, reason);
        QApplication::sendEvent(View(), &back);
        EXPECT_EQ(editor->statusBar()->currentMessage(), "2 occurrence(s) replaced");
    }
    // A click gives the view focus for a mouse reason, which clears the message.
    QFocusEvent click(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(View(), &click);
    EXPECT_EQ(editor->statusBar()->currentMessage(), "");
}

TEST_F(EditorTest, OpenClassFromTheContextMenuTakesTheClickedWord)
{
    const QString root = temp.path() + "/cp";
    QDir().mkpath(root);
    for (const char* name : {"/Uart.java", "/Timer.java"})
        QFile(root + name).open(QIODevice::WriteOnly);
    Options.ClassPath = root.toStdString();
    editor->ShowFile(WriteFile("Main.java", "Uart.send(1); Timer.wait(2);\n"));
    View()->setCursorPosition(0, 1);   // the caret on Uart, the click on Timer
    // Timer begins at offset 14 of the line, so offset 16 is inside it; the click point is a few
    // pixels right of and below that character's origin.
    const long timer = View()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 0L) + 16;
    const QPoint click(
        int(View()->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, timer)) + 2,
        int(View()->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, timer)) + 4);
    // A timer polling every 5 ms finds the popup whenever it opens, closes it, deletes itself and
    // triggers Open Class; the clicked word, Timer, must win over the caret's Uart.
    auto* timerPoll = new QTimer;
    QObject::connect(timerPoll, &QTimer::timeout, [this, timerPoll] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            timerPoll->stop();
            timerPoll->deleteLater();
            popup->close();
            editor->Action("OpenClass")->trigger();
        }
    });
    timerPoll->start(5);
    emit View()->customContextMenuRequested(click);
    QApplication::processEvents();
    EXPECT_EQ(Current()->FullPath(), root + "/Timer.java");
}

TEST_F(EditorTest, CopyWithAStatusLineSelectedCopiesTheLine)
{
    editor->ShowFile(WriteFile("C.java", "selected text\n"));
    View()->selectAll();
    StatusMessage("[ Error IDE-0002] Unable to open file `x'.");
    editor->activateWindow();
    editor->StatusList()->setFocus();
    editor->StatusList()->setCurrentRow(0);
    QApplication::clipboard()->clear();
    // With the status list focused and a row current, Copy takes that line; with the view focused
    // it copies the editor's selection.
    Trigger("Copy");
    EXPECT_EQ(QApplication::clipboard()->text(), "[ Error IDE-0002] Unable to open file `x'.");
    View()->setFocus();
    Trigger("Copy");
    EXPECT_EQ(QApplication::clipboard()->text(), "selected text\n");
}

TEST_F(EditorTest, EditingActionsNeedAnEditor)
{
    // With a file open these actions are enabled; after the last file is closed they are disabled,
    // and triggering them changes nothing and writes no status line.
    const char* editing[] = {"Undo", "Cut", "Copy", "Paste", "SelectAll"};
    editor->ActionListUpdate();
    for (const char* name : editing)
        EXPECT_TRUE(editor->Action(name)->isEnabled()) << name;
    Trigger("CloseFile");
    ASSERT_EQ(editor->EditorTab()->count(), 0);
    editor->ClearStatus();
    editor->ActionListUpdate();
    for (const char* name : editing) {
        EXPECT_FALSE(editor->Action(name)->isEnabled()) << name;
        editor->Action(name)->trigger();   // a disabled action does nothing
    }
    EXPECT_TRUE(StatusLines().isEmpty());
    // A status line to copy enables Copy alone.
    StatusMessage("a line");
    editor->StatusList()->setFocus();
    editor->ActionListUpdate();
    EXPECT_TRUE(editor->Action("Copy")->isEnabled());
    EXPECT_FALSE(editor->Action("Cut")->isEnabled());
}

TEST_F(EditorTest, FromFirstLineAppliesToOneFindAgain)
{
    editor->ShowFile(WriteFile("F.java", "x\nx\nx\n"));
    View()->setCursorPosition(1, 0);
    Search("x", "", &TSearchForm::FindButton, [](TSearchForm* f) { f->FromStart->setChecked(true); });
    auto selectedLine = [this] {
        int line = 0, index = 0;
        View()->getSelection(&line, &index, &line, &index);
        return line;
    };
    EXPECT_EQ(selectedLine(), 1);   // the dialog starts at the caret
    std::vector<int> lines;
    for (int i = 0; i < 3; ++i) {
        Trigger("FindAgain");
        lines.push_back(selectedLine());
    }
    EXPECT_EQ(lines, (std::vector<int>{0, 1, 2}));
    forms.SearchForm->FromStart->setChecked(false);
}
