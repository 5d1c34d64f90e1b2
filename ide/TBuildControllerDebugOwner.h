// The build controller as the debug session's owner: the marks in the editor, the
// caption, the Debugger window and the jog timer. Private to the controller's sources.
#pragma once

#include "CQIDESource.h"
#include "EError.h"
#include "TBuildController.h"
#include "TDataViewForm.h"
#include "TDocumentSet.h"
#include "TEditorForm.h"
#include "TModuleSession.h"

#include <QTimer>

// Answers the debug session's questions and carries out its requests through the controller's
// view, documents, forms, session and jog timer. It holds only a reference, so the controller must
// outlive it. Because the session receives no connection or linker while a build worker runs, the
// worker's module is never touched from here.
class TBuildController::DebugOwner : public IDebugSessionOwner {
public:
    explicit DebugOwner(TBuildController& c) : controller(c) {}

    TSXComm* Connection() override { return controller.WorkerRunning() ? nullptr : controller.JVM(); }
    // Like Connection, this yields null during a build, because the worker's linker is not yet the
    // session's.
    const CVOKLinker* Linker() override
    {
        return controller.WorkerRunning() ? nullptr : controller.session->Linker();
    }
    TDebugOptions Options() override { return CurrentDebugOptions(); }
    bool RebuildCheck() override { return controller.RebuildCheck(); }
    void ClearStatus() override { controller.view.ClearStatus(); }
    // The mark goes into the current source, so this relies on ShowFile having made that path's
    // file current. When ShowFile throws EError, false is returned and no line is marked.
    bool ShowCurrentLine(const std::string& path, int line) override
    {
        try {
            controller.documents.ShowFile(QString::fromStdString(path));
        } catch (const EError&) {
            return false;   // the session says so in the trace
        }
        controller.documents.CurrentSource()->SetCurrentLine(line);
        return true;
    }
    // Only files already open are touched. A path with no open source is skipped, so removing a
    // mark never opens a file.
    void ClearCurrentLine(const std::string& path, int) override
    {
        if (CQIDESource* source = controller.documents.OpenSourceAt(path))
            source->ClearCurrentLine();
    }
    // As with ClearCurrentLine, a breakpoint in a file that is not open gets no mark.
    void MarkBreakpoint(const std::string& path, int line, bool on) override
    {
        if (CQIDESource* source = controller.documents.OpenSourceAt(path))
            source->MarkLine(line, "BreakPoint", on);
    }
    std::string CurrentFilePath() override { return controller.documents.CurrentFilePath(); }
    void SetCaption(const std::string& caption) override
    {
        controller.view.SetCaption(QString::fromStdString(caption));
    }
    void ShowDebugger(bool show) override
    {
        TDataViewForm* window = controller.forms ? controller.forms->DataViewForm : nullptr;
        if (!window)
            return;
        if (show) {
            window->show();
            // The window is shown first, then given the current connection, linker and options to
            // display.
            window->SetConnection(controller.JVM(), controller.session->Linker(), CurrentDebugOptions());
        } else {
            window->hide();
        }
    }
    void RefreshDebugger(int javaPc) override
    {
        if (TDataViewForm* window = controller.forms ? controller.forms->DataViewForm : nullptr)
            window->Refresh(javaPc, CurrentDebugOptions());
    }
    void ProgramEnded() override
    {
        // Not inside the session's own call: it goes on using itself after this returns.
        QTimer::singleShot(0, &controller, [this] { controller.EndDebugSessionAtProgramEnd(); });
    }
    // The timer exists only once CreateDebugSession has made it, so the session must not ask for
    // it earlier.
    void JogTimer(bool on) override
    {
        if (on)
            controller.jogTimer->start();
        else
            controller.jogTimer->stop();
    }

private:
    TBuildController& controller;
};
