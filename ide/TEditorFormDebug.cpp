// The main window's debugging: the session's owner (marks, captions, the debugger
// window, the jog timer), the debug actions, and the routing of the shared keys. The
// session (TDebugSession) and the data view (TDataView) do the work.
#include "TEditorForm.h"
#include "TEditorFormDebugOwner.h"

#include "CQIDESource.h"
#include "EError.h"
#include "SourcePath.h"
#include "Status.h"
#include "TDataViewForm.h"
#include "TDebugSession.h"
#include "TModuleSession.h"
#include "TQIDETabControl.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QTimer>

void TEditorForm::CreateDebugSession()
{
    debugOwner = std::make_unique<DebugOwner>(*this);
    debugSession = std::make_unique<TDebugSession>(*debugOwner);
    jogTimer = new QTimer(this);
    jogTimer->setInterval(TDebugSession::kJogIntervalMs);
    connect(jogTimer, &QTimer::timeout, this, [this] {
        debugSession->JogTick();
        ScheduleUpdate();
    });
    session->hooks.updateDebug = [this] {
        debugSession->ModuleStopped();
        ScheduleUpdate();
    };
    session->hooks.stopJog = [this] { debugSession->StopJog(); };
}

void TEditorForm::StartDebugSession()
{
    session->debugSessionActive = true;
    debugSession->StartDebugSession();   // reports its own failure
    session->debugSessionActive = debugSession->Active();
}

void TEditorForm::EndDebugSessionAtProgramEnd()
{
    if (!session->debugSessionActive)
        return;
    StatusMessage("[Info] The program has ended.");
    EndDebugSession();
}

CQIDESource* TEditorForm::OpenSourceAt(const std::string& path) const
{
    const QString wanted = QString::fromStdString(path);
    for (int i = 0; i < EditorTab->count(); ++i) {
        CQIDESource* source = EditorTab->Source(i);
        if (!source->IsUntitled() && CanonicalSourcePath(source->FullPath()) == wanted)
            return source;
    }
    return nullptr;
}

TDebugState TEditorForm::DebugState() const
{
    const TSXComm* comm = JVM();
    if (!comm)
        return TDebugState::NoSession;
    if (!DebugSessionActive())
        return TDebugState::Programmed;
    if (debugSession->Jogging())
        return TDebugState::Jogging;
    return comm->IsRunning() ? TDebugState::Running : TDebugState::Stopped;
}

void TEditorForm::RunButtonClick()
{
    debugSession->Run();
}

void TEditorForm::StopExecute()
{
    debugSession->Stop();
}

void TEditorForm::StepButtonClick()
{
    debugSession->StepInto();
}

void TEditorForm::StepOverExecute()
{
    debugSession->StepOver();
}

void TEditorForm::JogIntoExecute()
{
    debugSession->Jog();
}

void TEditorForm::ResetExecute()
{
    debugSession->Reset();
}

void TEditorForm::RunToCursorExecute()
{
    int line = 0, index = 0;
    EditorMemo->getCursorPosition(&line, &index);
    debugSession->RunToCursor(debugOwner->CurrentFilePath(), line + 1);
}

void TEditorForm::ToggleBreakpointExecute()
{
    int line = 0, index = 0;
    EditorMemo->getCursorPosition(&line, &index);
    debugSession->ToggleBreakpointAt(debugOwner->CurrentFilePath(), line + 1);
}

void TEditorForm::EditorMemoClickGutter(int line)
{
    debugSession->ToggleBreakpointAt(debugOwner->CurrentFilePath(), line + 1);
    ScheduleUpdate();
}

void TEditorForm::ShowDebuggerExecute()
{
    if (forms.DataViewForm) {
        forms.DataViewForm->show();
        forms.DataViewForm->raise();
    }
}

void TEditorForm::ClearBreakpoints()
{
    if (debugSession)
        debugSession->ClearBreakpoints();
}

void TEditorForm::RemoveCurrentLineMark()
{
    if (debugSession)
        debugSession->RemoveCurrentLineMark();
    if (currentLineHolder) {
        currentLineHolder->ClearCurrentLine();
        currentLineHolder = nullptr;
    }
}

void TEditorForm::RouteSharedKeys(TDebugState state)
{
    // One action per key, chosen by the state, so the menus show what the key does.
    const struct {
        TSharedKey key;
        const char* keyText;
        std::vector<std::pair<TKeyAction, const char*>> actions;
    } keys[] = {
        {TSharedKey::F9, "F9", {{TKeyAction::Compile, "CompileFile"}, {TKeyAction::Run, "Run"}}},
        {TSharedKey::F8, "F8", {{TKeyAction::StepOver, "StepOver"}, {TKeyAction::Stop, "Stop"}}},
    };
    for (const auto& k : keys) {
        const TKeyAction chosen = RouteSharedKey(k.key, state);
        for (const auto& [meaning, name] : k.actions) {
            const QKeySequence wanted = meaning == chosen ? QKeySequence(k.keyText) : QKeySequence();
            if (Action(name)->shortcut() != wanted)
                Action(name)->setShortcut(wanted);
        }
    }
}
