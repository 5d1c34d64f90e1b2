// From Ctrl+R to the program's first text in the terminal window, for Hello on the
// simulated module "sim": compile on the UI thread, the worker's compile, link, find the
// module, download, reset, and the first text through the 50 ms receive poll. Once with
// the warm compiler (the driver already loaded, as after the IDE's start) and once with
// a fresh compiler process per compile. The compile alone is measured beside it, so the
// compiler's share (two compiles per Program) can be read off.
#include "CQIDESource.h"
#include "OptionsStore.h"
#include "Startup.h"
#include "TEditorForm.h"
#include "TWarmCompiler.h"
#include "TMessageForm.h"
#include "TQIDETabControl.h"
#include "tOptions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

struct Window {
    explicit Window(bool warm)
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, temp.path());
        setenv("CORVANE_DATA", DATA_DIR, 1);
        Options = tOptions();
        OpenOptionsStore();
        editor = std::make_unique<TEditorForm>();
        forms = CreateForms(*editor);
        LoadOptions();
        Options.DebugPort = "sim";
        if (!warm)
            editor->Controller().SetWarmCompiler(std::make_unique<TWarmCompiler>(std::vector<std::string>{}));
        QFile::copy(EXAMPLES_DIR "/Hello/Hello.java", temp.path() + "/Hello.java");
        editor->show();
        editor->ShowFile(temp.path() + "/Hello.java");
        // One compile first: the driver loaded, as it is once the IDE has started.
        editor->CompileSource(editor->CurrentSource());
    }
    ~Window()
    {
        editor->EndDebug();
        editor.reset();
        CloseOptionsStore();
    }
    // Ctrl+R, then the event loop until the terminal shows text.
    void Program()
    {
        forms.MessageForm->ClearTerminal();
        editor->ActionListUpdate();
        editor->Action("Program")->trigger();
        QElapsedTimer guard;
        guard.start();
        while (forms.MessageForm->Text().isEmpty() && guard.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (forms.MessageForm->Text().isEmpty())
            throw std::runtime_error("no text from the program");
    }
    QTemporaryDir temp;
    std::unique_ptr<TEditorForm> editor;
    TForms forms;
};

void ProgramToFirstText(benchmark::State& state)
{
    Window window(state.range(0) != 0);
    for (auto _ : state)
        window.Program();
}
BENCHMARK(ProgramToFirstText)->ArgName("warm")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

void CompileOnly(benchmark::State& state)
{
    Window window(state.range(0) != 0);
    for (auto _ : state)
        window.editor->CompileSource(window.editor->CurrentSource());
}
BENCHMARK(CompileOnly)->ArgName("warm")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
