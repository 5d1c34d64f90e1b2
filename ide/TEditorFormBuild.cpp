// The main window's build pipeline: Link, Program, Debug, Resume Debug, the worker's
// body, EndDebug and the rebuild question. The session with the module, the worker and
// the download sequence do the work; these handlers put the steps in order.
#include "TEditorForm.h"

#include "CQIDESource.h"
#include "CVOKLinker.h"
#include "DownloadSequence.h"
#include "EError.h"
#include "LinkThread.h"
#include "MemoryReport.h"
#include "Status.h"
#include "TSXComm.h"
#include "TMessageForm.h"
#include "TModuleSession.h"
#include "PortList.h"
#include "TDataViewForm.h"
#include "TProgressForm.h"
#include "TQIDETabControl.h"
#include "tOptions.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>

namespace {

const char* StageText(TDownloadStage stage)
{
    return stage == TDownloadStage::Downloading ? "Downloading Program" : "Resetting Corvane";
}

} // namespace

bool TEditorForm::DebugSessionActive() const
{
    return session->debugSessionActive;
}

bool TEditorForm::ConnectionExists() const
{
    return session->ConnectionExists();
}

void TEditorForm::SetLinker(std::unique_ptr<CVOKLinker> linker)
{
    session->SetLinker(std::move(linker));
}

void TEditorForm::SetJVM(TSXComm* comm)
{
    session->AdoptConnection(comm);
    ScheduleUpdate();
}

TSXComm* TEditorForm::JVM() const
{
    return session->Connection();
}

void TEditorForm::ShowProjectMainFile()
{
    if (activeProjectSource)
        ShowFile(activeProjectSource->FullPath());
}

std::unique_ptr<CVOKLinker> TEditorForm::LinkSource(CQIDESource* source)
{
    std::unique_ptr<CVOKLinker> linker = LinkProgram(source->FullPath().toStdString(), BuildOptions());
    sourceEdited = false;
    return linker;
}

void TEditorForm::ReportBuild(const CVOKLinker& linker, const QString& sourcePath, const std::string& portName)
{
    if (!portName.empty())
        AppendStatusLine(PortUsedLine(portName), nullptr);
    const std::string imageName = QFileInfo(sourcePath).completeBaseName().toStdString() + ".vok";
    for (const std::string& line : MemoryReportLines(linker, imageName))
        AppendStatusLine(line, nullptr);
    // The lines arrive queued from a worker; after them, the report's head is brought
    // into view rather than its last class.
    OnUiThread([this] {
        for (int i = StatusList->count() - 1; i >= 0; --i)
            if (StatusList->item(i)->text().contains(".vok: ")) {
                StatusList->setCurrentRow(i);
                StatusList->scrollToItem(StatusList->item(i), QAbstractItemView::PositionAtTop);
                break;
            }
    });
}

CQIDESource* TEditorForm::SaveAndCompileCurrent()
{
    CQIDESource* source = CurrentSource();
    SaveSource(source);
    if (source->FullPath().isEmpty())
        throw EError(IDE, 5);
    return CompileSource(source) ? nullptr : source;
}

void TEditorForm::LinkExecute()
{
    WaitForWorker();
    SetLinker(nullptr);
    ClearStatus();
    if (EditorTab->count() == 0)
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

void TEditorForm::ProgramExecute()
{
    BuildAction(false);
}

void TEditorForm::DebugExecute()
{
    BuildAction(true);
}

void TEditorForm::BuildAction(bool debug)
{
    try {
        ClearStatus();
        ShowProjectMainFile();
        if (EditorTab->count() == 0 || !SaveAndCompileCurrent())
            return;
        StartWorker(debug, false);
    } catch (const EError& error) {
        error.ReportError();
    }
}

void TEditorForm::ResumeDebugExecute()
{
    ClearStatus();
    ShowProjectMainFile();
    if (CompileSource(CurrentSource()))
        return;
    StartWorker(true, true);
}

void TEditorForm::WaitForWorker()
{
    while (LinkThread* running = worker.load()) {
        QEventLoop loop;
        connect(running, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // Finished already, its handler not yet run: let the loop carry it out.
        if (running->isFinished())
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
    }
}

void TEditorForm::StartWorker(bool debug, bool skipDownload)
{
    WaitForWorker();
    EndDebug();
    forms.MessageForm->ClearTerminal();
    ApplySimRealTime();
    sourceEdited = false;

    if (!warmCompiler)
        warmCompiler = std::make_unique<TWarmCompiler>();   // made here, never on two threads
    const TBuildOptions options = BuildOptions();
    auto* thread = new LinkThread([this, options](LinkThread& t) { BuildAndDownload(t, options); }, this);
    TProgressForm* progress = forms.ProgressForm;
    connect(thread, &LinkThread::StageChanged, progress, &TProgressForm::SetStage);
    connect(thread, &LinkThread::ProgressMaxChanged, progress->ProgressBar, &QProgressBar::setMaximum);
    connect(thread, &LinkThread::ProgressPositionChanged, progress, [progress](int position) {
        progress->ProgressBar->setValue(position);
        progress->repaint();
    });
    connect(thread, &QThread::finished, this, [this, thread, debug] { WorkerFinished(thread, debug); });

    // Bytes arriving during the build are read only by the connection itself.
    session->DetachReceive();
    session->SetWorkerActive(true);
    buildSucceeded = false;
    worker = thread;
    progress->ProgressBar->setValue(0);
    progress->ProgressText->clear();
    progress->ShowCentred();
    ActionListUpdate();
    thread->StartBuild(debug, skipDownload);
}

void TEditorForm::WorkerFinished(LinkThread* finished, bool debug)
{
    if (worker.load() != finished)
        return;
    forms.ProgressForm->hide();
    session->SetWorkerActive(false);
    worker = nullptr;
    session->AttachReceive();
    if (buildSucceeded) {
        AttachBoard(session->Connection() && session->Connection()->PortName() == kSimPortName);
        if (debug)
            StartDebugSession();
        else
            session->debugSessionActive = false;
    }
    ActionListUpdate();
}

void TEditorForm::BuildAndDownload(LinkThread& thread, const TBuildOptions& options)
{
    OnUiThread([this] { ClearStatus(); });
    session->CloseConnection();
    SetLinker(nullptr);
    try {
        CQIDESource* source = nullptr;
        OnUiThread([this, &source] {
            if (EditorTab->count() == 0)
                return;
            source = CurrentSource();
            SaveSource(source);
        });
        if (!source)
            return;
        // The path is read on the UI thread, where a Save As could change it.
        QString path;
        OnUiThread([source, &path] { path = source->FullPath(); });
        if (path.isEmpty())
            throw EError(IDE, 5);
        thread.SetStage("Linking Program");
        if (CompileSource(source, options))
            return;
        SetLinker(LinkProgram(path.toStdString(), options));
        thread.SetStage("Resetting Corvane");

        TSXComm& comm = session->NewConnection(options.comm);
        TDownloadPlan plan;
        plan.debug = thread.Debug();
        plan.skipDownload = thread.SkipDownload();
        plan.stackAndHeapRoom = session->Linker()->StackAndHeapRoom();
        plan.stage = [&thread](TDownloadStage stage) { thread.SetStage(StageText(stage)); };
        DownloadProgram(comm, options.ports, session->Linker()->ImageBytes(), plan);
        ReportBuild(*session->Linker(), path, comm.PortName());
        buildSucceeded = true;
    } catch (const EError& error) {
        SetLinker(nullptr);
        session->CloseConnection();
        error.ReportError();
    }
}

void TEditorForm::EndDebug()
{
    WaitForWorker();
    EndDebugSession();
    session->CloseConnection();
    SetLinker(nullptr);
    forms.MessageForm->hide();
}

void TEditorForm::EndDebugSession()
{
    debugSession->End();
    if (forms.DataViewForm) {
        forms.DataViewForm->Clear();
        forms.DataViewForm->hide();
    }
    caption = kTitle;
    session->debugSessionActive = false;
    ScheduleUpdate();
}

bool TEditorForm::RebuildCheck()
{
    if (!sourceEdited)
        return false;
    sourceEdited = false;
    const int answer = askQuestion(this, "Souce has been modified. Rebuild?");
    if (answer == QMessageBox::Cancel)
        return true;
    if (answer == QMessageBox::Yes)
        Action("Debug")->trigger();
    return false;
}

bool TEditorForm::ConfirmEndDebug()
{
    if (!ConnectionExists() && !WorkerRunning())
        return true;
    if (askQuestion(this, "A debug session is in progress. Abort debugging?") != QMessageBox::Yes)
        return false;
    EndDebug();
    return true;
}

void TEditorForm::ExitDebuggerExecute()
{
    EndDebug();
}

void TEditorForm::AppIdle()
{
    if (!testModeRunPending)
        return;
    testModeRunPending = false;
    if (TSXComm* comm = JVM())
        Guarded([comm] { comm->Run(); });
}
