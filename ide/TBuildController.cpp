/*
 * Runs the compile, link, download and debug actions, either directly on the UI thread or on a
 * LinkThread worker. StartWorker launches the worker, which runs BuildAndDownload and then Build:
 * it saves and reads the path on the UI thread through ui->Call, compiles, links, installs the
 * project's board setup, opens a TSXComm and downloads. The worker's linker and connection collect
 * in `result`, published under resultMutex. WorkerFinished then moves them into the session on the
 * UI thread and starts debugging or marks the program running. Methods test OnWorker so that
 * worker calls are posted to the UI thread or sent to LinkThread::Current().
 */
#include "TBuildController.h"
#include "TBuildControllerDebugOwner.h"

#include "BoardSetup.h"
#include "BoardView.h"
#include "CQIDESource.h"
#include "CVOKLinker.h"
#include "DownloadSequence.h"
#include "EError.h"
#include "InstallDir.h"
#include "LinkThread.h"
#include "MemoryReport.h"
#include "PortFactory.h"
#include "SimLine.h"
#include "Status.h"
#include "TDataViewForm.h"
#include "TDebugPort.h"
#include "TDocumentSet.h"
#include "TEditorForm.h"
#include "TMessageForm.h"
#include "TModuleSession.h"
#include "TProjectOptions.h"
#include "TProgressForm.h"
#include "TSXComm.h"
#include "TUiCalls.h"
#include "TUserDialogs.h"
#include "TWarmCompiler.h"
#include "TestMode.h"
#include "tOptions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>

namespace {

// Any stage other than Downloading shows the reset text in the progress window.
const char* StageText(TDownloadStage stage)
{
    return stage == TDownloadStage::Downloading ? "Downloading Program" : "Resetting Corvane";
}

} // namespace

// The window is the QObject parent, so the controller is destroyed with it; the session works over
// the debug port created here.
TBuildController::TBuildController(QWidget& window_, IBuildWindow& view_, TDocumentSet& documents_,
                                   const TUserDialogs& dialogs_)
    : QObject(&window_), window(window_), view(view_), documents(documents_), dialogs(dialogs_),
      ui(std::make_unique<TUiCalls>(this)), port(std::make_unique<TDebugPort>()),
      session(std::make_unique<TModuleSession>(*port))
{
    // DebugState, DebugSessionActive, InProgress and StopExecute dereference debugSession without
    // a check, so it is created before any of them can run.
    CreateDebugSession();
}

TBuildController::~TBuildController()
{
    // The worker is stopped first so it cannot reach the session while the session is reset.
    StopWorker();
    session.reset();
}

void TBuildController::StopWorker()
{
    // Without an event loop: the worker's calls to the UI thread are carried out here.
    if (!worker)
        return;
    worker->RequestCancel();
    // The worker may be waiting in a ui->Call for this thread, so posted calls are run every 20 ms
    // until its body returns; without this the two threads would wait on each other.
    while (!worker->WaitForBody(std::chrono::milliseconds(20)))
        ui->RunPosted();
    // Runs the calls the worker posted just before its body ended.
    ui->RunPosted();
}

void TBuildController::SetForms(const TForms& all)
{
    // Only a pointer is kept, so the TForms must outlive the controller; StartWorker and
    // WorkerFinished use it without a null check, so it must be set before any build starts.
    forms = &all;
}

bool TBuildController::OnWorker() const
{
    // Any thread other than the UI thread counts as the worker.
    return !ui->OnUiThread();
}

// ---- The session's state (UI thread) ----

const CVOKLinker* TBuildController::Linker()
{
    // On the worker this is the linker the build is still filling, not the session's.
    if (OnWorker())
        return result.linker.get();
    return session->Linker();
}

void TBuildController::SetLinker(std::unique_ptr<CVOKLinker> linker)
{
    session->SetLinker(std::move(linker));
}

TSXComm* TBuildController::JVM() const
{
    return session->Connection();
}

void TBuildController::SetJVM(TSXComm* comm)
{
    session->AdoptConnection(comm);
    view.ActionsChanged();
}

bool TBuildController::ConnectionExists() const
{
    return session->ConnectionExists();
}

TDebugState TBuildController::DebugState()
{
    // While a worker runs, the state is NoSession whatever the debug session holds.
    return WorkerRunning() ? TDebugState::NoSession : debugSession->State();
}

bool TBuildController::DebugSessionActive() const
{
    return debugSession->Active();
}

// ---- The build actions ----

void TBuildController::ShowProjectMainFile()
{
    if (CQIDESource* project = documents.ActiveProjectSource())
        documents.ShowFile(project->FullPath());
}

std::unique_ptr<CVOKLinker> TBuildController::LinkSource(CQIDESource* source)
{
    std::unique_ptr<CVOKLinker> linker = LinkProgram(source->FullPath().toStdString(), BuildOptions());
    // A fresh link clears the edit flag, so RebuildCheck does not ask about edits made before it.
    sourceEdited = false;
    return linker;
}

void TBuildController::ReportBuild(const CVOKLinker& linker, const QString& sourcePath, const std::string& portName)
{
    // LinkExecute passes an empty port name, so its report has no port line.
    if (!portName.empty())
        AppendStatusLine(PortUsedLine(portName), nullptr);
    // For example, "/p/Blink.java" gives the image name "Blink.vok".
    const std::string imageName = QFileInfo(sourcePath).completeBaseName().toStdString() + ".vok";
    for (const std::string& line : MemoryReportLines(linker, imageName))
        AppendStatusLine(line, nullptr);
    // After the lines (queued from a worker), the report's head is brought into view.
    ui->Post([this] { view.ShowReportHead(); });
}

CQIDESource* TBuildController::SaveAndCompileCurrent()
{
    // Returns null when the compile fails and the source otherwise; it throws IDE 5 if the path is
    // still empty after saving.
    CQIDESource* source = documents.CurrentSource();
    documents.SaveSource(source);
    if (source->FullPath().isEmpty())
        throw EError(IDE, 5);
    return CompileSource(source) ? nullptr : source;
}

void TBuildController::CompileFileExecute()
{
    documents.CurrentSource();   // IDE-1 (54) without a file, before the list is cleared
    view.ClearStatus();
    try {
        SaveAndCompileCurrent();
    } catch (const EError& error) {
        error.ReportError();
    }
}

void TBuildController::LinkExecute()
{
    // Any running build must finish before the session's linker is cleared, so the two cannot
    // race.
    WaitForWorker();
    // Cleared first, so a failed compile or link leaves no linker.
    SetLinker(nullptr);
    view.ClearStatus();
    if (documents.Count() == 0)
        return;
    try {
        CQIDESource* source = SaveAndCompileCurrent();
        if (!source)
            return;
        SetLinker(LinkSource(source));
        ReportBuild(*session->Linker(), source->FullPath(), {});
    } catch (const EError& error) {
        error.ReportError();
    }
}

void TBuildController::ProgramExecute()
{
    BuildAction(false);
}

void TBuildController::DebugExecute()
{
    BuildAction(true);
}

void TBuildController::BuildAction(bool debug)
{
    try {
        view.ClearStatus();
        ShowProjectMainFile();
        // Stops when there is no document or the compile fails; the worker saves and compiles
        // again before it links.
        if (documents.Count() == 0 || !SaveAndCompileCurrent())
            return;
        StartWorker(debug, false);
    } catch (const EError& error) {
        error.ReportError();
    }
}

void TBuildController::ResumeDebugExecute()
{
    view.ClearStatus();
    ShowProjectMainFile();
    // Resuming skips the download: StartWorker(true, true) keeps the program already on the module
    // and its board state.
    if (CompileSource(documents.CurrentSource()))
        return;
    StartWorker(true, true);
}

void TBuildController::WaitForWorker()
{
    // Re-checks `worker` after each finished signal. WorkerFinished is connected first and clears
    // it, so the loop ends only once the current worker is gone, and a worker started meanwhile is
    // also waited for.
    while (LinkThread* running = worker) {
        QEventLoop loop;
        connect(running, &LinkThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
    }
}

void TBuildController::CancelBuild()
{
    // Only a request: the worker notices it at its next CheckCancel.
    if (worker)
        worker->RequestCancel();
}

void TBuildController::StartWorker(bool debug, bool skipDownload)
{
    // Order matters: the previous build ends before EndDebug closes the connection, and the
    // terminal is cleared before the new program can write to it.
    WaitForWorker();
    EndDebug();
    forms->MessageForm->ClearTerminal();
    ApplySimRealTime();
    // A new program starts on a board as it was made; the module restarts its time.
    if (!skipDownload)
        SharedSimulatedBoard()->ClearApplied();
    sourceEdited = false;

    WarmCompiler();   // made here, never on two threads
    const TBuildOptions options = BuildOptions();
    TProgressForm* progress = forms->ProgressForm;
    // The options are built here on the UI thread and captured by value, so the worker never reads
    // the documents for them.
    auto* thread = new LinkThread([this, options](LinkThread& t) { BuildAndDownload(t, options); }, *ui, progress,
                                  this);
    // The thread pointer goes with the signal so that WorkerFinished can ignore a worker that is
    // no longer current.
    connect(thread, &LinkThread::finished, this, [this, thread, debug] { WorkerFinished(thread, debug); });

    // Bytes arriving during the build are read only by the build's connection.
    session->DetachReceive();
    // The result is emptied before `worker` is set, so Linker() on the new worker starts from no
    // linker.
    result = TBuildResult();
    worker = thread;
    progress->ProgressBar->setValue(0);
    progress->ProgressText->clear();
    progress->ShowCentred();
    view.UpdateActions();
    // Started last, once the result, worker pointer and progress window are all in place.
    thread->StartBuild(debug, skipDownload);
}

void TBuildController::WorkerFinished(LinkThread* finished, bool debug)
{
    // A finished signal from a replaced worker is ignored.
    if (worker != finished)
        return;
    TBuildResult made;
    {
        // Taken under the lock the worker used to publish, and left empty for the next build.
        std::lock_guard lock(resultMutex);
        made = std::move(result);
        result = TBuildResult();
    }

    forms->ProgressForm->hide();
    worker = nullptr;
    // The session takes the linker and connection even after a failure, when the error path has
    // made both null.
    session->SetLinker(std::move(made.linker));
    session->SetConnection(std::move(made.connection));
    // Undoes StartWorker's DetachReceive.
    session->AttachReceive();
    if (made.succeeded) {
        // The board window is attached only after a successful build.
        AttachBoard(OnSimulatedModule());
        if (debug)
            StartDebugSession();
        else if (TSXComm* connection = session->Connection())
            connection->SetRunning(true);   // its end or a Stop says otherwise
    }
    view.UpdateActions();
}

void TBuildController::BuildAndDownload(LinkThread& thread, const TBuildOptions& options)
{
    // Runs on the UI thread, since the status view belongs to it.
    ui->Call([this] { view.ClearStatus(); });
    try {
        Build(thread, options);
    } catch (const EError& error) {
        // After an error the session is handed no connection and no linker.
        result.connection.reset();   // closes the port
        result.linker.reset();
        error.ReportError();
    }
    // Published under the lock: the UI thread takes it when the worker has finished.
    std::lock_guard lock(resultMutex);
    // Set whether or not the build succeeded.
    result.published = true;
}

void TBuildController::Build(LinkThread& thread, const TBuildOptions& options)
{
    CQIDESource* source = nullptr;
    QString path;
    // The path is read on the UI thread, where a Save As could change it.
    ui->Call([this, &source, &path] {
        if (documents.Count() == 0)
            return;
        source = documents.CurrentSource();
        documents.SaveSource(source);
        path = source->FullPath();
    });
    // With no open document there is nothing to build; `succeeded` stays false.
    if (!source)
        return;
    if (path.isEmpty())
        throw EError(IDE, 5);
    thread.SetStage("Linking Program");
    // CompileSource returns true on failure.
    if (CompileSource(source, options))
        return;
    // From here the host's Linker() on this thread is the build's own.
    result.linker = LinkProgram(path.toStdString(), options);
    // The project's board is in place before the program starts; a real module ignores it.
    if (!options.boardFile.empty())
        SharedSimulatedBoard()->SetSetup(std::make_shared<const BoardSetup>(ReadBoardFile(options.boardFile)));
    thread.SetStage("Resetting Corvane");

    // The connection belongs to the result until WorkerFinished moves it to the session.
    result.connection = std::make_unique<TSXComm>(*port, this, SystemClock(), options.comm);
    TDownloadPlan plan;
    plan.debug = thread.Debug();
    plan.skipDownload = thread.SkipDownload();
    plan.stackAndHeapRoom = result.linker->StackAndHeapRoom();
    plan.stage = [&thread](TDownloadStage stage) { thread.SetStage(StageText(stage)); };
    // The plan carries the debug and skip choices from StartBuild and the linker's stack and heap
    // room; stage changes update the progress text.
    DownloadProgram(*result.connection, options.ports, result.linker->ImageBytes(), plan);
    ReportBuild(*result.linker, path, result.connection->PortName());
    // Reached only if downloading and reporting threw nothing.
    result.succeeded = true;
}

void TBuildController::EndDebug()
{
    if (OnWorker()) {
        // The module ended debugging during a build: once the build is over.
        ui->Post([this] { EndDebug(); });
        return;
    }
    // Waits for any build, then ends the debug session before closing the connection it uses, and
    // drops the linker last.
    WaitForWorker();
    EndDebugSession();
    session->CloseConnection();
    SetLinker(nullptr);
    if (forms)
        forms->MessageForm->hide();
}

bool TBuildController::RebuildCheck()
{
    // The flag is cleared before asking, so each run of edits is asked about once.
    if (!sourceEdited)
        return false;
    sourceEdited = false;
    // Returns true only on Cancel, telling the caller to stop; Yes rebuilds for debugging, and No
    // carries on with the old program.
    const int answer = dialogs.askRebuild(&window, "Source has been modified. Rebuild?");
    if (answer == QMessageBox::Cancel)
        return true;
    if (answer == QMessageBox::Yes) {
        DebugExecute();
        view.ActionsChanged();
    }
    return false;
}

bool TBuildController::ConfirmEndDebug()
{
    // With no connection and no build there is nothing to end.
    if (!ConnectionExists() && !WorkerRunning())
        return true;
    // Asks only while something is in progress; an idle connection is closed without asking.
    if (InProgress() &&
        dialogs.askQuestion(&window, "A debug session is in progress. Abort debugging?") != QMessageBox::Yes)
        return false;
    EndDebug();
    return true;
}

bool TBuildController::InProgress()
{
    return WorkerRunning() || debugSession->Active() || ProgramRunning();
}

bool TBuildController::ProgramRunning() const
{
    const TSXComm* connection = session->Connection();
    // Running means no build, a connection, no active debug session, and the connection reporting
    // that it runs.
    return !worker && connection && !debugSession->Active() && connection->IsRunning();
}

void TBuildController::StopExecute()
{
    // A debug session takes the Stop itself; otherwise only a freely running program is stopped.
    if (debugSession->Active()) {
        debugSession->Stop();
        return;
    }
    if (!ProgramRunning())
        return;
    session->Connection()->Stop();
    StatusMessage("[Info] The program has been stopped.");
    view.ActionsChanged();
}

void TBuildController::SourceEdited(const std::string& path, int firstLine, int linesAdded)
{
    // Hands the debug session where the edit was and how many lines it added.
    debugSession->SourceChanged(path, firstLine, linesAdded);
    sourceEdited = true;
}

// ---- Compiling ----

TBuildOptions TBuildController::BuildOptions()
{
    const CQIDESource* project = documents.ActiveProjectSource();
    TBuildOptions options = CurrentBuildOptions(project ? project->Project() : nullptr);
    if (project && project->Project())
        options.boardFile = BoardFilePath(*project->Project(), QFileInfo(project->FullPath()).absolutePath().toStdString());
    // Sticky: once any build asks for debugLMNative, every later build from this controller gets
    // it.
    alternativeNatives = alternativeNatives || options.link.debugLMNative;
    options.link.debugLMNative = alternativeNatives;
    return options;
}

bool TBuildController::CompileSource(CQIDESource* source)
{
    return CompileSource(source, BuildOptions());
}

bool TBuildController::CompileSource(CQIDESource* source, const TBuildOptions& options)
{
    // Every modified file is saved; a cancelled name dialog (IDE-44) stops the compile.
    std::string path;
    // Saving runs on the UI thread even when the compile runs on the worker.
    ui->Call([this, source, &path] {
        documents.SaveAllSources();
        path = source->FullPath().toStdString();
    });
    const std::string& compiler = options.compilerPath;
    const auto dialect = CompilerRunner::DialectOf(compiler);
    std::vector<std::string> commandLine{compiler};
    // The command line is the compiler followed by its dialect's arguments for the file, the class
    // path and the install's lib folder.
    for (std::string& argument : CompilerRunner::Arguments(dialect, path, options.classPath, InstallDir() + "/lib"))
        commandLine.push_back(std::move(argument));
    if (options.link.debugLinker)
        DebugMessage("Invoking compiler: %s", compiler.c_str());

    TCompileResult output;
    try {
        output = RunCompiler(commandLine, QCoreApplication::applicationDirPath());
    } catch (const EError& error) {
        // A compiler that cannot be run counts as a failed compile.
        error.ReportError();
        return true;
    }
    // Each output line goes to the status list with its line record; the dialect decides what
    // counts as failure.
    const bool failed = CompilerRunner::ReadOutput(
        dialect, output, [](const std::string& line, std::unique_ptr<TLineInfo> record) {
            AppendStatusLine(line, std::move(record));
        });
    ui->Call([this, failed] { view.CompileFinished(failed); });
    return failed;
}

void TBuildController::SetWarmCompiler(std::unique_ptr<TWarmCompiler> compiler)
{
    warmCompiler = std::move(compiler);
}

TWarmCompiler& TBuildController::WarmCompiler()
{
    // Created lazily; StartWorker creates it on the UI thread so that the worker never does.
    if (!warmCompiler)
        warmCompiler = std::make_unique<TWarmCompiler>();
    return *warmCompiler;
}

void TBuildController::PrestartCompiler()
{
    // Prestarts only when the configured compiler is one the warm compiler serves.
    if (TWarmCompiler::Serves(Options.CompilerPath))
        WarmCompiler().Prestart(QCoreApplication::applicationDirPath().toStdString());
}

TCompileResult TBuildController::RunCompiler(const std::vector<std::string>& commandLine, const QString& folder)
{
    const std::string& compiler = commandLine.at(0);
    // The Jikes dialect, and compilers the warm compiler does not serve, run through
    // CompilerRunner; both paths share compileTimeLimit.
    if (CompilerRunner::DialectOf(compiler) == CompilerRunner::Dialect::Jikes || !TWarmCompiler::Serves(compiler))
        return CompilerRunner::RunCompiler(commandLine, folder.toStdString(), compileTimeLimit);
    return WarmCompiler().Compile(commandLine, folder.toStdString(), compileTimeLimit);
}

// ---- The module's output, the test mode ----

void TBuildController::OptionsChanged()
{
    // Pushes the current options to an open connection; the real-time setting is applied even with
    // no connection.
    if (TSXComm* connection = session->Connection())
        connection->SetOptions(CurrentCommOptions());
    ApplySimRealTime();
}

void TBuildController::AppendText(const std::string& text)
{
    if (OnWorker()) {
        // From the worker a copy of the text is posted to the UI thread.
        ui->Post([this, text] { AppendText(text); });
        return;
    }
    // A terminal shows nothing for a character 0; the text after it stays.
    std::string shown = text;
    std::erase(shown, '\0');
    if (forms)
        forms->MessageForm->AppendText(shown);
}

void TBuildController::AppIdle()
{
    // Runs once, at the first idle after the flag is set; an error from Run is reported rather
    // than thrown.
    if (!runAtFirstIdle)
        return;
    runAtFirstIdle = false;
    if (TSXComm* comm = JVM()) {
        try {
            comm->Run();
        } catch (const EError& error) {
            error.ReportError();
        }
    }
}

void TBuildController::TestModeEnd(const TUncaughtException* exception)
{
    if (testMode)
        testMode->ProgramEnded(exception);
}

void TBuildController::TestModeFailed(const EError&)
{
    // A failure ends test mode as a program end with no exception.
    if (testMode)
        testMode->ProgramEnded(nullptr);
}

// ---- The host's build side ----

bool TBuildController::HasLinkWorker()
{
    // True whenever the caller is not the UI thread.
    return OnWorker();
}

void TBuildController::CheckCancel()
{
    // Only the build's own thread is ever cancelled; the worker lives until it returns.
    if (OnWorker())
        LinkThread::Current()->CheckCancel();
}

void TBuildController::SetProgressMax(int max)
{
    // Progress calls made on the UI thread are ignored.
    if (OnWorker())
        LinkThread::Current()->SetProgressMax(max);
}

void TBuildController::AskForReset()
{
    // On the worker the progress window asks, and its Cancel ends the wait.
    if (OnWorker())
        LinkThread::Current()->SetStage(kPressResetText);
    else
        StatusMessage("%s", kPressResetText);
}

void TBuildController::SetProgressPosition(int position)
{
    // Ignored on the UI thread, as SetProgressMax is.
    if (OnWorker())
        LinkThread::Current()->SetProgressPosition(position);
}
