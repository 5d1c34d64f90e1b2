// The main window: layout, actions, menus, the action-update rule, the status list and
// the window's own events. The editing helpers and dialogs are in TEditorFormTools.cpp,
// the debugging actions in TEditorFormDebug.cpp.
#include "TEditorForm.h"

#include "CQIDESource.h"
#include "EError.h"
#include "EditorConfig.h"
#include "EditorTheme.h"
#include "FramePlacement.h"
#include "SourcePath.h"
#include "TClassIndex.h"
#include "TDocumentSet.h"
#include "TMessageForm.h"
#include "TModuleSession.h"
#include "TProgressForm.h"
#include "TBoardForm.h"
#include "TDataViewForm.h"
#include "TSXComm.h"
#include "TIconSet.h"
#include "TJavaLexer.h"
#include "TLineCounts.h"
#include "TLineInfo.h"
#include "TQIDETabControl.h"
#include "TStatusItem.h"
#include "TUiCalls.h"
#include "tOptions.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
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
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The smallest height, in pixels, that the status panel opens to when a line arrives. A shorter
// panel, including the one ClearStatus collapses to 0, grows to the larger of this and
// savedStatusHeight.
constexpr int kMinimumStatusHeight = 80;

// A caption that drops down its menu, drawn without the drop-down arrow, as a menu bar
// shows its titles. (A style sheet would do it too, but it drops the palette's text
// colour under some styles.)
class TMenuButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Paints through the style with the HasMenu feature cleared, so the style draws the frame and
    // caption but no arrow. The click still drops the menu down, because the menu and popup mode
    // stay set.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.features &= ~QStyleOptionToolButton::HasMenu;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
    // The size is measured with HasMenu cleared, so no room is kept for the arrow. The content is
    // the caption's text with the mnemonic shown as an underline, so "&File" is measured as the
    // width of "File".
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

// The order of steps matters. The layout comes first, because the document set takes the tab
// control, editor and lexer by reference. The controller takes the document set. The line counts
// add their actions after CreateActions and before CreateMenus looks them up by name. The final
// update gives every action its first enabled state.
TEditorForm::TEditorForm(QWidget* parent) : QMainWindow(parent), dialogs(TUserDialogs::Standard())
{
    setWindowTitle(kTitle);
    setWindowIcon(TIconSet::Icon("app"));
    resize(710, 544);
    // The frame starts at the default size at the origin; PlaceWindow later overwrites its parts
    // from stored values and ApplyMainPlacement moves the window there.
    mainFrame = QRect(QPoint(0, 0), size());
    caption = kTitle;
    CreateLayout();
    documents = std::make_unique<TDocumentSet>(*this, *editorTab, *editorMemo, *lexer, dialogs);
    connect(documents.get(), &TDocumentSet::Changed, this, [this] { ScheduleUpdate(); });
    connect(documents.get(), &TDocumentSet::TabShown, this, [this] { ShowPanels(); });
    // The controller gets this window twice: as its owner, and through the IBuildWindow interface
    // it reports to (SetCaption, CompileFinished, ShowReportHead and the status lines).
    IBuildWindow& view = *this;
    controller = std::make_unique<TBuildController>(*this, view, *documents, dialogs);
    CreateActions();
    // The line counts read the editor, the tabs and the controller, so they are made only after
    // all three exist.
    lineCounts = MakeLineCounts(*this, *editorMemo, *editorTab, *controller);
    actions.insert("LineCounts", lineCounts->LineCountsAction());
    actions.insert("HottestMethods", lineCounts->HottestMethodsAction());
    // This is a second receiver of Changed: the counts refresh whenever the window's action update
    // would run.
    connect(documents.get(), &TDocumentSet::Changed, lineCounts, &TLineCounts::Refresh);
    CreateMenus();
    // An application-wide filter, so key, mouse, focus and shortcut events of every object pass
    // eventFilter, which schedules updates and settles keys that two actions share.
    qApp->installEventFilter(this);
    // The destructor clears this again before the document set is destroyed.
    SetStatusSink(this);
    // The window starts with the status panel collapsed to zero height; no height is saved, since
    // the panel is not yet 20 pixels high.
    ClearStatus();
    // An empty path makes a new untitled file, so the window opens with one tab.
    OpenSource(QString());
    setAcceptDrops(true);
    ActionListUpdate();
}

TEditorForm::~TEditorForm()
{
    // A worker still running (closeEvent waits for it; a test may not) ends first: it
    // may still write status lines.
    controller->StopWorker();
    // The counts read the build and the documents: they go before them.
    delete lineCounts;
    // lineCounts is a plain pointer that this window deletes itself; it is cleared so nothing
    // later reads the freed object.
    lineCounts = nullptr;
    // The controller holds the document set by reference, so it goes before the documents.
    controller.reset();
    SetStatusSink(nullptr);
    qApp->removeEventFilter(this);
    // The document set goes last: the controller and the counts that refer to it are gone by now.
    documents.reset();
}

void TEditorForm::SetForms(const TForms& all)
{
    // The forms are kept for ToolDocks and for ActionListUpdate's data view, and the controller
    // gets the same set.
    forms = all;
    controller->SetForms(forms);
    // Characters typed in the message window go to the connection's terminal only when a
    // connection exists and no build worker is running; otherwise JVM() is skipped and the
    // character is lost.
    if (forms.MessageForm)
        forms.MessageForm->queueChar = [this](char c) {
            // While a build makes the connection, typed characters are dropped.
            if (TSXComm* comm = controller->WorkerRunning() ? nullptr : controller->JVM())
                comm->QueueTerminalChar(c);
        };
    // The progress window's cancel reaches the build through the controller.
    if (forms.ProgressForm)
        forms.ProgressForm->requestCancel = [this] { controller->CancelBuild(); };
}

void TEditorForm::SetDialogs(const TUserDialogs& given)
{
    // The document set keeps a reference to this member, not a copy of it, so the new dialogs take
    // effect there too.
    dialogs = given;
}

void TEditorForm::CreateLayout()
{
    // The menus are a fixed tool bar of TMenuButtons rather than a QMenuBar, and so are drawn like
    // the other bars.
    menuBar = addToolBar("Menus");
    menuBar->setMovable(false);
    menuBar->setFloatable(false);
    menuBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    menuBar->setObjectName("MenuBar");
    // The break puts the tool bar on a row of its own below the menu captions.
    addToolBarBreak();
    toolBar = addToolBar("Tools");
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar->setIconSize(QSize(24, 24));
    toolBar->setObjectName("ToolBar");

    auto* editorArea = new QWidget(this);
    auto* editorLayout = new QVBoxLayout(editorArea);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    editorTab = new TQIDETabControl(editorArea);
    editorMemo = new QsciScintilla(editorArea);
    // The lexer is a child of the editor and is destroyed with it.
    lexer = new TJavaLexer(editorMemo);
    // The colour scheme follows the application palette; changeEvent switches it again when the
    // desktop changes between dark and light.
    lexer->ApplyScheme(TJavaLexer::IsDark(QApplication::palette()));
    ConfigureEditorView(editorMemo);
    AttachLexer(editorMemo, lexer);
    editorLayout->addWidget(editorTab);
    // Stretch 1 gives the editor all the height left over once the tab strip has its own.
    editorLayout->addWidget(editorMemo, 1);

    statusPanel = new QWidget(this);
    auto* statusLayout = new QVBoxLayout(statusPanel);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusList = new QListWidget(statusPanel);
    statusList->setSelectionMode(QAbstractItemView::SingleSelection);
    statusList->setUniformItemSizes(true);
    QFont listFont = TJavaLexer::EditorFont();
    statusList->setFont(listFont);
    statusLayout->addWidget(statusList);

    // The editor area cannot collapse, but the status panel can, down to 0; the stretch factors
    // send window resizes to the editor, so the panel keeps its height.
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(editorArea);
    splitter->addWidget(statusPanel);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, true);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    setCentralWidget(splitter);

    // The three panels are the cursor position, the Read only or Modified state, and Insert or
    // Overwrite; ActionListUpdate fills them in.
    for (int i = 0; i < 3; ++i) {
        statusPanels[i] = new QLabel(this);
        statusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    statusPanels[0]->setMinimumWidth(75);
    statusPanels[0]->setAlignment(Qt::AlignCenter);
    statusPanels[1]->setMinimumWidth(75);
    statusPanels[2]->setText("Insert");
    statusBar()->addWidget(statusPanels[0]);
    statusBar()->addWidget(statusPanels[1]);
    // The third panel takes the spare width, so the first two keep their minimum widths.
    statusBar()->addWidget(statusPanels[2], 1);
    buildTarget = new QLabel(this);
    buildTarget->setObjectName("BuildTarget");
    buildTarget->setToolTip("The file that Program (Ctrl+R), Debug and Resume Debug build");
    // A permanent widget, so the build target stays visible while showMessage hides the three
    // normal panels.
    statusBar()->addPermanentWidget(buildTarget);
    statusBar()->setSizeGripEnabled(true);

    // A failing close is reported by Guarded, and the update is scheduled either way, because the
    // tabs may have changed before the failure.
    connect(editorTab, &QTabBar::tabCloseRequested, this, [this](int index) {
        Guarded([this, index] { documents->TabCloseClick(index); });
        ScheduleUpdate();
    });
    connect(statusList, &QListWidget::itemDoubleClicked, this, [this] { Guarded([this] { StatusListDblClick(); }); });
    connect(editorMemo, &QsciScintilla::customContextMenuRequested, this,
            [this](const QPoint& position) { EditorContextMenu(position); });
    connect(editorMemo, &QsciScintilla::cursorPositionChanged, this, [this] { ScheduleUpdate(); });
    connect(editorMemo, &QsciScintilla::modificationChanged, this, [this] { ScheduleUpdate(); });
    // The list id separates the completion list from the template lists, whose id TemplateChosen
    // receives along with the chosen entry.
    connect(editorMemo, &QsciScintilla::userListActivated, this, [this](int id, const QString& entry) {
        if (id == kCompletionList)
            CompletionChosen(entry);
        else
            TemplateChosen(id, entry);
    });
    // Typing a dot opens completion, just as Ctrl+Space does in eventFilter.
    connect(editorMemo, &QsciScintillaBase::SCN_CHARADDED, this, [this](int character) {
        if (character == '.')
            ShowCompletion();
    });
    // Key and focus events arrive at the editor widget, but drag and drop events arrive at its
    // viewport, so both are watched.
    editorMemo->installEventFilter(this);
    editorMemo->viewport()->installEventFilter(this);
    connect(editorMemo, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int, int linesAdded, int, int, int, int, int) {
                constexpr int kTextChanged = QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT;
                if (keyInEditor && (type & kTextChanged)) {
                    const long line = editorMemo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                                static_cast<unsigned long>(position));
                    EditorMemoKeyDown(static_cast<int>(line) + 1, linesAdded);
                }
            });
    // Scintilla's line here is zero-based and goes to EditorMemoClickGutter unchanged; the margin
    // and the modifiers are ignored.
    connect(editorMemo, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) { EditorMemoClickGutter(line); });
}

void TEditorForm::CreateActions()
{
    // A row holds the name that Action() looks up, the menu caption, the hint for tips, an
    // optional shortcut, an optional icon name and the handler.
    struct Row {
        const char* name;
        const char* caption;
        const char* hint;
        QKeySequence shortcut;
        const char* icon;
        std::function<void()> handler;
    };
    // The order of the rows matters: where two enabled actions share a key, eventFilter triggers
    // the earlier one, so Compile goes before Run on F9 and Stop before Step Over on F8. Cut,
    // Paste and Select All call CurrentSource() only for its IDE-1 error when no tab is selected.
    const Row rows[] = {
        {"NewFile", "New", "Create a new file", QKeySequence("Ctrl+N"), "new", [this] { documents->NewFileExecute(); }},
        {"InsertTemplate", "Insert Template", "Insert a code template into the file", {}, nullptr, [this] { InsertTemplateExecute(); }},
        {"OpenFile", "Open...", "Open an existing file", QKeySequence("Ctrl+O"), "open", [this] { documents->OpenFileExecute(); }},
        {"SaveFile", "Save", "Save the current file", QKeySequence("Ctrl+S"), "save", [this] { documents->SaveFileExecute(); }},
        {"SaveFileAs", "Save As...", "Save the current file with a new name", {}, nullptr, [this] { documents->SaveFileAsExecute(); }},
        {"SaveAll", "SaveAll", "Save all open files", {}, "saveall", [this] { documents->SaveAllExecute(); }},
        {"CloseFile", "Close", "Close the current file", QKeySequence("Ctrl+F4"), "close", [this] { documents->CloseFileExecute(); }},
        {"Print", "Print", "Print the current file", QKeySequence("Ctrl+P"), "print", [this] { PrintExecute(); }},
        {"Exit", "Exit", "Exit this program", {}, "exit", [this] { close(); }},
        {"Undo", "Undo", "Undo the last editor action", QKeySequence("Ctrl+Z"), "undo", [this] { CurrentSource()->View()->undo(); }},
        {"Redo", "Redo", "Redo the last undone editor action", QKeySequence("Ctrl+Y"), "redo", [this] { CurrentSource()->View()->redo(); }},
        {"Cut", "Cu&t", "Cut the currently selected text", QKeySequence("Ctrl+X"), "cut", [this] { CurrentSource(); editorMemo->cut(); }},
        {"Copy", "&Copy", "Copy the currently selected text", QKeySequence("Ctrl+C"), "copy", [this] { CopyExecute(); }},
        {"Paste", "&Paste", "Paste the text from the last cut or copy operation", QKeySequence("Ctrl+V"), "paste", [this] { CurrentSource(); editorMemo->paste(); }},
        {"SelectAll", "Select All", "", QKeySequence("Ctrl+A"), nullptr, [this] { CurrentSource(); editorMemo->selectAll(); }},
        {"FindAndReplace", "&Find and Replace...", "Find and/or replace text in the file", QKeySequence("Ctrl+F"), "find", [this] { FindAndReplaceExecute(); }},
        {"FindAgain", "Find Again", "Repeat the last find operation", QKeySequence("F3"), nullptr, [this] { FindAgainExecute(true); }},
        {"ShowCodeTemplates", "Show Code Templates", "Show code templates in the editor", QKeySequence("Ctrl+J"), nullptr, [this] { ShowCodeTemplatesExecute(); }},
        {"OpenClass", "Open Class at Cursor", "", {}, nullptr, [this] { OpenClassExecute(); }},
        {"CompileFile", "Compile", "Compile the current file", QKeySequence("F9"), "compile", [this] { controller->CompileFileExecute(); }},
        {"Link", "Link", "", {}, nullptr, [this] { controller->LinkExecute(); }},
        {"Program", "Program", "Compile and download the current program", QKeySequence("Ctrl+R"), "program", [this] { controller->ProgramExecute(); }},
        {"Debug", "Debug", "Compile and download the program and start the debugger", QKeySequence("Ctrl+D"), "debug", [this] { controller->DebugExecute(); }},
        {"ResumeDebug", "Resume Debug", "Enter the debugger without reprogramming the Corvane Brelk", {}, "resume", [this] { controller->ResumeDebugExecute(); }},
        {"Identify", "Identify...", "Identify attached devices", {}, nullptr, [this] { IdentifyExecute(); }},
        {"TestCon", "Test Connection", "Test the connection with the Corvane Brelk", {}, nullptr, [this] { TestConExecute(); }},
        {"MakeProject", "Make Project", "Make the current file into a project", {}, nullptr, [this] { MakeProjectExecute(); }},
        {"SelectProject", "Select Project", "Select this project and make it the active project", {}, nullptr, [this] { SelectProjectExecute(); }},
        {"ProjectOptions", "Project Options...", "Show the project options dialog box", {}, nullptr, [this] { ProjectOptionsExecute(); }},
        {"SaveDesktop", "Save Desktop", "Save the current window layout", {}, nullptr, [this] { SaveDesktopExecute(); }},
        {"GlobalOptions", "Global Options...", "Show the global options dialog box", {}, "options", [this] { GlobalOptionsExecute(); }},
        {"ToggleBreakpoint", "Breakpoint", "Toggle whether there is a breakpoint on the current line", QKeySequence("Ctrl+B"), "breakpoint", [this] { ToggleBreakpointExecute(); }},
        {"Run", "Run", "Run the program", QKeySequence("F9"), "run", [this] { controller->Debugger().Run(); }},
        {"Stop", "Stop", "Stop a running program", QKeySequence("F8"), "stop", [this] { controller->StopExecute(); }},
        {"StepInto", "Step Into", "Step a single line, and into methods", QKeySequence("F7"), nullptr, [this] { controller->Debugger().StepInto(); }},
        {"StepOver", "Step Over", "Step a single line, and over any methods", QKeySequence("F8"), nullptr, [this] { controller->Debugger().StepOver(); }},
        {"Reset", "Reset", "Reset the Corvane Brelk", QKeySequence("Ctrl+F2"), nullptr, [this] { controller->Debugger().Reset(); }},
        {"RunToCursor", "Run to Cursor", "Run the program to the line of the cursor", QKeySequence("F4"), nullptr, [this] { RunToCursorExecute(); }},
        {"JogInto", "Jog", "Continuous perform a step into", {}, nullptr, [this] { controller->Debugger().Jog(); }},
        {"ShowDebugger", "Show Debug Window", "Show the debug window", {}, nullptr, [this] { ShowDebuggerExecute(); }},
        {"ShowMessage", "Messages", "Show the message window", {}, nullptr, [this] { ShowMessageExecute(); }},
        {"ShowBoard", "Board", "Show the simulated module's board", {}, nullptr, [this] { ShowBoardExecute(); }},
        {"ExitDebugger", "Exit Debugger", "Close the debugger", {}, nullptr, [this] { controller->EndDebug(); }},
        {"OpenHelp", "Help", "Get help for the current file", QKeySequence("F1"), "help", [this] { OpenHelpExecute(); }},
        {"About", "About...", "Find out about the program", {}, "about", [this] { AboutExecute(); }},
    };
    for (const Row& row : rows) {
        auto* action = new QAction(row.caption, this);
        action->setObjectName(row.name);
        // Rows with an empty hint take their caption, without the ampersands, as the tool tip;
        // "Select All" and "Link" get these tips.
        action->setToolTip(*row.hint ? row.hint : QString(row.caption).remove('&'));
        action->setStatusTip(row.hint);
        if (!row.shortcut.isEmpty())
            action->setShortcut(row.shortcut);
        // Editing keys belong to the editor while it has the focus; the window's
        // copies of them act only through the menus and buttons.
        action->setShortcutContext(Qt::WindowShortcut);
        if (row.icon)
            action->setIcon(TIconSet::Icon(row.icon));
        // The handler is copied out of the local table, so the connected lambda still owns it
        // after CreateActions returns.
        const std::function<void()> handler = row.handler;
        // Every action runs inside Guarded, so an EError is reported instead of escaping the event
        // loop, and then it schedules an update of the enabled states.
        connect(action, &QAction::triggered, this, [this, handler] {
            Guarded(handler);
            ScheduleUpdate();
        });
        addAction(action);
        // Shortcut events for the action reach eventFilter, where a key shared by two actions is
        // settled.
        action->installEventFilter(this);
        actions.insert(row.name, action);
        // ordered keeps the table's order, which the ambiguous-key search in eventFilter depends
        // on.
        ordered.push_back(action);
    }
    // The window's shortcuts win over the editor's own key bindings (Scintilla binds
    // Ctrl+D, for one, to duplicating a line).
    QsciCommandSet* commands = editorMemo->standardCommands();
    for (QAction* action : std::as_const(actions)) {
        if (action->shortcut().isEmpty())
            continue;
        // Only the first key of a shortcut is compared; every shortcut in the table is a single
        // key.
        const int key = action->shortcut()[0].toCombined();
        for (QsciCommand* command : commands->commands()) {
            if (command->key() == key)
                command->setKey(0);
            if (command->alternateKey() == key)
                command->setAlternateKey(0);
        }
    }
    // Shorter texts for the captions under the tool bar icons; the menus keep the full captions.
    Action("GlobalOptions")->setIconText("Options...");
    Action("ResumeDebug")->setIconText("Resume");
    // Disabled until the first update, as they start.
    Action("StepOver")->setEnabled(false);
    Action("ShowDebugger")->setEnabled(false);
}

void TEditorForm::CreateMenus()
{
    // In a fill list, an empty name is a separator, "Reopen" is the submenu made below, and any
    // other name is an action looked up by name.
    auto fill = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (!*name)
                menu->addSeparator();
            else if (QString(name) == "Reopen")
                menu->addMenu(reopenMenu);
            else
                menu->addAction(Action(name));
        }
    };
    fileMenu = new QMenu("&File", this);
    editMenu = new QMenu("&Edit", this);
    projectMenu = new QMenu("&Project", this);
    debugMenu = new QMenu("&Debug", this);
    helpMenu = new QMenu("&Help", this);
    // The Reopen submenu is made before the fill calls, because the File list puts it into the
    // menu.
    reopenMenu = new QMenu("Reopen", this);
    reopenMenu->menuAction()->setStatusTip("Reopen a recent file");
    reopenMenu->setToolTipsVisible(true);
    fill(fileMenu, {"NewFile", "InsertTemplate", "", "OpenFile", "Reopen", "", "SaveFile",
                    "SaveFileAs", "CloseFile", "", "Print", "", "Exit"});
    fill(editMenu, {"Undo", "Redo", "", "Cut", "Copy", "Paste", "", "SelectAll", "", "FindAndReplace",
                    "FindAgain", "", "ShowCodeTemplates"});
    fill(projectMenu, {"CompileFile", "Link", "", "Program", "Debug", "ResumeDebug", "",
                       "Identify", "TestCon", "", "MakeProject", "SelectProject",
                       "ProjectOptions", "", "SaveDesktop", "GlobalOptions"});
    fill(debugMenu, {"ToggleBreakpoint", "", "Run", "RunToCursor", "Stop", "StepInto", "StepOver", "Reset", "",
                     "ShowDebugger", "ShowMessage", "ShowBoard", "", "LineCounts", "HottestMethods", "",
                     "ExitDebugger"});
    fill(helpMenu, {"OpenHelp", "", "About"});
    // The Reopen entries are rebuilt each time the File menu opens, so they always show the
    // current recent list.
    connect(fileMenu, &QMenu::aboutToShow, this, [this] { documents->FileMenuClick(*reopenMenu); });

    for (QMenu* menu : {fileMenu, editMenu, projectMenu, debugMenu, helpMenu}) {
        auto* button = new TMenuButton(menuBar);
        button->setText(menu->title());
        button->setMenu(menu);
        // InstantPopup drops the menu down on the first press, as a menu bar title does.
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        menuBar->addWidget(button);
    }

    for (const char* name : {"NewFile", "OpenFile", "SaveFile", "SaveAll", "", "Cut", "Copy",
                             "Paste", "Undo", "Redo", "", "GlobalOptions", "", "CompileFile", "Program",
                             "Debug", "ResumeDebug", "Stop", "", "OpenHelp"}) {
        if (*name)
            toolBar->addAction(Action(name));
        else
            toolBar->addSeparator();
    }

    // The editor's right-click menu, shown by EditorContextMenu; it shares its actions, and so
    // their enabled states, with the main menus.
    contextMenu = new QMenu(this);
    fill(contextMenu, {"OpenClass", "", "Cut", "Copy", "Paste", "Undo", "", "CompileFile",
                       "Debug", "Program", "", "ShowCodeTemplates", "", "MakeProject",
                       "SelectProject", "ProjectOptions", "", "CloseFile"});
}

// Only EError is caught and reported; any other exception goes on to the caller.
void TEditorForm::Guarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (const EError& error) {
        error.ReportError();
    }
}

// Coalesces: however many events arrive in one pass, only one ActionListUpdate runs, on the next
// pass of the event loop, and the flag lets the next request schedule again.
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

// Recomputes every enabled state, the tab captions, the title, the three panels and the build
// target from the selected tab's file and the controller's state.
void TEditorForm::ActionListUpdate()
{
    // The tab control is read directly rather than through CurrentSource, which raises IDE-1 when
    // no tab is selected; here a null file just means no tab.
    const int index = editorTab->currentIndex();
    CQIDESource* file = editorTab->Source(index);
    const bool hasProject = file && file->Project();
    const bool connection = controller->ConnectionExists();
    const bool building = controller->WorkerRunning();
    const TDebugState state = controller->DebugState();
    // A debug session is stopped, running or jogging; Reset and the debug window need one.
    const bool inSession = state == TDebugState::Stopped || state == TDebugState::Running || state == TDebugState::Jogging;

    Action("MakeProject")->setEnabled(!file || (!file->IsUntitled() && !hasProject));
    Action("SelectProject")->setEnabled(hasProject);
    // The stepping actions work only on a program that the debugger has stopped.
    for (const char* name : {"Run", "StepInto", "StepOver", "JogInto", "RunToCursor"})
        Action(name)->setEnabled(state == TDebugState::Stopped);
    const bool programRunning = controller->ProgramRunning();
    // Stop also serves a program started by Program, which has no debug state of its own.
    Action("Stop")->setEnabled(state == TDebugState::Running || state == TDebugState::Jogging || programRunning);
    Action("Reset")->setEnabled(inSession);
    Action("ShowDebugger")->setEnabled(inSession);
    if (forms.DataViewForm)
        forms.DataViewForm->ShowRunning(state == TDebugState::Running);
    // F8 stops a program started by Program as it stops a debugged one.
    RouteSharedKeys(programRunning ? TDebugState::Running : state);
    Action("Program")->setEnabled(file != nullptr);
    Action("Link")->setEnabled(file != nullptr && !building);
    for (const char* name : {"Debug", "ResumeDebug"})
        Action(name)->setEnabled(file != nullptr);
    // Breakpoints need the tables of a linked program.
    Action("ToggleBreakpoint")->setEnabled(file != nullptr && !building && controller->Session().Linker() != nullptr);
    Action("ShowMessage")->setEnabled(true);
    Action("ShowBoard")->setEnabled(true);
    Action("ExitDebugger")->setEnabled(connection && !building);
    Action("ProjectOptions")->setEnabled(documents->ActiveProjectSource() != nullptr);
    Action("SaveFile")->setEnabled(file && file->Modified());
    Action("SaveFileAs")->setEnabled(true);
    bool anyFileModified = false;
    // Save All is enabled once any tab, shown or not, holds a modified file.
    for (int i = 0; i < editorTab->count(); ++i)
        anyFileModified = anyFileModified || editorTab->Source(i)->Modified();
    Action("SaveAll")->setEnabled(anyFileModified);
    Action("OpenHelp")->setEnabled(true);
    // The editing actions need an editor; Copy also copies a selected status line.
    for (const char* name : {"Undo", "Cut", "Paste", "SelectAll"})
        Action(name)->setEnabled(file != nullptr);
    // Redo follows the editor's own history, not only whether a file is open.
    Action("Redo")->setEnabled(file && file->View()->isRedoAvailable());
    Action("Copy")->setEnabled(file != nullptr || StatusLineToCopy());

    ShowFileNames(file);

    if (!file) {
        statusPanels[0]->clear();
    } else {
        int line = 0, column = 0;
        file->View()->getCursorPosition(&line, &column);
        statusPanels[0]->setText(QString("%1 : %2").arg(column + 1).arg(line + 1));
    }
    // Read only takes the panel before Modified. Modified copies SaveFile's enabled state, so it
    // must come after SaveFile is set above.
    if (file && file->ReadOnly())
        statusPanels[1]->setText("Read only");
    else
        statusPanels[1]->setText(Action("SaveFile")->isEnabled() ? "Modified" : "");
    statusPanels[2]->setText(file && file->View()->overwriteMode() ? "Overwrite" : "Insert");
    const QString target = documents->BuildTargetText();
    // The label is set only when the text changes, so the status bar does not lay itself out again
    // on every update.
    if (buildTarget->text() != target)
        buildTarget->setText(target);
}

void TEditorForm::ShowFileNames(const CQIDESource* current)
{
    for (int i = 0; i < editorTab->count(); ++i) {
        const CQIDESource* source = editorTab->Source(i);
        // A modified file's tab shows a trailing "*"; only captions that differ are set again.
        const QString caption = source->ShortName() + (source->Modified() ? "*" : "");
        if (editorTab->tabText(i) != caption)
            editorTab->setTabText(i, caption);
        editorTab->setTabToolTip(i, source->IsUntitled() ? QString() : source->FullPath());
    }
    // Qt shows the "[*]" placeholder as a mark only while the window is modified, which is the
    // selected file's state.
    setWindowTitle(current ? current->ShortName() + "[*] \u2014 " + caption : caption);
    setWindowModified(current && current->Modified());
}

bool TEditorForm::StatusLineToCopy() const
{
    // A status line is copied only while the list has the focus and a current item; otherwise Copy
    // acts on the editor.
    return focusWidget() == statusList && statusList->currentItem() != nullptr;
}

void TEditorForm::CopyExecute()
{
    if (StatusLineToCopy()) {
        QGuiApplication::clipboard()->setText(statusList->currentItem()->text());
        return;
    }
    // Raises IDE-1 when no tab is selected, before the editor is touched.
    CurrentSource();
    editorMemo->copy();
}

void TEditorForm::ShowPanels()
{
    // Clearing a temporary message such as "Compile Successful" brings the normal panels back into
    // view.
    statusBar()->clearMessage();
}

bool TEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    // Two enabled actions on one key (Compile and Run on F9): the first in the action
    // list takes it, where Qt would otherwise do nothing.
    if (event->type() == QEvent::Shortcut && qobject_cast<QAction*>(watched)) {
        // The search takes the first enabled action in table order with that key. The event is
        // consumed even when none is enabled, so an ambiguous key never reaches anything else.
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
    // Any of these events may change what the actions should show, so each one schedules an
    // update.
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
    if (watched == editorMemo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Tab moves to the next tab instead of inserting a tab character.
        if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier)) {
            documents->SelectNextTab();
            return true;
        }
        if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) {
            ShowCompletion();
            return true;
        }
        // Only a key that changes the text is an edit (see SCN_MODIFIED below); arrows,
        // paging and other caret moves leave the breakpoints alone.
        keyInEditor = true;
        // The flag ends on the next pass of the event loop; the key's own edit has set off
        // SCN_MODIFIED before that, so only text changed by this key counts.
        QTimer::singleShot(0, this, [this] { keyInEditor = false; });
    } else if (watched == editorMemo && event->type() == QEvent::FocusIn) {
        // Entering the editor returns the bar to its panels; the focus coming back from a
        // dialog or a menu does not, or a search's "not found" would never be seen.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ShowPanels();
    } else if (watched == editorMemo->viewport() &&
               (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        // Files dropped on the editor open as files; text drops stay the editor's.
        auto* drop = static_cast<QDropEvent*>(event);
        // Only URL drops are taken from the editor; a text drag goes on to Scintilla.
        if (drop->mimeData()->hasUrls()) {
            if (event->type() == QEvent::DragEnter)
                dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            else
                dropEvent(drop);
            // Consumed, so the editor does not also insert the dropped names as text.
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
        // The lexer is attached again so the editor takes up the new scheme.
        AttachLexer(editorMemo, lexer);
    }
}

void TEditorForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Captions under the icons while every button fits; icons alone otherwise (their
    // names stay in the tips), and smaller icons when even those do not fit, so that
    // none hides behind the tool bar's overflow.
    if (toolBarFullWidth == 0) {
        // The first resize measures the bar in both styles and keeps both widths. For example,
        // with 700 for captions and 500 for icons alone, a window 600 wide shows 24-pixel icons
        // without captions, and one 450 wide shows 16-pixel icons.
        toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        toolBarFullWidth = toolBar->sizeHint().width();
        toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        toolBarIconWidth = toolBar->sizeHint().width();
    }
    const bool captions = width() >= toolBarFullWidth;
    toolBar->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    const int icon = captions || width() >= toolBarIconWidth ? 24 : 16;
    // The icon size is set only when it changes.
    if (toolBar->iconSize().width() != icon)
        toolBar->setIconSize(QSize(icon, icon));
}

void TEditorForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted; anything else shows as refused.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Only local files are opened, each path cut to 1000 characters. Other URLs are skipped, then the
// window comes forward with the editor focused.
void TEditorForm::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile().left(1000);
    event->acceptProposedAction();
    documents->OpenFiles(paths);
    raise();
    activateWindow();
    editorMemo->setFocus();
}

void TEditorForm::ReceiveArguments(const QStringList& arguments, const QString& workingFolder)
{
    // A second start's files bring this window forward, restored if it was minimized.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // The sender's relative names mean its own folder, not this program's.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Argument 0 is skipped, and the first empty argument ends the list. A file that fails is
        // reported, and the ones after it still open.
        if (arguments[i].isEmpty())
            break;
        try {
            ShowFile(CanonicalSourcePath(arguments[i], workingFolder));
        } catch (const EError& error) {
            error.ReportError();
        }
    }
    ScheduleUpdate();
}

void TEditorForm::closeEvent(QCloseEvent* event)
{
    // A build ends before the window: its worker may be waiting for this thread.
    if (controller->WorkerRunning()) {
        // The build is cancelled and waited for before any save question, so the worker cannot end
        // up waiting on a thread that is busy asking questions.
        controller->CancelBuild();
        controller->WaitForWorker();
    }
    try {
        // False means the user chose Cancel; ignoring the event keeps the window and every tab
        // open.
        if (!documents->CloseAllSources()) {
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

// --- forwards to the document set and the build controller ---

CQIDESource* TEditorForm::OpenSource(const QString& path)
{
    return documents->OpenSource(path);
}

void TEditorForm::ShowFile(const QString& path)
{
    documents->ShowFile(path);
}

CQIDESource* TEditorForm::CurrentSource() const
{
    // Raises IDE-1 (54) when no tab is selected, which is why the editing actions call it before
    // using the editor.
    return documents->CurrentSource();
}

bool TEditorForm::CompileSource(CQIDESource* source)
{
    return controller->CompileSource(source);
}

void TEditorForm::EndDebug()
{
    controller->EndDebug();
}

void TEditorForm::WaitForWorker()
{
    controller->WaitForWorker();
}

bool TEditorForm::ConnectionExists() const
{
    return controller->ConnectionExists();
}

TDebugState TEditorForm::DebugState()
{
    return controller->DebugState();
}

void TEditorForm::AppIdle()
{
    controller->AppIdle();
}

// --- what the build controller shows ---

void TEditorForm::SetCaption(const QString& text)
{
    // The caption becomes the end of the window title that ShowFileNames builds; it shows at the
    // next scheduled update.
    caption = text;
    ScheduleUpdate();
}

void TEditorForm::CompileFinished(bool failed)
{
    // After a compile the first status line is selected; a success message covers the panels until
    // the editor next takes the focus.
    if (statusList->count() > 0)
        statusList->setCurrentRow(0);
    if (!failed)
        statusBar()->showMessage("Compile Successful");
}

void TEditorForm::ShowReportHead()
{
    // The report's head rather than its last class.
    for (int i = statusList->count() - 1; i >= 0; --i)
        if (statusList->item(i)->text().contains(".vok: ")) {
            statusList->setCurrentRow(i);
            // Scrolled to the top of the list, so the lines that follow the head stay in view.
            statusList->scrollToItem(statusList->item(i), QAbstractItemView::PositionAtTop);
            break;
        }
}

// --- the status list ---

void TEditorForm::AppendStatus(const std::string& line, std::unique_ptr<TLineInfo> info)
{
    // Worker threads send lines here too. Off the UI thread, the record is moved into a shared
    // holder, so the posted lambda is copyable, and the line is added on the UI thread.
    TUiCalls& ui = controller->Ui();
    if (ui.OnUiThread()) {
        AppendStatusOnUiThread(line, std::move(info));
        return;
    }
    auto record = std::make_shared<std::unique_ptr<TLineInfo>>(std::move(info));
    ui.Post([this, line, record] { AppendStatusOnUiThread(line, std::move(*record)); });
}

void TEditorForm::AppendStatusOnUiThread(const std::string& line, std::unique_ptr<TLineInfo> info)
{
    // The item takes the record; clearing the list frees it.
    statusList->addItem(new TStatusItem(QString::fromStdString(line), std::move(info)));
    if (statusList->count() > 0) {
        statusList->setCurrentRow(statusList->count() - 1);
        statusList->scrollToBottom();
    }
    // A line arriving in a collapsed or short panel reopens it at the height it had before
    // ClearStatus, but at least 80.
    if (StatusPanelHeight() < kMinimumStatusHeight)
        SetStatusPanelHeight(std::max(savedStatusHeight, kMinimumStatusHeight));
}

void TEditorForm::ClearStatus()
{
    // A height is kept only when the panel is at least 20 high, so collapsing an already closed
    // panel does not overwrite the height to restore.
    if (StatusPanelHeight() >= 20)
        savedStatusHeight = StatusPanelHeight();
    SetStatusPanelHeight(0);
    statusList->clear();   // the items own their records
}

int TEditorForm::StatusPanelHeight() const
{
    const QList<int> sizes = splitter->sizes();
    // Index 1 is the status panel; before the splitter has both parts the height counts as 0.
    return sizes.size() > 1 ? sizes[1] : 0;
}

void TEditorForm::SetStatusPanelHeight(int height)
{
    const QList<int> sizes = splitter->sizes();
    // The editor gets what is left of the current total. For example, sizes 400 and 0 with a
    // height of 80 give 320 and 80. Before the first layout the total is 0, so the splitter's
    // height is used, and at least the height plus 100.
    int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        total = std::max(splitter->height(), height + 100);
    splitter->setSizes({std::max(0, total - height), height});
}

// --- placement ---

void TEditorForm::PlaceWindow(const std::string& valueName, int value)
{
    // The main frame's four values are clamped to at least 200 wide and 150 high and are applied
    // at once. Any other name goes to the tool docks in turn; one that none claims is kept in
    // placement.
    if (valueName == "MainLeft")
        mainFrame.moveLeft(value);
    else if (valueName == "MainTop")
        mainFrame.moveTop(value);
    else if (valueName == "MainWidth")
        mainFrame.setWidth(std::max(value, 200));
    else if (valueName == "MainHeight")
        mainFrame.setHeight(std::max(value, 150));
    else {
        for (TToolDock* dock : ToolDocks())
            if (dock->PlaceWindow(valueName, value))
                return;
        placement[valueName] = value;
        return;
    }
    ApplyMainPlacement();
}

std::vector<TToolDock*> TEditorForm::ToolDocks() const
{
    std::vector<TToolDock*> docks;
    // Only the forms that exist are given, in the order message, data view, board; PlaceWindow
    // offers values in that order.
    for (TToolDock* dock : std::initializer_list<TToolDock*>{forms.MessageForm, forms.DataViewForm, forms.BoardForm})
        if (dock)
            docks.push_back(dock);
    return docks;
}

void TEditorForm::ApplyEditorSettings()
{
    // The theme comes first, so the editor settings and the status font are applied on top of it.
    ApplyTheme(Options.Theme);
    ::ApplyEditorSettings(editorMemo, lexer);
    statusList->setFont(TJavaLexer::EditorFont());
    // Every open file gets the new tab stops, not only the one shown.
    documents->SetTabWidth(Options.TabWidth);
}

void TEditorForm::ApplyMainPlacement()
{
    PlaceFrame(*this, mainFrame);
}

void TEditorForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The window is placed and set up only on its first show; later shows leave the placement
    // alone.
    if (placedAfterShow)
        return;
    placedAfterShow = true;
    ApplyEditorSettings();   // the options are loaded by now
    // The window manager's frame is known only once the window is on the screen.
    QTimer::singleShot(0, this, [this] { ApplyMainPlacement(); });
}

int TEditorForm::DesktopWidth() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 1024 by 768 is assumed.
    return screen ? screen->availableGeometry().width() : 1024;
}

int TEditorForm::DesktopHeight() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 768;
}
