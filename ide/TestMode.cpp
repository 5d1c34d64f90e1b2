#include "TestMode.h"

#include "CVOKLinker.h"
#include "DownloadSequence.h"
#include "EError.h"
#include "TEditorForm.h"
#include "TModuleSession.h"
#include "TSXComm.h"
#include "tOptions.h"

#include <cstdio>

TTestMode::TTestMode(TEditorForm& editor_, std::function<void()> end_) : editor(editor_), end(std::move(end_))
{
}

TTestMode::~TTestMode()
{
    CloseOutput();
}

void TTestMode::CloseOutput()
{
    if (output)
        std::fclose(output);
    output = nullptr;
}

void TTestMode::End()
{
    CloseOutput();
    if (end)
        end();
}

void TTestMode::RunTestMode(const QString& testClass, const QString& testClassPath)
{
    Options.testMode = true;
    TSessionHooks& hooks = editor.Session().hooks;
    // From now on the program's end ends the application, also after a failure below
    // and for a program the user starts later.
    hooks.testModeEnd = [this](const TUncaughtException* exception) {
        if (exception && output) {
            std::fprintf(output, "Exception: %s\n", exception->className.c_str());
            std::fflush(output);
        }
        End();
    };
    hooks.testModeFailed = [this](const EError&) { End(); };
    // A file left by an earlier run would read as this run's result if the start fails.
    std::remove(kOutputName);
    try {
        editor.SetLinker(std::make_unique<CVOKLinker>(std::string(), editor.BuildOptions().link));
        CVOKLinker& linker = *editor.Session().Linker();
        linker.Link(testClass.toStdString(), testClassPath.toStdString());

        output = std::fopen(kOutputName, "w+");
        if (!output)
            throw EError(IDE, 2, kOutputName);

        TSXComm& comm = editor.Session().NewConnection(CurrentCommOptions());
        TDownloadPlan plan;
        plan.stackAndHeapRoom = linker.StackAndHeapRoom();
        DownloadProgram(comm, TPortChoice{Options.DebugPort, Options.ValidPorts}, linker.ImageBytes(), plan);
        editor.testModeRunPending = true;
    } catch (const EError& error) {
        // Nothing of the failed start stays: a connection left open would be sent the
        // first idle moment's Run on a port that may be closed.
        CloseOutput();
        editor.Session().CloseConnection();
        editor.SetLinker(nullptr);
        error.ReportError();
    }
}
