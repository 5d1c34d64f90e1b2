#include "TestMode.h"

#include "CVOKLinker.h"
#include "DownloadSequence.h"
#include "EError.h"
#include "TEditorForm.h"
#include "TBuildController.h"
#include "TModuleSession.h"
#include "TSXComm.h"
#include "tOptions.h"

#include <cstdio>

TTestMode::TTestMode(TEditorForm& editor_, std::function<void()> end_) : editor(editor_), end(std::move(end_))
{
}

TTestMode::~TTestMode()
{
    editor.Controller().SetTestMode(nullptr);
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

void TTestMode::ProgramEnded(const TUncaughtException* exception)
{
    if (exception && output) {
        std::fprintf(output, "Exception: %s\n", exception->className.c_str());
        std::fflush(output);
    }
    End();
}

void TTestMode::RunTestMode(const QString& testClass, const QString& testClassPath)
{
    Options.testMode = true;
    TBuildController& controller = editor.Controller();
    // From now on the program's end ends the application, also after a failure below
    // and for a program the user starts later.
    controller.SetTestMode(this);
    // A file left by an earlier run would read as this run's result if the start fails.
    std::remove(kOutputName);
    try {
        const TBuildOptions options = controller.BuildOptions();
        auto linker = std::make_unique<CVOKLinker>(std::string(), options.link);
        linker->Link(testClass.toStdString(), testClassPath.toStdString());
        CVOKLinker& linked = *linker;
        controller.SetLinker(std::move(linker));

        output = std::fopen(kOutputName, "w+");
        if (!output)
            throw EError(IDE, 2, kOutputName);

        controller.Session().SetConnection(
            std::make_unique<TSXComm>(controller.Port(), &controller, SystemClock(), options.comm));
        TDownloadPlan plan;
        plan.stackAndHeapRoom = linked.StackAndHeapRoom();
        DownloadProgram(*controller.JVM(), options.ports, linked.ImageBytes(), plan);
        controller.RunAtFirstIdle();
    } catch (const EError& error) {
        // Nothing of the failed start stays: a connection left open would be sent the
        // first idle moment's Run on a port that may be closed.
        CloseOutput();
        controller.Session().CloseConnection();
        controller.SetLinker(nullptr);
        error.ReportError();
    }
}
