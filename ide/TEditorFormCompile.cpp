// The main window's compile: the Compile action, CompileSource and the compiler run.
#include "TEditorForm.h"

#include "CQIDESource.h"
#include "EError.h"
#include "InstallDir.h"
#include "TQIDETabControl.h"
#include "TProjectOptions.h"
#include "tOptions.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QStatusBar>
#include <QThread>

#include <exception>

void TEditorForm::CompileFileExecute()
{
    CQIDESource* source = CurrentSource();
    ClearStatus();
    try {
        SaveSource(source);
        if (source->FullPath().isEmpty())
            throw EError(IDE, 5);
        CompileSource(source);
    } catch (const EError& error) {
        error.ReportError();
    }
}

void TEditorForm::OnUiThread(const std::function<void()>& work)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    // An EError of the work (a refused file name) belongs to the caller, not to the event loop.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        this,
        [&work, &failure] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

bool TEditorForm::CompileSource(CQIDESource* source)
{
    return CompileSource(source, BuildOptions());
}

TBuildOptions TEditorForm::BuildOptions()
{
    TBuildOptions options = CurrentBuildOptions(activeProjectSource ? activeProjectSource->Project() : nullptr);
    // Once a link used the alternative native table, every later one does.
    alternativeNatives = alternativeNatives || options.link.debugLMNative;
    options.link.debugLMNative = alternativeNatives;
    return options;
}

bool TEditorForm::CompileSource(CQIDESource* source, const TBuildOptions& options)
{
    // Every modified file is saved; a cancelled name dialog (IDE-44) stops the compile.
    std::string path;
    OnUiThread([this, source, &path] {
        for (int i = 0; i < EditorTab->count(); ++i)
            SaveSource(EditorTab->Source(i));
        path = source->FullPath().toStdString();
    });
    const std::string& compiler = options.compilerPath;
    const auto dialect = CompilerRunner::DialectOf(compiler);
    std::vector<std::string> commandLine{compiler};
    for (std::string& argument : CompilerRunner::Arguments(dialect, path, options.classPath, InstallDir() + "/lib"))
        commandLine.push_back(std::move(argument));
    if (options.link.debugLinker)
        DebugMessage("Invoking compiler: %s", compiler.c_str());

    TCompileResult output;
    try {
        output = RunCompiler(commandLine, QCoreApplication::applicationDirPath());
    } catch (const EError& error) {
        error.ReportError();
        return true;
    }
    const bool failed = CompilerRunner::ReadOutput(
        dialect, output, [](const std::string& line, std::unique_ptr<TLineInfo> record) {
            AppendStatusLine(line, std::move(record));
        });
    OnUiThread([this, failed] {
        if (StatusList->count() > 0)
            StatusList->setCurrentRow(0);
        if (!failed)
            statusBar()->showMessage("Compile Successful");
    });
    return failed;
}

void TEditorForm::PrestartCompiler()
{
    if (!warmCompiler)
        warmCompiler = std::make_unique<TWarmCompiler>();
    if (TWarmCompiler::Serves(Options.CompilerPath))
        warmCompiler->Prestart(QCoreApplication::applicationDirPath().toStdString());
}

TCompileResult TEditorForm::RunCompiler(const std::vector<std::string>& commandLine,
                                        const QString& folder)
{
    if (CompilerRunner::DialectOf(commandLine.at(0)) == CompilerRunner::Dialect::Jikes)
        return CompilerRunner::RunCompiler(commandLine, folder.toStdString(), compileTimeLimit);
    if (!warmCompiler)
        warmCompiler = std::make_unique<TWarmCompiler>();
    if (!warmCompiler->Serves(commandLine[0]))
        return CompilerRunner::RunCompiler(commandLine, folder.toStdString(), compileTimeLimit);
    return warmCompiler->Compile(commandLine, folder.toStdString(), compileTimeLimit);
}
