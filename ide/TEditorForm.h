// TEditorForm: the main window. A tab per open Java file over one editor view, the
// status list below, the status bar, the menus, the tool bars and every action.
//
// All of it runs on the UI thread, except CompileSource, which the build worker may call
// (it blocks up to the compiler's time limit). The status list is the status writers'
// sink: a line written on another thread is handed to the UI thread. Every action
// guards its body: an EError is reported in the status list and the action ends.
// The session with the module (linker, connection, receive poll) is TModuleSession's;
// builds run on a LinkThread; the debugging is TDebugSession's, with this window as its
// owner (the marks, the caption, the Debugger window and the jog timer). The Board
// window docks here.
#pragma once

#include "BuildOptions.h"
#include "TDebugSession.h"
#include "OptionsStore.h"
#include "TWarmCompiler.h"
#include "Status.h"

#include <QMainWindow>

#include <QHash>
#include <QPointer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TBoardForm;
class CQIDESource;
class CVOKLinker;
class LinkThread;
class TModuleSession;
class TProgressForm;
class TDataViewForm;
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QToolBar;
class QUrl;
class QsciScintilla;
class QTimer;
class TChoosePath;
class TClassIndex;
class TChoosePort;
class TDebugPort;
class TErrorWindow;
class TIdentifyForm;
class TJavaLexer;
class TLineInfo;
class TMessageForm;
class TOptionsForm;
class TProjectOptionsForm;
class TQIDETabControl;
class TSearchForm;
class TSplashForm;
class TSXComm;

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

class TEditorForm : public QMainWindow, public IStatusSink, public IWindowPlacement {
    Q_OBJECT
public:
    // The editor's two lists: code templates and completion.
    static constexpr int kTemplateList = 1;
    static constexpr int kCompletionList = 2;
    static constexpr const char* kTitle = "Corvane Brelk IDE";

    explicit TEditorForm(QWidget* parent = nullptr);
    ~TEditorForm() override;

    void SetForms(const TForms& forms);

    // The file operations other parts use.
    CQIDESource* OpenSource(const QString& path);   // empty: a new untitled file
    void ShowFile(const QString& path);
    void SaveSource(CQIDESource* source);
    bool CloseSource(int index);
    CQIDESource* CurrentSource() const;   // IDE-1 (54) when no tab is selected
    void AddToRecent(const CQIDESource* source);
    void ClearStatus();
    void GotoLine(const TLineInfo& record);
    // Compiles the file (saving every modified file first); true when it failed. Any
    // thread: the status list and bar are changed on the UI thread.
    bool CompileSource(CQIDESource* source);
    bool CompileSource(CQIDESource* source, const TBuildOptions& options);
    // The options a build reads, copied now (UI thread).
    TBuildOptions BuildOptions();
    // The compiler's output: ecj through the warm compiler, Jikes as a fresh process.
    TCompileResult RunCompiler(const std::vector<std::string>& commandLine, const QString& folder);
    // Starts the warm compiler's driver in the background, so the first compile is quick.
    void PrestartCompiler();
    // The compiler's time limit; tests shorten it.
    std::chrono::milliseconds compileTimeLimit = CompilerRunner::kTimeLimit;
    std::unique_ptr<TWarmCompiler> warmCompiler;   // made at the first compile unless set
    // The board window follows the current connection: the simulated module's board, or
    // none; shown when asked.
    void AttachBoard(bool show);
    // The simulated module's time as the options say (virtual in test mode).
    static void ApplySimRealTime();
    // Text from the module's program, for the terminal window (any thread).
    void AppendText(const std::string& text);
    // Files handed over by a second start: arguments[0] is that program.
    void ReceiveArguments(const QStringList& arguments, const QString& workingFolder);

    // IStatusSink: appends a line to the status list (any thread).
    void AppendStatus(const std::string& line, std::unique_ptr<TLineInfo> info) override;
    // IWindowPlacement
    void PlaceWindow(const std::string& valueName, int value) override;
    int DesktopWidth() const override;
    int DesktopHeight() const override;

    // The file dialogs; tests replace them. Empty results mean cancelled.
    std::function<QStringList(QWidget*, const QString& folder)> openDialog;
    std::function<QString(QWidget*, const QString& folder, const QString& name)> saveDialog;
    // The close question: QMessageBox::Yes, No or Cancel.
    std::function<int(QWidget*, const QString& text)> askSave;
    // Hands a file to the desktop's viewer (Help); false when none could show it.
    std::function<bool(const QUrl&)> openUrl;
    // An information box with an OK button.
    std::function<void(QWidget*, const QString& text)> inform;

    // Runs the action-update rule now (it also runs after events).
    void ActionListUpdate();

    // Widgets and actions, by their names.
    TQIDETabControl* EditorTab;
    QsciScintilla* EditorMemo;
    QSplitter* Splitter;
    QWidget* StatusPanel;
    QListWidget* StatusList;
    QLabel* StatusPanels[3];
    QToolBar* MenuBar;
    QToolBar* ToolBar;
    QMenu* FileMenu;
    QMenu* EditMenu;
    QMenu* ProjectMenu;
    QMenu* DebugMenu;
    QMenu* HelpMenu;
    QMenu* ReopenMenu;
    QMenu* ContextMenu;
    QHash<QString, QAction*> Actions;
    std::vector<QAction*> ordered;   // the action list's order
    QAction* Action(const QString& name) const { return Actions.value(name); }

    int StatusPanelHeight() const;
    void SetStatusPanelHeight(int height);
    int savedStatusHeight = 80;
    CQIDESource* activeProjectSource = nullptr;
    CQIDESource* currentLineHolder = nullptr;
    bool anyFileModified = false;
    bool sourceEdited = false;
    // The serial port component: the port every connection to the module uses.
    std::unique_ptr<TDebugPort> DebugPort;

    // The build pipeline (TEditorFormBuild.cpp).
    TModuleSession& Session() { return *session; }
    bool DebugSessionActive() const;
    bool ConnectionExists() const;
    // The current linker and connection; null for none. SetLinker takes ownership.
    void SetLinker(std::unique_ptr<CVOKLinker> linker);
    void SetJVM(TSXComm* comm);
    TSXComm* JVM() const;
    std::unique_ptr<CVOKLinker> LinkSource(CQIDESource* source);
    // The worker's body (on the worker thread).
    void BuildAndDownload(LinkThread& worker, const TBuildOptions& options);
    void EndDebug();
    // True when the calling debug action must be abandoned.
    bool RebuildCheck();
    bool WorkerRunning() const { return worker != nullptr; }
    // Until the worker has ended; the UI thread keeps carrying out its calls meanwhile.
    void WaitForWorker();
    // Starts the debug session once a Debug build has reset the module into debug mode;
    // a failure is reported and leaves the session inactive.
    void StartDebugSession();
    // The program ended while being debugged: the session ends, the connection (and the
    // terminal with the program's text) stays, as after Program.
    void EndDebugSessionAtProgramEnd();
    // The debugging ends (marks, Debugger window, caption, flag); the connection is the
    // caller's affair.
    void EndDebugSession();
    // A question in an information box: QMessageBox::Yes, No or Cancel.
    std::function<int(QWidget*, const QString& text)> askQuestion;
    // The test mode asked for a Run at the first idle moment.
    bool testModeRunPending = false;
    // The first idle moment after start-up: the test mode's Run.
    void AppIdle();

    // Debugging (TEditorFormDebug.cpp).
    TDebugState DebugState() const;
    TDebugSession& Debugger() { return *debugSession; }
    // The open file with this canonical path; nullptr when none is open.
    CQIDESource* OpenSourceAt(const std::string& path) const;
    void EditorMemoClickGutter(int line);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout (TEditorForm.cpp)
    void CreateLayout();
    void CreateActions();
    void CreateMenus();
    void ScheduleUpdate();
    void Guarded(const std::function<void()>& body);
    void AppendStatusOnUiThread(const std::string& line, TLineInfo* info);
    void ShowPanels();
    // A status line is selected and the list has the focus: Copy takes that line.
    bool StatusLineToCopy() const;
    // Tab captions with a modified mark, their full-path tips, the window title.
    void ShowFileNames(const CQIDESource* current);
    void CopyExecute();

    // Files (TEditorFormFiles.cpp)
    void ShowSource(CQIDESource* source);
    void RemoveTab(int index);
    // Closes the tab without a question.
    void DiscardSource(int index);
    // The window's close: false when the user cancelled or a save failed.
    bool CloseAllSources();
    // False when the user cancelled naming an untitled file.
    bool SaveUnlessCancelled(CQIDESource* source);
    void CloseUntitledIfAlone();
    void EditorTabChange(int index);
    int EditorTabGetImageIndex(int index) const;
    void SelectNextTab();
    void WriteSource(CQIDESource* source, const QString& path);
    void NewFileExecute();
    void OpenFileExecute();
    void SaveFileExecute();
    void SaveFileAsExecute();
    void SaveAllExecute();
    void CloseFileExecute();
    void TabCloseClick(int index);
    void FileMenuClick();
    void ReopenSubClick(int index);
    void OpenFiles(const QStringList& paths);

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
    void EditorMemoKeyDown();
    void EditorContextMenu(const QPoint& position);

    // Completion (TEditorFormCompletion.cpp)
    QStringList CompletionFolders() const;
    void ShowCompletion();
    void CompletionChosen(const QString& entry);

    // Compiling (TEditorFormCompile.cpp)
    void CompileFileExecute();
    void OnUiThread(const std::function<void()>& work);

    // Filled by the toolchain and debugger subsystems.
    void LinkExecute();
    void ProgramExecute();
    void DebugExecute();
    void ResumeDebugExecute();
    void IdentifyExecute();
    void TestConExecute();
    void ToggleBreakpointExecute();
    void RunToCursorExecute();
    void RunButtonClick();
    void StopExecute();
    void StepButtonClick();
    void StepOverExecute();
    void ResetExecute();
    void JogIntoExecute();
    void ShowDebuggerExecute();
    void ShowMessageExecute();
    void ShowBoardExecute();
    void ExitDebuggerExecute();
    void ClearBreakpoints();
    void RemoveCurrentLineMark();
    bool ConfirmEndDebug();
    // Build steps shared by Program, Debug and Resume Debug (TEditorFormBuild.cpp).
    void StartWorker(bool debug, bool skipDownload);
    void WorkerFinished(LinkThread* finished, bool debug);
    void ShowProjectMainFile();
    void BuildAction(bool debug);
    // Saves the current file and compiles it: the file, or null when the compile failed.
    CQIDESource* SaveAndCompileCurrent();
    void ReportBuild(const CVOKLinker& linker, const QString& sourcePath, const std::string& portName);
    std::unique_ptr<TModuleSession> session;
    class DebugOwner;
    void CreateDebugSession();
    // F9 and F8 each go to one action, chosen by the state (and shown so in the menus).
    void RouteSharedKeys(TDebugState state);
    std::unique_ptr<DebugOwner> debugOwner;
    std::unique_ptr<TDebugSession> debugSession;
    QTimer* jogTimer = nullptr;
    QString caption;   // the window's title after the file name
    bool keyInEditor = false;   // a key is being handled: a text change it makes is an edit
    std::atomic<LinkThread*> worker{nullptr};
    std::atomic<bool> buildSucceeded{false};
    bool alternativeNatives = false;   // a link used the alternative native table

    TForms forms;
    TJavaLexer* lexer;
    CQIDESource* shownSource = nullptr;
    bool updatePending = false;
    bool fromStartUsed = false;
    std::unique_ptr<TClassIndex> classIndex;   // built at the first completion
    void ApplyMainPlacement();
    QRect mainFrame;   // the stored placement of this window's frame
    bool placedAfterShow = false;
    int toolBarFullWidth = 0;   // the tool bar with captions; 0 until first measured
    // Placement values no window claims (an older or newer store's), kept to be saved back.
    std::map<std::string, int> placement;
};
