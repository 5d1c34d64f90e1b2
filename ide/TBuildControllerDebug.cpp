// The controller's debugging: the debug session's owner (the marks in the editor, the
// caption, the Debugger window, the jog timer), the session's start and end, and the
// Board window that follows the connection.
#include "TBuildController.h"
#include "TBuildControllerDebugOwner.h"

#include "BoardView.h"
#include "CQIDESource.h"
#include "EError.h"
#include "PortFactory.h"
#include "SimLine.h"
#include "Status.h"
#include "TBoardForm.h"
#include "TDataViewForm.h"
#include "TDocumentSet.h"
#include "TEditorForm.h"
#include "TModuleSession.h"
#include "TSXComm.h"
#include "TUiCalls.h"
#include "tOptions.h"

#include <QTimer>

void TBuildController::CreateDebugSession()
{
    debugOwner = std::make_unique<DebugOwner>(*this);
    debugSession = std::make_unique<TDebugSession>(*debugOwner);
    jogTimer = new QTimer(this);
    jogTimer->setInterval(TDebugSession::kJogIntervalMs);
    connect(jogTimer, &QTimer::timeout, this, [this] {
        debugSession->JogTick();
        view.ActionsChanged();
    });
}

void TBuildController::StartDebugSession()
{
    debugSession->StartDebugSession();   // reports its own failure
}

void TBuildController::EndDebugSession()
{
    debugSession->End();
    if (forms && forms->DataViewForm) {
        forms->DataViewForm->Clear();
        forms->DataViewForm->hide();
    }
    view.SetCaption(TEditorForm::kTitle);
    view.ActionsChanged();
}

void TBuildController::EndDebugSessionAtProgramEnd()
{
    if (!debugSession->Active())
        return;
    StatusMessage("[Info] The program has ended.");
    EndDebugSession();
}

void TBuildController::UpdateDebug()
{
    if (OnWorker()) {
        ui->Post([this] { UpdateDebug(); });
        return;
    }
    debugSession->ModuleStopped();
    view.ActionsChanged();
}

void TBuildController::StopJog()
{
    if (OnWorker()) {
        ui->Post([this] { StopJog(); });
        return;
    }
    debugSession->StopJog();
}

bool TBuildController::OnSimulatedModule() const
{
    const TSXComm* connection = session->Connection();
    return connection && connection->PortName() == kSimPortName;
}

void TBuildController::AttachBoard(bool show)
{
    if (!forms || !forms->BoardForm)
        return;
    forms->BoardForm->Attach(OnSimulatedModule() ? SharedSimulatedBoard() : nullptr);
    if (show)
        forms->BoardForm->ShowWindow();
}

void TBuildController::ApplySimRealTime()
{
    // The test mode checks programs: their waits need not take real time.
    SharedSimulatedBoard()->SetRealTime(Options.SimRealTime && !Options.testMode);
}
