// The main window: layout, actions, menus, the action-update rule, the status list and
// the window's own events. File handling is in TEditorFormFiles.cpp, the editing helpers
// and dialogs in TEditorFormTools.cpp.
#include "TEditorForm.h"

#include "CQIDESource.h"
#include "EError.h"
#include "EditorConfig.h"
#include "FramePlacement.h"
#include "TClassIndex.h"
#include "LinkThread.h"
#include "TDebugPort.h"
#include "TMessageForm.h"
#include "TModuleSession.h"
#include "TProgressForm.h"
#include "TBoardForm.h"
#include "TDataViewForm.h"
#include "TEditorFormDebugOwner.h"
#include "TSXComm.h"
#include "TIconSet.h"
#include "TJavaLexer.h"
#include "TLineInfo.h"
#include "TQIDETabControl.h"
#include "TStatusItem.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QShortcutEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumStatusHeight = 80;

// A caption that drops down its menu, drawn without the drop-down arrow, as a menu bar
// shows its titles. (A style sheet would do it too, but it drops the palette's text
// colour under some styles.)
class TMenuButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.features &= ~QStyleOptionToolButton::HasMenu;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
    QSize sizeHint() const override
    {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.features &= ~QStyleOptionToolButton::HasMenu;
        const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
        return style()->sizeFromContents(QStyle::CT_ToolButton, &option, caption, this);
    }
};

} // namespace

TEditorForm::TEditorForm(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(kTitle);
    setWindowIcon(TIconSet::Icon("app"));
    resize(710, 544);
    mainFrame = QRect(QPoint(0, 0), size());
    DebugPort = std::make_unique<TDebugPort>();
    session = std::make_unique<TModuleSession>(*DebugPort);
    session->hooks.appendText = [this](const std::string& text) { AppendText(text); };
    session->hooks.endDebug = [this] {
        // The module ended debugging (an uncaught exception). During a build the worker
        // holds the connection: the end waits for it on the UI thread.
        if (QThread::currentThread() != thread() || WorkerRunning())
            QMetaObject::invokeMethod(this, [this] { EndDebug(); }, Qt::QueuedConnection);
        else
            EndDebug();
    };
    session->hooks.checkCancel = [this] {
        if (LinkThread* running = worker.load())
            running->CheckCancel();
    };
    session->hooks.setProgressMax = [this](int value) {
        if (LinkThread* running = worker.load())
            running->SetProgressMax(value);
    };
    session->hooks.setProgressPosition = [this](int value) {
        if (LinkThread* running = worker.load())
            running->SetProgressPosition(value);
    };
    CreateDebugSession();
    caption = kTitle;
    askQuestion = [](QWidget* owner, const QString& text) {
        return static_cast<int>(QMessageBox::information(
            owner, "Information", text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes));
    };
    inform = [](QWidget* owner, const QString& text) { QMessageBox::information(owner, "Information", text); };
    openDialog = [](QWidget* owner, const QString& folder) {
        return QFileDialog::getOpenFileNames(owner, "Open", folder,
                                             "Java Source (*.java);;All Files (*)");
    };
    saveDialog = [](QWidget* owner, const QString& folder, const QString& name) {
        QFileDialog dialog(owner, "Save As", folder, "Java source (*.java);;All Files (*)");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("java");
        if (!name.isEmpty())
            dialog.selectFile(name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    askSave = [](QWidget* owner, const QString& text) {
        return static_cast<int>(QMessageBox::question(
            owner, "Closing", text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
            QMessageBox::Yes));
    };
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    CreateLayout();
    CreateActions();
    CreateMenus();
    qApp->installEventFilter(this);
    SetStatusSink(this);
    ClearStatus();
    OpenSource(QString());
    setAcceptDrops(true);
    ActionListUpdate();
}

TEditorForm::~TEditorForm()
{
    // A worker still running (closeEvent waits for it; a test may not) ends first.
    if (LinkThread* running = worker.load()) {
        running->RequestCancel();
        running->wait();
    }
    session.reset();
    SetStatusSink(nullptr);
    qApp->removeEventFilter(this);
    // The files go before the editor that may still show one of them.
    EditorMemo->setDocument(QsciDocument());
    while (EditorTab->count() > 0) {
        std::unique_ptr<CQIDESource> source = EditorTab->TakeSource(0);
        source->SetShownIn(nullptr);
    }
}

void TEditorForm::SetForms(const TForms& all)
{
    forms = all;
    if (forms.MessageForm)
        forms.MessageForm->queueChar = [this](char c) {
            // While a build makes the connection, typed characters are dropped.
            if (TSXComm* comm = WorkerRunning() ? nullptr : JVM())
                comm->QueueTerminalChar(c);
        };
    if (forms.ProgressForm)
        forms.ProgressForm->requestCancel = [this] {
            if (LinkThread* running = worker.load())
                running->RequestCancel();
        };
}

void TEditorForm::CreateLayout()
{
    MenuBar = addToolBar("Menus");
    MenuBar->setMovable(false);
    MenuBar->setFloatable(false);
    MenuBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    MenuBar->setObjectName("MenuBar");
    addToolBarBreak();
    ToolBar = addToolBar("Tools");
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(24, 24));
    ToolBar->setObjectName("ToolBar");

    auto* editorArea = new QWidget(this);
    auto* editorLayout = new QVBoxLayout(editorArea);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    EditorTab = new TQIDETabControl(editorArea);
    EditorTab->getImageIndex = [this](int index) { return EditorTabGetImageIndex(index); };
    EditorMemo = new QsciScintilla(editorArea);
    lexer = new TJavaLexer(EditorMemo);
    lexer->ApplyScheme(TJavaLexer::IsDark(QApplication::palette()));
    ConfigureEditorView(EditorMemo);
    AttachLexer(EditorMemo, lexer);
    editorLayout->addWidget(EditorTab);
    editorLayout->addWidget(EditorMemo, 1);

    StatusPanel = new QWidget(this);
    auto* statusLayout = new QVBoxLayout(StatusPanel);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    StatusList = new QListWidget(StatusPanel);
    StatusList->setSelectionMode(QAbstractItemView::SingleSelection);
    StatusList->setUniformItemSizes(true);
    QFont listFont = TJavaLexer::EditorFont();
    StatusList->setFont(listFont);
    statusLayout->addWidget(StatusList);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->addWidget(editorArea);
    Splitter->addWidget(StatusPanel);
    Splitter->setCollapsible(0, false);
    Splitter->setCollapsible(1, true);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    setCentralWidget(Splitter);

    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    StatusPanels[0]->setMinimumWidth(75);
    StatusPanels[0]->setAlignment(Qt::AlignCenter);
    StatusPanels[1]->setMinimumWidth(75);
    StatusPanels[2]->setText("Insert");
    statusBar()->addWidget(StatusPanels[0]);
    statusBar()->addWidget(StatusPanels[1]);
    statusBar()->addWidget(StatusPanels[2], 1);
    statusBar()->setSizeGripEnabled(true);

    connect(EditorTab, &QTabBar::currentChanged, this, [this](int index) { EditorTabChange(index); });
    connect(EditorTab, &QTabBar::tabCloseRequested, this, [this](int index) {
        Guarded([this, index] { TabCloseClick(index); });
        ScheduleUpdate();
    });
    connect(StatusList, &QListWidget::itemDoubleClicked, this, [this] { Guarded([this] { StatusListDblClick(); }); });
    connect(EditorMemo, &QsciScintilla::customContextMenuRequested, this,
            [this](const QPoint& position) { EditorContextMenu(position); });
    connect(EditorMemo, &QsciScintilla::cursorPositionChanged, this, [this] { ScheduleUpdate(); });
    connect(EditorMemo, &QsciScintilla::modificationChanged, this, [this] { ScheduleUpdate(); });
    connect(EditorMemo, &QsciScintilla::userListActivated, this, [this](int id, const QString& entry) {
        if (id == kCompletionList)
            CompletionChosen(entry);
        else
            TemplateChosen(id, entry);
    });
    connect(EditorMemo, &QsciScintillaBase::SCN_CHARADDED, this, [this](int character) {
        if (character == '.')
            ShowCompletion();
    });
    EditorMemo->installEventFilter(this);
    EditorMemo->viewport()->installEventFilter(this);
    connect(EditorMemo, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char*, int, int, int, int, int, int, int) {
                constexpr int kTextChanged = QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT;
                if (keyInEditor && (type & kTextChanged))
                    EditorMemoKeyDown();
            });
    connect(EditorMemo, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) { EditorMemoClickGutter(line); });
}

void TEditorForm::CreateActions()
{
    struct Row {
        const char* name;
        const char* caption;
        const char* hint;
        QKeySequence shortcut;
        const char* icon;
        std::function<void()> handler;
    };
    const Row rows[] = {
        {"NewFile", "New", "Create a new file", QKeySequence("Ctrl+N"), "new", [this] { NewFileExecute(); }},
        {"InsertTemplate", "Insert Template", "Insert a code template into the file", {}, nullptr, [this] { InsertTemplateExecute(); }},
        {"OpenFile", "Open...", "Open an existing file", QKeySequence("Ctrl+O"), "open", [this] { OpenFileExecute(); }},
        {"SaveFile", "Save", "Save the current file", QKeySequence("Ctrl+S"), "save", [this] { SaveFileExecute(); }},
        {"SaveFileAs", "Save As...", "Save the current file with a new name", {}, nullptr, [this] { SaveFileAsExecute(); }},
        {"SaveAll", "SaveAll", "Save all open files", {}, "saveall", [this] { SaveAllExecute(); }},
        {"CloseFile", "Close", "Close the current file", QKeySequence("Ctrl+F4"), "close", [this] { CloseFileExecute(); }},
        {"Print", "Print", "Print the current file", QKeySequence("Ctrl+P"), "print", [this] { PrintExecute(); }},
        {"Exit", "Exit", "Exit this program", {}, "exit", [this] { close(); }},
        {"Undo", "Undo", "Undo the last editor action", QKeySequence("Ctrl+Z"), "undo", [this] { CurrentSource()->View()->undo(); }},
        {"Cut", "Cu&t", "Cut the currently selected text", QKeySequence("Ctrl+X"), "cut", [this] { CurrentSource(); EditorMemo->cut(); }},
        {"Copy", "&Copy", "Copy the currently selected text", QKeySequence("Ctrl+C"), "copy", [this] { CopyExecute(); }},
        {"Paste", "&Paste", "Paste the text from the last cut or copy operation", QKeySequence("Ctrl+V"), "paste", [this] { CurrentSource(); EditorMemo->paste(); }},
        {"SelectAll", "Select All", "", QKeySequence("Ctrl+A"), nullptr, [this] { CurrentSource(); EditorMemo->selectAll(); }},
        {"FindAndReplace", "&Find and Replace...", "Find and/or replace text in the file", QKeySequence("Ctrl+F"), "find", [this] { FindAndReplaceExecute(); }},
        {"FindAgain", "Find Again", "Repeat the last find operation", QKeySequence("F3"), nullptr, [this] { FindAgainExecute(true); }},
        {"ShowCodeTemplates", "Show Code Templates", "Show code templates in the editor", QKeySequence("Ctrl+J"), nullptr, [this] { ShowCodeTemplatesExecute(); }},
        {"OpenClass", "Open Class at Cursor", "", {}, nullptr, [this] { OpenClassExecute(); }},
        {"CompileFile", "Compile", "Compile the current file", QKeySequence("F9"), "compile", [this] { CompileFileExecute(); }},
        {"Link", "Link", "", {}, nullptr, [this] { LinkExecute(); }},
        {"Program", "Program", "Compile and download the current program", QKeySequence("Ctrl+R"), "program", [this] { ProgramExecute(); }},
        {"Debug", "Debug", "Compile and download the program and start the debugger", QKeySequence("Ctrl+D"), "debug", [this] { DebugExecute(); }},
        {"ResumeDebug", "Resume Debug", "Enter the debugger without reprogramming the Corvane Brelk", {}, "resume", [this] { ResumeDebugExecute(); }},
        {"Identify", "Identify...", "Identify attached devices", {}, nullptr, [this] { IdentifyExecute(); }},
        {"TestCon", "Test Connection", "Test the connection with the Corvane Brelk", {}, nullptr, [this] { TestConExecute(); }},
        {"MakeProject", "Make Project", "Make the current file into a project", {}, nullptr, [this] { MakeProjectExecute(); }},
        {"SelectProject", "Select Project", "Select this project and make it the active project", {}, nullptr, [this] { SelectProjectExecute(); }},
        {"ProjectOptions", "Project Options...", "Show the project options dialog box", {}, nullptr, [this] { ProjectOptionsExecute(); }},
        {"SaveDesktop", "Save Desktop", "Save the current window layout", {}, nullptr, [this] { SaveDesktopExecute(); }},
        {"GlobalOptions", "Global Options...", "Show the global options dialog box", {}, "options", [this] { GlobalOptionsExecute(); }},
        {"ToggleBreakpoint", "Breakpoint", "Toggle whether there is a breakpoint on the current line", QKeySequence("Ctrl+B"), "breakpoint", [this] { ToggleBreakpointExecute(); }},
        {"Run", "Run", "Run the program", QKeySequence("F9"), "run", [this] { RunButtonClick(); }},
        {"Stop", "Stop", "Stop a running program", QKeySequence("F8"), "stop", [this] { StopExecute(); }},
        {"StepInto", "Step Into", "Step a single line, and into methods", QKeySequence("F7"), nullptr, [this] { StepButtonClick(); }},
        {"StepOver", "Step Over", "Step a single line, and over any methods", QKeySequence("F8"), nullptr, [this] { StepOverExecute(); }},
        {"Reset", "Reset", "Reset the Corvane Brelk", QKeySequence("Ctrl+F2"), nullptr, [this] { ResetExecute(); }},
        {"RunToCursor", "Run to Cursor", "Run the program to the line of the cursor", QKeySequence("F4"), nullptr, [this] { RunToCursorExecute(); }},
        {"JogInto", "Jog", "Continuous perform a step into", {}, nullptr, [this] { JogIntoExecute(); }},
        {"ShowDebugger", "Show Debug Window", "Show the debug window", {}, nullptr, [this] { ShowDebuggerExecute(); }},
        {"ShowMessage", "Messages", "Show the message window", {}, nullptr, [this] { ShowMessageExecute(); }},
        {"ShowBoard", "Board", "Show the simulated module's board", {}, nullptr, [this] { ShowBoardExecute(); }},
        {"ExitDebugger", "Exit Debugger", "Close the debugger", {}, nullptr, [this] { ExitDebuggerExecute(); }},
        {"OpenHelp", "Help", "Get help for the current file", QKeySequence("F1"), "help", [this] { OpenHelpExecute(); }},
        {"About", "About...", "Find out about the program", {}, "about", [this] { AboutExecute(); }},
    };
    for (const Row& row : rows) {
        auto* action = new QAction(row.caption, this);
        action->setObjectName(row.name);
        action->setToolTip(*row.hint ? row.hint : QString(row.caption).remove('&'));
        action->setStatusTip(row.hint);
        if (!row.shortcut.isEmpty())
            action->setShortcut(row.shortcut);
        // Editing keys belong to the editor while it has the focus; the window's
        // copies of them act only through the menus and buttons.
        action->setShortcutContext(Qt::WindowShortcut);
        if (row.icon)
            action->setIcon(TIconSet::Icon(row.icon));
        const std::function<void()> handler = row.handler;
        connect(action, &QAction::triggered, this, [this, handler] {
            Guarded(handler);
            ScheduleUpdate();
        });
        addAction(action);
        action->installEventFilter(this);
        Actions.insert(row.name, action);
        ordered.push_back(action);
    }
    // The window's shortcuts win over the editor's own key bindings (Scintilla binds
    // Ctrl+D, for one, to duplicating a line).
    QsciCommandSet* commands = EditorMemo->standardCommands();
    for (QAction* action : std::as_const(Actions)) {
        if (action->shortcut().isEmpty())
            continue;
        const int key = action->shortcut()[0].toCombined();
        for (QsciCommand* command : commands->commands()) {
            if (command->key() == key)
                command->setKey(0);
            if (command->alternateKey() == key)
                command->setAlternateKey(0);
        }
    }
    Action("GlobalOptions")->setIconText("Options...");
    Action("ResumeDebug")->setIconText("Resume");
    // Disabled until the first update, as they start.
    Action("StepOver")->setEnabled(false);
    Action("ShowDebugger")->setEnabled(false);
}

void TEditorForm::CreateMenus()
{
    auto fill = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (!*name)
                menu->addSeparator();
            else if (QString(name) == "Reopen")
                menu->addMenu(ReopenMenu);
            else
                menu->addAction(Action(name));
        }
    };
    FileMenu = new QMenu("&File", this);
    EditMenu = new QMenu("&Edit", this);
    ProjectMenu = new QMenu("&Project", this);
    DebugMenu = new QMenu("&Debug", this);
    HelpMenu = new QMenu("&Help", this);
    ReopenMenu = new QMenu("Reopen", this);
    ReopenMenu->menuAction()->setStatusTip("Reopen a recent file");
    ReopenMenu->setToolTipsVisible(true);
    fill(FileMenu, {"NewFile", "InsertTemplate", "", "OpenFile", "Reopen", "", "SaveFile",
                    "SaveFileAs", "CloseFile", "", "Print", "", "Exit"});
    fill(EditMenu, {"Undo", "", "Cut", "Copy", "Paste", "", "SelectAll", "", "FindAndReplace",
                    "FindAgain", "", "ShowCodeTemplates"});
    fill(ProjectMenu, {"CompileFile", "Link", "", "Program", "Debug", "ResumeDebug", "",
                       "Identify", "TestCon", "", "MakeProject", "SelectProject",
                       "ProjectOptions", "", "SaveDesktop", "GlobalOptions"});
    fill(DebugMenu, {"ToggleBreakpoint", "", "Run", "RunToCursor", "Stop", "StepInto", "StepOver", "Reset", "",
                     "ShowDebugger", "ShowMessage", "ShowBoard", "", "ExitDebugger"});
    fill(HelpMenu, {"OpenHelp", "", "About"});
    connect(FileMenu, &QMenu::aboutToShow, this, [this] { FileMenuClick(); });

    for (QMenu* menu : {FileMenu, EditMenu, ProjectMenu, DebugMenu, HelpMenu}) {
        auto* button = new TMenuButton(MenuBar);
        button->setText(menu->title());
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        MenuBar->addWidget(button);
    }

    for (const char* name : {"NewFile", "OpenFile", "SaveFile", "SaveAll", "", "Cut", "Copy",
                             "Paste", "Undo", "", "GlobalOptions", "", "CompileFile", "Program",
                             "Debug", "ResumeDebug", "", "OpenHelp"}) {
        if (*name)
            ToolBar->addAction(Action(name));
        else
            ToolBar->addSeparator();
    }

    ContextMenu = new QMenu(this);
    fill(ContextMenu, {"OpenClass", "", "Cut", "Copy", "Paste", "Undo", "", "CompileFile",
                       "Debug", "Program", "", "ShowCodeTemplates", "", "MakeProject",
                       "SelectProject", "ProjectOptions", "", "CloseFile"});
}

void TEditorForm::Guarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (const EError& error) {
        error.ReportError();
    }
}

void TEditorForm::ScheduleUpdate()
{
    if (updatePending)
        return;
    updatePending = true;
    QTimer::singleShot(0, this, [this] {
        updatePending = false;
        ActionListUpdate();
    });
}

void TEditorForm::ActionListUpdate()
{
    const int index = EditorTab->currentIndex();
    CQIDESource* file = EditorTab->Source(index);
    const bool hasProject = file && file->Project();
    const bool connection = ConnectionExists();
    const bool building = WorkerRunning();
    const TDebugState state = building ? TDebugState::NoSession : DebugState();
    const bool inSession = state == TDebugState::Stopped || state == TDebugState::Running || state == TDebugState::Jogging;

    Action("MakeProject")->setEnabled(!file || (!file->IsUntitled() && !hasProject));
    Action("SelectProject")->setEnabled(hasProject);
    for (const char* name : {"Run", "StepInto", "StepOver", "JogInto", "RunToCursor"})
        Action(name)->setEnabled(state == TDebugState::Stopped);
    Action("Stop")->setEnabled(state == TDebugState::Running || state == TDebugState::Jogging);
    Action("Reset")->setEnabled(inSession);
    Action("ShowDebugger")->setEnabled(inSession);
    RouteSharedKeys(state);
    Action("Program")->setEnabled(file != nullptr);
    Action("Link")->setEnabled(file != nullptr && !building);
    for (const char* name : {"Debug", "ResumeDebug"})
        Action(name)->setEnabled(file != nullptr);
    // Breakpoints need the tables of a linked program.
    Action("ToggleBreakpoint")->setEnabled(file != nullptr && !building && session->Linker() != nullptr);
    Action("ShowMessage")->setEnabled(true);
    Action("ShowBoard")->setEnabled(true);
    Action("ExitDebugger")->setEnabled(connection && !building);
    // A build reads the options on its thread: they stay as they are until it ends.
    Action("GlobalOptions")->setEnabled(!building);
    Action("ProjectOptions")->setEnabled(activeProjectSource != nullptr && !building);
    Action("SaveFile")->setEnabled(file && file->Modified());
    Action("SaveFileAs")->setEnabled(true);
    anyFileModified = false;
    for (int i = 0; i < EditorTab->count(); ++i)
        anyFileModified = anyFileModified || EditorTab->Source(i)->Modified();
    Action("SaveAll")->setEnabled(anyFileModified);
    Action("OpenHelp")->setEnabled(true);
    // The editing actions need an editor; Copy also copies a selected status line.
    for (const char* name : {"Undo", "Cut", "Paste", "SelectAll"})
        Action(name)->setEnabled(file != nullptr);
    Action("Copy")->setEnabled(file != nullptr || StatusLineToCopy());

    ShowFileNames(file);

    if (!file) {
        StatusPanels[0]->clear();
    } else {
        int line = 0, column = 0;
        file->View()->getCursorPosition(&line, &column);
        StatusPanels[0]->setText(QString("%1 : %2").arg(column + 1).arg(line + 1));
    }
    if (file && file->ReadOnly())
        StatusPanels[1]->setText("Read only");
    else
        StatusPanels[1]->setText(Action("SaveFile")->isEnabled() ? "Modified" : "");
    StatusPanels[2]->setText(file && file->View()->overwriteMode() ? "Overwrite" : "Insert");
}

void TEditorForm::ShowFileNames(const CQIDESource* current)
{
    for (int i = 0; i < EditorTab->count(); ++i) {
        const CQIDESource* source = EditorTab->Source(i);
        const QString caption = source->ShortName() + (source->Modified() ? "*" : "");
        if (EditorTab->tabText(i) != caption)
            EditorTab->setTabText(i, caption);
        EditorTab->setTabToolTip(i, source->IsUntitled() ? QString() : source->FullPath());
    }
    setWindowTitle(current ? current->ShortName() + "[*] \u2014 " + caption : caption);
    setWindowModified(current && current->Modified());
}

void TEditorForm::TabCloseClick(int index)
{
    if (index == EditorTab->currentIndex()) {
        CloseFileExecute();
        return;
    }
    // A background tab's button closes that file; the file shown stays shown.
    CQIDESource* shown = EditorTab->Source(EditorTab->currentIndex());
    if (CloseSource(index) && shown)
        EditorTab->setCurrentIndex(EditorTab->IndexOf(shown));
}

bool TEditorForm::StatusLineToCopy() const
{
    return focusWidget() == StatusList && StatusList->currentItem() != nullptr;
}

void TEditorForm::CopyExecute()
{
    if (StatusLineToCopy()) {
        QGuiApplication::clipboard()->setText(StatusList->currentItem()->text());
        return;
    }
    CurrentSource();
    EditorMemo->copy();
}

void TEditorForm::ShowPanels()
{
    statusBar()->clearMessage();
}

bool TEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    // Two enabled actions on one key (Compile and Run on F9): the first in the action
    // list takes it, where Qt would otherwise do nothing.
    if (event->type() == QEvent::Shortcut && qobject_cast<QAction*>(watched)) {
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->isAmbiguous()) {
            for (QAction* action : ordered)
                if (action->isEnabled() && action->shortcut() == shortcut->key()) {
                    action->trigger();
                    break;
                }
            return true;
        }
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
        ScheduleUpdate();
        break;
    default:
        break;
    }
    if (watched == EditorMemo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier)) {
            SelectNextTab();
            return true;
        }
        if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) {
            ShowCompletion();
            return true;
        }
        // Only a key that changes the text is an edit (see SCN_MODIFIED below); arrows,
        // paging and other caret moves leave the breakpoints alone.
        keyInEditor = true;
        QTimer::singleShot(0, this, [this] { keyInEditor = false; });
    } else if (watched == EditorMemo && event->type() == QEvent::FocusIn) {
        // Entering the editor returns the bar to its panels; the focus coming back from a
        // dialog or a menu does not, or a search's "not found" would never be seen.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ShowPanels();
    } else if (watched == EditorMemo->viewport() &&
               (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        // Files dropped on the editor open as files; text drops stay the editor's.
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasUrls()) {
            if (event->type() == QEvent::DragEnter)
                dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            else
                dropEvent(drop);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TEditorForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The desktop turned dark or light: the editor follows.
    if (event->type() == QEvent::PaletteChange &&
        TJavaLexer::IsDark(palette()) != lexer->Dark()) {
        lexer->ApplyScheme(TJavaLexer::IsDark(palette()));
        AttachLexer(EditorMemo, lexer);
    }
}

void TEditorForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Captions under the icons while every button fits; icons alone otherwise (their
    // names stay in the tips), so that none hides behind the tool bar's overflow.
    if (toolBarFullWidth == 0) {
        ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        toolBarFullWidth = ToolBar->sizeHint().width();
    }
    ToolBar->setToolButtonStyle(width() >= toolBarFullWidth ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void TEditorForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TEditorForm::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile().left(1000);
    event->acceptProposedAction();
    OpenFiles(paths);
    raise();
    activateWindow();
    EditorMemo->setFocus();
}

void TEditorForm::closeEvent(QCloseEvent* event)
{
    // A build ends before the window: its worker may be waiting for this thread.
    if (LinkThread* running = worker.load()) {
        running->RequestCancel();
        WaitForWorker();
    }
    try {
        if (!CloseAllSources()) {
            event->ignore();
            return;
        }
    } catch (const EError& error) {
        // A file that could not be saved stays open, and so does the window.
        error.ReportError();
        event->ignore();
        return;
    }
    event->accept();
}

// --- the status list ---

void TEditorForm::AppendStatus(const std::string& line, std::unique_ptr<TLineInfo> info)
{
    if (QThread::currentThread() == thread()) {
        AppendStatusOnUiThread(line, info.release());
        return;
    }
    TLineInfo* record = info.release();
    QMetaObject::invokeMethod(
        this, [this, line, record] { AppendStatusOnUiThread(line, record); }, Qt::QueuedConnection);
}

void TEditorForm::AppendStatusOnUiThread(const std::string& line, TLineInfo* info)
{
    StatusList->addItem(new TStatusItem(QString::fromStdString(line),
                                        std::unique_ptr<TLineInfo>(info)));
    if (StatusList->count() > 0) {
        StatusList->setCurrentRow(StatusList->count() - 1);
        StatusList->scrollToBottom();
    }
    if (StatusPanelHeight() < kMinimumStatusHeight)
        SetStatusPanelHeight(std::max(savedStatusHeight, kMinimumStatusHeight));
}

void TEditorForm::ClearStatus()
{
    if (StatusPanelHeight() >= 20)
        savedStatusHeight = StatusPanelHeight();
    SetStatusPanelHeight(0);
    StatusList->clear();   // the items own their records
}

int TEditorForm::StatusPanelHeight() const
{
    const QList<int> sizes = Splitter->sizes();
    return sizes.size() > 1 ? sizes[1] : 0;
}

void TEditorForm::SetStatusPanelHeight(int height)
{
    const QList<int> sizes = Splitter->sizes();
    int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        total = std::max(Splitter->height(), height + 100);
    Splitter->setSizes({std::max(0, total - height), height});
}

// --- placement ---

void TEditorForm::PlaceWindow(const std::string& valueName, int value)
{
    if (valueName == "MainLeft")
        mainFrame.moveLeft(value);
    else if (valueName == "MainTop")
        mainFrame.moveTop(value);
    else if (valueName == "MainWidth")
        mainFrame.setWidth(std::max(value, 200));
    else if (valueName == "MainHeight")
        mainFrame.setHeight(std::max(value, 150));
    else if (forms.MessageForm && forms.MessageForm->PlaceWindow(valueName, value))
        return;
    else if (forms.DataViewForm && forms.DataViewForm->PlaceWindow(valueName, value))
        return;
    else if (forms.BoardForm && forms.BoardForm->PlaceWindow(valueName, value))
        return;
    else {
        placement[valueName] = value;
        return;
    }
    ApplyMainPlacement();
}

void TEditorForm::ApplyMainPlacement()
{
    PlaceFrame(*this, mainFrame);
}

void TEditorForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (placedAfterShow)
        return;
    placedAfterShow = true;
    // The window manager's frame is known only once the window is on the screen.
    QTimer::singleShot(0, this, [this] { ApplyMainPlacement(); });
}

int TEditorForm::DesktopWidth() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1024;
}

int TEditorForm::DesktopHeight() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 768;
}
