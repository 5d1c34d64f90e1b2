// The main window's module checks: Test Connection and the Identify dialog.
#include "TEditorForm.h"

#include "TIdentifyForm.h"
#include "TestConnection.h"
#include "tOptions.h"

void TEditorForm::TestConExecute()
{
    if (!controller->ConfirmEndDebug())
        return;
    ClearStatus();
    TTestConnectionSeams seams;
    seams.setConnection = [this](TSXComm* comm) { controller->SetJVM(comm); };
    seams.inform = [this](const std::string& text) { dialogs.inform(this, QString::fromStdString(text)); };
    const TBuildOptions options = controller->BuildOptions();
    TestConnection(controller->Port(), options.ports, options.comm, seams);
}

void TEditorForm::IdentifyExecute()
{
    // The scan opens every port, the one of the current connection too.
    if (!controller->ConfirmEndDebug())
        return;
    forms.IdentifyForm->SetKnownPorts(Options.ValidPorts, CurrentCommOptions());
    forms.IdentifyForm->exec();
}
