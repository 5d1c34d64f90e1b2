// The main window's debugging actions: each goes to the debug session (TDebugSession,
// owned by the build controller) with the current file and line, and the routing of the
// keys Run and Compile, Stop and Step Over share.
#include "TEditorForm.h"

#include "TDataViewForm.h"
#include "TDebugSession.h"
#include "TDocumentSet.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>

void TEditorForm::RunToCursorExecute()
{
    int line = 0, index = 0;
    editorMemo->getCursorPosition(&line, &index);
    controller->Debugger().RunToCursor(documents->CurrentFilePath(), line + 1);
}

void TEditorForm::ToggleBreakpointExecute()
{
    int line = 0, index = 0;
    editorMemo->getCursorPosition(&line, &index);
    controller->Debugger().ToggleBreakpointAt(documents->CurrentFilePath(), line + 1);
}

void TEditorForm::EditorMemoClickGutter(int line)
{
    controller->Debugger().ToggleBreakpointAt(documents->CurrentFilePath(), line + 1);
    ScheduleUpdate();
}

void TEditorForm::ShowDebuggerExecute()
{
    if (forms.DataViewForm) {
        forms.DataViewForm->show();
        forms.DataViewForm->raise();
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
