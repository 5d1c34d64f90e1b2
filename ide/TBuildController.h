// TBuildController: what the main window's Compile, Link, Program, Debug and Resume
// Debug, the debugging actions and Exit Debugger do. It owns the serial port, the
// session with the module (the current linker and connection, the receive poll), the
// running build worker, the warm compiler and the debug session, and it is the host
// that every connection of the IDE reports to.
//
// Threading: all of it runs on the UI thread except the worker's body
// (BuildAndDownload) and what that calls: the compile, the link, the search for the
// module, the download and the reset. The worker builds a linker and a connection of
// its own and touches nothing of the session; when it has ended, the UI thread takes
// them over (so the connection state is only ever read and written on the UI thread).
// What involves windows (saving a file, status lines, the progress window) the worker
// has the UI thread do through TUiCalls. As the connections' host: on the worker the
// calls are the build's (its cancel, its progress, its own linker), on the UI thread
// the session's; a debugging end asked for on the worker is carried out on the UI
// thread once the worker is done.
//
// Every action reports its EError in the status list (Resume Debug lets it leave);
// the build's failures leave no connection and no linker behind.
#pragma once

#include "BuildOptions.h"
#include "CompilerRunner.h"
#include "ITSXCommHost.h"
#include "TDebugSession.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CQIDESource;
class CVOKLinker;
class LinkThread;
class QTimer;
class QWidget;
class TDebugPort;
class TDocumentSet;
class TModuleSession;
class TSXComm;
class TTestMode;
class TUiCalls;
class TWarmCompiler;
struct TForms;
struct TUserDialogs;

// What the controller asks of the main window. UI thread.
class IBuildWindow {
public:
    virtual ~IBuildWindow() = default;
    virtual void ClearStatus() = 0;
    // The window title after the file name: "Corvane Brelk IDE", "... [Running]".
    virtual void SetCaption(const QString& caption) = 0;
    // Something the action update shows has changed: the update runs soon, or now.
    virtual void ActionsChanged() = 0;
    virtual void UpdateActions() = 0;
    // A compile has written its lines: the first is selected, and "Compile Successful"
    // shows in the status bar when it did not fail.
    virtual void CompileFinished(bool failed) = 0;
    // A build's report is complete: its head line is brought into view.
    virtual void ShowReportHead() = 0;
};

class TBuildController : public QObject, public ITSXCommHost {
    Q_OBJECT
public:
    TBuildController(QWidget& window, IBuildWindow& view, TDocumentSet& documents, const TUserDialogs& dialogs);
    ~TBuildController() override;

    void SetForms(const TForms& forms);

    TDebugPort& Port() { return *port; }
    TModuleSession& Session() { return *session; }
    TDebugSession& Debugger() { return *debugSession; }
    TUiCalls& Ui() { return *ui; }

    // The current linker and connection; null for none. SetLinker takes the linker;
    // SetJVM adopts a connection made elsewhere (Test Connection), null lets it go.
    // (Linker is also the host's: on the worker it is the build's own linker.)
    const CVOKLinker* Linker() override;
    void SetLinker(std::unique_ptr<CVOKLinker> linker);
    TSXComm* JVM() const;
    void SetJVM(TSXComm* comm);
    bool ConnectionExists() const;
    // The debugging state; NoSession while a build runs (the worker holds the module).
    TDebugState DebugState();
    bool DebugSessionActive() const;
    bool WorkerRunning() const { return worker != nullptr; }

    // The build actions.
    void LinkExecute();
    void ProgramExecute();
    void DebugExecute();
    void ResumeDebugExecute();
    void CompileFileExecute();
    std::unique_ptr<CVOKLinker> LinkSource(CQIDESource* source);
    // The worker's body, on the worker.
    void BuildAndDownload(LinkThread& thread, const TBuildOptions& options);
    // Until the worker has ended; the UI thread keeps carrying out its calls meanwhile.
    void WaitForWorker();
    // The progress window's Cancel, Esc and close: the worker stops at its next check.
    void CancelBuild();
    // Cancels a running build and waits for its end, without the event loop (the
    // window's end).
    void StopWorker();
    // Ends any debugging and closes the connection (after the worker, when one runs).
    // Also the host's: a connection asked for on the worker ends once the worker is done.
    void EndDebug() override;
    // True when the calling debug action must be abandoned.
    bool RebuildCheck();
    // True when the caller may go on: nothing in progress (a connection whose program is
    // over is ended without a question), or the user agreed to end it.
    bool ConfirmEndDebug();
    // A build, a debug session or a program started by Program is under way.
    bool InProgress();
    // A program started by Program runs on the module (no debug session).
    bool ProgramRunning() const;
    // Stop: the debugged program stops at its line; one started by Program just stops.
    void StopExecute();
    // A Debug build has reset the module into debug mode: the debugging starts; a
    // failure is reported and leaves the session inactive.
    void StartDebugSession();
    // The debugging ends (marks, Debugger window, caption); the connection stays.
    void EndDebugSession();
    // The program ended while debugged: the debugging ends, the connection and the
    // terminal with the program's text stay, as after Program.
    void EndDebugSessionAtProgramEnd();
    // A key changed the text of path from firstLine (1-based), adding linesAdded lines:
    // the breakpoints it moved or changed and the current-line mark go, and the next
    // debug action asks for a rebuild.
    void SourceEdited(const std::string& path, int firstLine, int linesAdded);
    bool IsSourceEdited() const { return sourceEdited; }

    // Compiles the file (saving every modified file first); true when it failed. The
    // first form reads the options now (UI thread); the second runs on any thread.
    bool CompileSource(CQIDESource* source);
    bool CompileSource(CQIDESource* source, const TBuildOptions& options);
    // The options a build reads, copied now (UI thread). Once a link used the
    // alternative native table, every later one does.
    TBuildOptions BuildOptions();
    // The compiler's output: ecj through the warm compiler, Jikes as a fresh process.
    TCompileResult RunCompiler(const std::vector<std::string>& commandLine, const QString& folder);
    // Starts the warm compiler's driver in the background, so the first compile is quick.
    void PrestartCompiler();
    void SetCompileTimeLimit(std::chrono::milliseconds limit) { compileTimeLimit = limit; }
    void SetWarmCompiler(std::unique_ptr<TWarmCompiler> compiler);

    // The Board window follows the connection: the simulated module's board, or none.
    void AttachBoard(bool show);
    bool OnSimulatedModule() const;
    // The simulated module's time as the options say (virtual in the test mode).
    static void ApplySimRealTime();
    // The Global Options dialog was confirmed: the connection traces as it now says.
    void OptionsChanged();
    // Text from the module's program, for the terminal window (any thread).
    void AppendText(const std::string& text) override;

    // The test mode: it hears of the program's end; the first idle moment runs it.
    void SetTestMode(TTestMode* mode) { testMode = mode; }
    void RunAtFirstIdle() { runAtFirstIdle = true; }
    void AppIdle();

    // ITSXCommHost
    bool HasLinkWorker() override;
    void CheckCancel() override;
    void SetProgressMax(int max) override;
    void SetProgressPosition(int position) override;
    void AskForReset() override;
    void UpdateDebug() override;
    void StopJog() override;
    void TestModeEnd(const TUncaughtException* exception) override;
    void TestModeFailed(const EError& error) override;

private:
    class DebugOwner;
    // What a build made, handed from the worker to the UI thread when it ends.
    struct TBuildResult {
        std::unique_ptr<CVOKLinker> linker;
        std::unique_ptr<TSXComm> connection;
        bool succeeded = false;
        bool published = false;
    };

    void CreateDebugSession();
    void BuildAction(bool debug);
    // The build's steps on the worker; what it made goes into result.
    void Build(LinkThread& thread, const TBuildOptions& options);
    void StartWorker(bool debug, bool skipDownload);
    void WorkerFinished(LinkThread* finished, bool debug);
    void ShowProjectMainFile();
    // Saves the current file and compiles it: the file, or null when the compile failed.
    CQIDESource* SaveAndCompileCurrent();
    void ReportBuild(const CVOKLinker& linker, const QString& sourcePath, const std::string& portName);
    bool OnWorker() const;
    // The warm compiler, made at the first need; a build makes it before its worker
    // starts, so that the worker only uses it.
    TWarmCompiler& WarmCompiler();

    QWidget& window;
    IBuildWindow& view;
    TDocumentSet& documents;
    const TUserDialogs& dialogs;
    const TForms* forms = nullptr;
    std::unique_ptr<TUiCalls> ui;
    std::unique_ptr<TDebugPort> port;
    std::unique_ptr<TModuleSession> session;
    std::unique_ptr<DebugOwner> debugOwner;
    std::unique_ptr<TDebugSession> debugSession;
    QTimer* jogTimer = nullptr;
    std::unique_ptr<TWarmCompiler> warmCompiler;
    std::chrono::milliseconds compileTimeLimit = CompilerRunner::kTimeLimit;
    bool sourceEdited = false;
    bool alternativeNatives = false;   // a link used the alternative native table
    TTestMode* testMode = nullptr;
    bool runAtFirstIdle = false;

    LinkThread* worker = nullptr;   // UI thread only
    // What the running build makes: the worker's alone until it publishes it under the
    // mutex as it ends, the UI thread's from then on.
    std::mutex resultMutex;
    TBuildResult result;
};
