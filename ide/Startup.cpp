/*
 * Starts the program and tears it down. The usage text is answered before Qt starts. Next, a
 * second start hands its arguments to a running instance and ends. Otherwise the options store is
 * opened, the main window and its dialogs are created, the options and command line are read, and
 * the event loop runs. After the loop, or after an error, shutdown follows a fixed order: the
 * placement target is cleared, the editor destroyed, the options freed and the store closed.
 * TApplication catches errors thrown from event handlers, so one failing handler does not end the
 * program.
 */
#include "Startup.h"

#include "CommandLine.h"
#include "EError.h"
#include "OptionsStore.h"
#include "TChoosePath.h"
#include "TChoosePort.h"
#include "TEditorForm.h"
#include "TIdentifyForm.h"
#include "TErrorWindow.h"
#include "TMessageForm.h"
#include "TIconSet.h"
#include "TOptionsForm.h"
#include "TestMode.h"
#include "TProgressForm.h"
#include "TBoardForm.h"
#include "TDataViewForm.h"
#include "TProjectOptionsForm.h"
#include "TSearchForm.h"
#include "TSingleInstance.h"
#include "TSplashForm.h"
#include "StartupReport.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// Errors that reach the event loop from a handler without its own guard: an EError is
// reported in the status list, anything else is shown; the program goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    // A caught error leaves the event counted as not handled.
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const EError& error) {
            error.ReportError();
        } catch (const std::exception& error) {
            QMessageBox::critical(activeWindow(), "Corvane Brelk IDE", error.what());
        }
        return false;
    }
};

} // namespace

TForms CreateForms(TEditorForm& editor)
{
    TForms forms;
    // Each dialog is parented to the main window, so Qt deletes them together with it.
    forms.OptionsForm = new TOptionsForm(&editor);
    forms.SplashForm = new TSplashForm(&editor);
    forms.ErrorWindow = new TErrorWindow(&editor);
    forms.SearchForm = new TSearchForm(&editor);
    forms.ChoosePath = new TChoosePath(&editor);
    forms.ChoosePort = new TChoosePort(&editor);
    forms.ProjectOptionsForm = new TProjectOptionsForm(&editor);
    forms.MessageForm = new TMessageForm(&editor);
    // The identify form receives the controller's port at construction, so the editor's controller
    // must already exist here.
    forms.IdentifyForm = new TIdentifyForm(&editor, editor.Controller().Port());
    forms.ProgressForm = new TProgressForm(&editor);
    forms.DataViewForm = new TDataViewForm(&editor);
    forms.BoardForm = new TBoardForm(&editor);
    forms.DataViewForm->SetActions({editor.Action("Run"), editor.Action("Stop"), nullptr, editor.Action("StepInto"),
                                    editor.Action("StepOver"), nullptr, editor.Action("ToggleBreakpoint"),
                                    editor.Action("Reset"), nullptr, editor.Action("ShowMessage")});
    forms.OptionsForm->SetListEditors(forms.ChoosePath, forms.ChoosePort);
    forms.ProjectOptionsForm->SetListEditors(forms.ChoosePath);
    // The editor receives the forms only after they are wired to one another.
    editor.SetForms(forms);
    return forms;
}

void ConfigureApplication()
{
    // No display name: Qt would append it to every dialog's title. The main window
    // names the program in its own title.
    QApplication::setWindowIcon(TIconSet::Icon("app"));
    TIconSet::SelectTheme();
}

int RunCorvane(int argc, char** argv)
{
    // Answered before the toolkit starts, so it works without a display too.
    QStringList raw;
    // argv is read raw here because no QApplication exists yet to parse it.
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    if (AsksForUsage(raw)) {
        std::fputs(UsageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    TApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();

    TSingleInstance instance;
    // Test mode skips the single-instance check, so a test run always starts its own process.
    if (!AsksForTestMode(arguments)) {
        // A running instance that accepts the arguments ends this start.
        if (instance.HandOff(arguments, QDir::currentPath()))
            return 0;
        // When this instance cannot listen, the hand-off is tried once more. If that also fails,
        // the program goes on without listening.
        if (!instance.Listen() && instance.HandOff(arguments, QDir::currentPath()))
            return 0;
    }

    // The editor is declared outside the try, so the catch blocks can parent their message box to
    // it and shutdown can destroy it in order.
    std::unique_ptr<TEditorForm> editor;
    try {
        OpenOptionsStore();
        ConfigureApplication();

        // Every window is created once, the main window first, and lives to the end.
        editor = std::make_unique<TEditorForm>();
        TForms forms = CreateForms(*editor);

        // This is set before LoadOptions runs and cleared again before the editor is destroyed.
        SetPlacementTarget(editor.get());
        LoadOptions();
        editor->Controller().PrestartCompiler();
        InstallStartupReport(editor.get());
        editor->show();
        QObject::connect(&instance, &TSingleInstance::ArgumentsReceived, editor.get(),
                         &TEditorForm::ReceiveArguments);
        ReadCommandLine(arguments, Startup,
                        [&editor](const QString& path) { editor->ShowFile(path); });
        forms.OptionsForm->SetDebugSwitch(Startup.debugSwitch);
        // The quit is queued rather than called, so it takes effect only from inside the event
        // loop, which starts at exec.
        TTestMode testMode(*editor, [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); });
        if (Startup.testModeRequested)
            testMode.RunTestMode(Startup.testClass, Startup.testClassPath);
        // A zero timer runs AppIdle once the event loop is running, after the window is shown.
        QTimer::singleShot(0, editor.get(), [&editor] { editor->AppIdle(); });
        application.exec();
    } catch (const EError& error) {
        error.ReportError();
    } catch (const std::exception& error) {
        QMessageBox::critical(editor.get(), "Corvane Brelk IDE", error.what());
    }
    // This is cleared before the editor is reset, so nothing is left aimed at a destroyed window.
    SetPlacementTarget(nullptr);
    editor.reset();
    // The options are freed after the editor is gone, and the store is closed last.
    FreeOptions();
    CloseOptionsStore();
    // The function returns 0 on every path, including after a reported error.
    return 0;
}
