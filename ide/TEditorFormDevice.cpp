// The main window's module checks: Test Connection and the Identify dialog.
#include "TEditorForm.h"

#include "TIdentifyForm.h"
#include "TestConnection.h"
#include "tOptions.h"

void TEditorForm::TestConExecute()
{
    if (!ConfirmEndDebug())
        return;
    ClearStatus();
    TTestConnectionSeams seams;
    seams.setConnection = [this](TSXComm* comm) { SetJVM(comm); };
    seams.inform = [this](const std::string& text) { inform(this, QString::fromStdString(text)); };
    TestConnection(*DebugPort, TPortChoice{Options.DebugPort, Options.ValidPorts}, CurrentCommOptions(), seams);
}

void TEditorForm::IdentifyExecute()
{
    // The scan opens every port, the one of the current connection too.
    if (!ConfirmEndDebug())
        return;
    forms.IdentifyForm->SetKnownPorts(Options.ValidPorts, CurrentCommOptions());
    forms.IdentifyForm->exec();
}
