// The action-update rule, find and replace, the templates, line marks and Open Class.
#include "EditorConfig.h"
#include "IdeFixture.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

class EditorTest : public IdeFixture {
protected:
    // Shows the Find and Replace dialog, fills it and presses `button`.
    void Search(const QString& find, const QString& replace, QPushButton* TSearchForm::*button,
                std::function<void(TSearchForm*)> options = {})
    {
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

TEST_F(EditorTest, ActionUpdateTable)
{
    struct Case {
        const char* name;
        bool session, connection, running;
        QStringList enabled, disabled;
    };
    const Case cases[] = {
        {"idle", false, false, false, {"ShowMessage", "SaveFileAs", "OpenHelp"},
         {"Run", "StepInto", "StepOver", "JogInto", "Stop", "Reset", "ShowDebugger", "ExitDebugger"}},
        {"stopped in a session", true, true, false,
         {"Run", "StepInto", "StepOver", "JogInto", "Reset", "ShowDebugger", "ExitDebugger"}, {"Stop"}},
        {"running in a session", true, true, true, {"Stop", "Reset", "ShowDebugger"},
         {"Run", "StepInto", "StepOver", "JogInto"}},
        {"session without connection", true, false, false, {"ShowDebugger"},
         {"Run", "Stop", "Reset", "ExitDebugger"}},
        {"connection only", false, true, false, {"ExitDebugger"}, {"Run", "Reset", "ShowDebugger"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->debugSessionActive = c.session;
        editor->connectionExists = c.connection;
        editor->moduleRunning = c.running;
        editor->ActionListUpdate();
        for (const QString& name : c.enabled)
            EXPECT_TRUE(editor->Action(name)->isEnabled()) << name.toStdString();
        for (const QString& name : c.disabled)
            EXPECT_FALSE(editor->Action(name)->isEnabled()) << name.toStdString();
    }
}

TEST_F(EditorTest, FilesProjectsAndThePanels)
{
    // Untitled and unmodified: no Save, Make Project off for the placeholder.
    editor->ActionListUpdate();
    EXPECT_FALSE(editor->Action("SaveFile")->isEnabled());
    EXPECT_FALSE(editor->Action("SaveAll")->isEnabled());
    EXPECT_FALSE(editor->Action("MakeProject")->isEnabled());
    EXPECT_FALSE(editor->Action("SelectProject")->isEnabled());
    EXPECT_FALSE(editor->Action("ProjectOptions")->isEnabled());
    EXPECT_EQ(editor->StatusPanels[1]->text(), "");

    editor->ShowFile(WriteFile("A.java", QByteArray(11, '\n') + "    int x;\n"));
    View()->setCursorPosition(11, 4);
    Type("y");
    editor->ActionListUpdate();
    EXPECT_TRUE(editor->Action("SaveFile")->isEnabled());
    EXPECT_TRUE(editor->Action("SaveAll")->isEnabled());
    EXPECT_TRUE(editor->Action("MakeProject")->isEnabled());
    EXPECT_EQ(editor->StatusPanels[0]->text(), "6 : 12");   // column first
    EXPECT_EQ(editor->StatusPanels[1]->text(), "Modified");
    EXPECT_EQ(editor->StatusPanels[2]->text(), "Insert");
    View()->setOverwriteMode(true);
    Current()->SetReadOnly(true);
    editor->ActionListUpdate();
    EXPECT_EQ(editor->StatusPanels[1]->text(), "Read only");
    EXPECT_EQ(editor->StatusPanels[2]->text(), "Overwrite");
    Current()->SetReadOnly(false);

    Trigger("MakeProject");
    editor->ActionListUpdate();
    EXPECT_TRUE(editor->Action("SelectProject")->isEnabled());
    EXPECT_TRUE(editor->Action("ProjectOptions")->isEnabled());
}

TEST_F(EditorTest, FindReplaceAndFindAgain)
{
    editor->ShowFile(WriteFile("F.java", "int a; int ab; INT a;\n"));
    View()->setCursorPosition(0, 0);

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
    EXPECT_EQ(View()->text(), "long bb; int ab; INT bb;\n");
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
    Options.ClassPath = ";" + root.toStdString() + ";";

    editor->ShowFile(WriteFile("Main.java", "Uart.send(1); Nothing.x();\n"));
    View()->setCursorPosition(0, 2);
    Trigger("OpenClass");
    EXPECT_EQ(Current()->FullPath(), root + "/a/deep/Uart.java");

    // Already open (in any folder): its tab is selected without a search.
    editor->EditorTab->setCurrentIndex(0);
    QFile::remove(root + "/a/deep/Uart.java");
    View()->setCursorPosition(0, 2);
    Trigger("OpenClass");
    EXPECT_EQ(Current()->FullPath(), root + "/a/deep/Uart.java");

    editor->EditorTab->setCurrentIndex(0);
    editor->ClearStatus();
    View()->setCursorPosition(0, 16);
    Trigger("OpenClass");
    EXPECT_EQ(editor->EditorTab->count(), 2);
    EXPECT_TRUE(StatusLines().isEmpty());
}

TEST_F(EditorTest, AKeyInTheEditorEndsTheCurrentLineMarkAndShowsThePanels)
{
    editor->ShowFile(WriteFile("K.java", "a\nb\nc\n"));
    CQIDESource* file = Current();
    file->SetCurrentLine(2);
    editor->currentLineHolder = file;
    editor->statusBar()->showMessage("Compile Successful");
    EXPECT_FALSE(editor->sourceEdited);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(View(), &press);
    EXPECT_TRUE(editor->sourceEdited);
    EXPECT_FALSE(file->LineMarked(2, "CurrentLine"));
    EXPECT_EQ(editor->currentLineHolder, nullptr);
    EXPECT_EQ(editor->statusBar()->currentMessage(), "");
}

TEST_F(EditorTest, AKeyOfTwoEnabledActionsGoesToTheFirst)
{
    // In a session both Compile and Run sit on F9; Compile comes first in the list.
    editor->debugSessionActive = editor->connectionExists = true;
    editor->ActionListUpdate();
    ASSERT_TRUE(editor->Action("Run")->isEnabled());
    int compiled = 0, ran = 0;
    QObject::connect(editor->Action("CompileFile"), &QAction::triggered, [&] { ++compiled; });
    QObject::connect(editor->Action("Run"), &QAction::triggered, [&] { ++ran; });
    editor->activateWindow();
    View()->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F9, Qt::NoModifier);
    QApplication::sendEvent(View(), &press);
    QApplication::sendEvent(View(), &release);
    EXPECT_EQ(compiled + ran, 1);
    EXPECT_EQ(compiled, 1);
}
