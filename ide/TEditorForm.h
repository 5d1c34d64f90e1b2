// TEditorForm: the main window. A tab per open Java file over one editor view, the
// status list below, the status bar, the menus, the tool bars and every action: this
// class holds the layout, the actions and their wiring. The files' life cycle is the
// document set's (TDocumentSet); compiling, building, the session with the module and
// the debugging are the build controller's (TBuildController); the operations other
// parts name (ShowFile, CompileSource, EndDebug...) are short forwards to those. The
// Board window docks here.
//
// All of it runs on the UI thread. The status list is the status writers' sink: a line
// written on another thread is handed to the UI thread. Every action guards its body:
// an EError is reported in the status list and the action ends.
#pragma once

#include "OptionsStore.h"
#include "Status.h"
#include "TBuildController.h"
#include "TUserDialogs.h"

#include <QMainWindow>

#include <QHash>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TBoardForm;
class CQIDESource;
class TDocumentSet;
class TProgressForm;
class TDataViewForm;
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QToolBar;
class QsciScintilla;
class TChoosePath;
class TClassIndex;
class TChoosePort;
class TErrorWindow;
class TIdentifyForm;
class TJavaLexer;
class TLineCounts;
class TLineInfo;
class TMessageForm;
class TOptionsForm;
class TProjectOptionsForm;
class TQIDETabControl;
class TSearchForm;
class TSplashForm;
class TToolDock;

// The dialogs the main window opens; created once at start-up, after it.
struct TForms {
    TOptionsForm* OptionsForm = nullptr;
    TSplashForm* SplashForm = nullptr;
    TErrorWindow* ErrorWindow = nullptr;
    TSearchForm* SearchForm = nullptr;
    TChoosePath* ChoosePath = nullptr;
    TChoosePort* ChoosePort = nullptr;
    TProjectOptionsForm* ProjectOptionsForm = nullptr;
    TMessageForm* MessageForm = nullptr;
    TIdentifyForm* IdentifyForm = nullptr;
    TProgressForm* ProgressForm = nullptr;
    TDataViewForm* DataViewForm = nullptr;
    TBoardForm* BoardForm = nullptr;
};

class TEditorForm : public QMainWindow, public IStatusSink, public IWindowPlacement, private IBuildWindow {
    Q_OBJECT
public:
    // The editor's two lists: code templates and completion.
    static constexpr int kTemplateList = 1;
    static constexpr int kCompletionList = 2;
    static constexpr const char* kTitle = "Corvane Brelk IDE";

    explicit TEditorForm(QWidget* parent = nullptr);
    ~TEditorForm() override;

    void SetForms(const TForms& forms);
    // The questions and file dialogs; tests answer them.
    void SetDialogs(const TUserDialogs& dialogs);
    const TUserDialogs& Dialogs() const { return dialogs; }

    TDocumentSet& Documents() { return *documents; }
    TBuildController& Controller() { return *controller; }

    // The file operations other parts use.
    CQIDESource* OpenSource(const QString& path);   // empty: a new untitled file
    void ShowFile(const QString& path);
    CQIDESource* CurrentSource() const;   // IDE-1 (54) when no tab is selected
    void GotoLine(const TLineInfo& record);
    // Files handed over by a second start: arguments[0] is that program.
    void ReceiveArguments(const QStringList& arguments, const QString& workingFolder);

    // The build and the debugging other parts use.
    bool CompileSource(CQIDESource* source);
    void EndDebug();
    void WaitForWorker();
    bool ConnectionExists() const;
    TDebugState DebugState();
    // The first idle moment after start-up: the test mode's Run.
    void AppIdle();

    // The status list.
    void ClearStatus() override;
    int StatusPanelHeight() const;
    void SetStatusPanelHeight(int height);
    int SavedStatusHeight() const { return savedStatusHeight; }
    void SetSavedStatusHeight(int height) { savedStatusHeight = height; }
    // IStatusSink: appends a line to the status list (any thread).
    void AppendStatus(const std::string& line, std::unique_ptr<TLineInfo> info) override;
    // IWindowPlacement
    void PlaceWindow(const std::string& valueName, int value) override;
    int DesktopWidth() const override;
    int DesktopHeight() const override;

    // Runs the action-update rule now (it also runs after events).
    void ActionListUpdate();

    // Widgets and actions, by their names.
    TQIDETabControl* EditorTab() const { return editorTab; }
    QsciScintilla* EditorMemo() const { return editorMemo; }
    QListWidget* StatusList() const { return statusList; }
    QLabel* StatusPanels(int index) const { return statusPanels[index]; }
    // What Ctrl+R builds, beside the panels.
    QLabel* BuildTargetLabel() const { return buildTarget; }
    QToolBar* ToolBar() const { return toolBar; }
    QMenu* FileMenu() const { return fileMenu; }
    QMenu* ReopenMenu() const { return reopenMenu; }
    QAction* Action(const QString& name) const { return actions.value(name); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IBuildWindow
    void SetCaption(const QString& caption) override;
    void ActionsChanged() override { ScheduleUpdate(); }
    void UpdateActions() override { ActionListUpdate(); }
    void CompileFinished(bool failed) override;
    void ShowReportHead() override;

    // Layout (TEditorForm.cpp)
    void CreateLayout();
    void CreateActions();
    void CreateMenus();
    void ScheduleUpdate();
    void Guarded(const std::function<void()>& body);
    void AppendStatusOnUiThread(const std::string& line, std::unique_ptr<TLineInfo> info);
    void ShowPanels();
    // A status line is selected and the list has the focus: Copy takes that line.
    bool StatusLineToCopy() const;
    // Tab captions with a modified mark, their full-path tips, the window title.
    void ShowFileNames(const CQIDESource* current);
    void CopyExecute();
    // F9 and F8 each go to one action, chosen by the state (and shown so in the menus).
    void RouteSharedKeys(TDebugState state);
    void ApplyMainPlacement();
    // The tool windows made so far (the terminal, the Debugger window, the Board), each
    // keeping its own placement values.
    std::vector<TToolDock*> ToolDocks() const;
    // The editor page of Global Options: theme, font, tabs, line numbers.
    void ApplyEditorSettings();

    // Editing helpers, projects, dialogs (TEditorFormTools.cpp)
    void InsertTemplateExecute();
    void ShowCodeTemplatesExecute();
    void TemplateChosen(int id, const QString& name);
    void OpenClassExecute();
    void FindAndReplaceExecute();
    void FindAgainExecute(bool fromAction);
    void PrintExecute();
    void OpenHelpExecute();
    void AboutExecute();
    void GlobalOptionsExecute();
    void MakeProjectExecute();
    void SelectProjectExecute();
    void ProjectOptionsExecute();
    void SaveDesktopExecute();
    void StatusListDblClick();
    void EditorMemoKeyDown(int firstLine, int linesAdded);
    void EditorContextMenu(const QPoint& position);
    void IdentifyExecute();
    void TestConExecute();

    // Completion (TEditorFormCompletion.cpp)
    QStringList CompletionFolders() const;
    void ShowCompletion();
    void CompletionChosen(const QString& entry);

    // Debugging (TEditorFormDebug.cpp): the actions, forwarded to the debug session.
    void ToggleBreakpointExecute();
    void RunToCursorExecute();
    void EditorMemoClickGutter(int line);
    void ShowDebuggerExecute();
    void ShowMessageExecute();
    void ShowBoardExecute();

    TUserDialogs dialogs;
    TForms forms;
    TQIDETabControl* editorTab = nullptr;
    QsciScintilla* editorMemo = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* statusPanel = nullptr;
    QListWidget* statusList = nullptr;
    QLabel* statusPanels[3] = {};
    QLabel* buildTarget = nullptr;
    QToolBar* menuBar = nullptr;
    QToolBar* toolBar = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* projectMenu = nullptr;
    QMenu* debugMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QMenu* reopenMenu = nullptr;
    QMenu* contextMenu = nullptr;
    QHash<QString, QAction*> actions;
    std::vector<QAction*> ordered;   // the action list's order
    TJavaLexer* lexer = nullptr;
    std::unique_ptr<TDocumentSet> documents;
    std::unique_ptr<TBuildController> controller;
    TLineCounts* lineCounts = nullptr;   // a child of the window

    int savedStatusHeight = 80;
    QString caption;   // the window's title after the file name
    bool keyInEditor = false;   // a key is being handled: a text change it makes is an edit
    bool updatePending = false;
    bool fromStartUsed = false;
    std::unique_ptr<TClassIndex> classIndex;   // built at the first completion
    QRect mainFrame;   // the stored placement of this window's frame
    bool placedAfterShow = false;
    int toolBarFullWidth = 0;   // the tool bar with captions; 0 until first measured
    int toolBarIconWidth = 0;   // with its icons alone
    // Placement values no window claims (an older or newer store's), kept to be saved back.
    std::map<std::string, int> placement;
};
