// The main window as the debug session's owner: the marks in the editor, the caption,
// the debugger window and the jog timer. Private to the main window's sources.
#pragma once

#include "CQIDESource.h"
#include "EError.h"
#include "SourcePath.h"
#include "TDataViewForm.h"
#include "TEditorForm.h"
#include "TModuleSession.h"
#include "TQIDETabControl.h"

#include <QTimer>

class TEditorForm::DebugOwner : public IDebugSessionOwner {
public:
    explicit DebugOwner(TEditorForm& e) : editor(e) {}

    TSXComm* Connection() override { return editor.WorkerRunning() ? nullptr : editor.JVM(); }
    const CVOKLinker* Linker() override { return editor.WorkerRunning() ? nullptr : editor.session->Linker(); }
    TDebugOptions Options() override { return CurrentDebugOptions(); }
    bool RebuildCheck() override { return editor.RebuildCheck(); }
    void ClearStatus() override { editor.ClearStatus(); }
    bool ShowCurrentLine(const std::string& path, int line) override
    {
        try {
            editor.ShowFile(QString::fromStdString(path));
        } catch (const EError&) {
            return false;   // the session says so in the trace
        }
        CQIDESource* source = editor.CurrentSource();
        source->SetCurrentLine(line);
        editor.currentLineHolder = source;
        return true;
    }
    void ClearCurrentLine(const std::string& path, int) override
    {
        if (CQIDESource* source = editor.OpenSourceAt(path)) {
            source->ClearCurrentLine();
            if (editor.currentLineHolder == source)
                editor.currentLineHolder = nullptr;
        }
    }
    void MarkBreakpoint(const std::string& path, int line, bool on) override
    {
        if (CQIDESource* source = editor.OpenSourceAt(path))
            source->MarkLine(line, "BreakPoint", on);
    }
    std::string CurrentFilePath() override
    {
        const int index = editor.EditorTab->currentIndex();
        const CQIDESource* source = editor.EditorTab->Source(index);
        if (!source || source->IsUntitled())
            return {};
        return CanonicalSourcePath(source->FullPath()).toStdString();
    }
    void SetCaption(const std::string& caption) override
    {
        editor.caption = QString::fromStdString(caption);
        editor.ScheduleUpdate();
    }
    void ShowDebugger(bool show) override
    {
        TDataViewForm* window = editor.forms.DataViewForm;
        if (!window)
            return;
        if (show) {
            window->show();
            window->SetConnection(editor.JVM(), editor.session->Linker(), CurrentDebugOptions());
        } else {
            window->hide();
        }
    }
    void RefreshDebugger(int javaPc) override
    {
        if (TDataViewForm* window = editor.forms.DataViewForm)
            window->Refresh(javaPc, CurrentDebugOptions());
    }
    void ProgramEnded() override
    {
        // Not inside the session's own call: it goes on using itself after this returns.
        QMetaObject::invokeMethod(&editor, [this] { editor.EndDebugSessionAtProgramEnd(); }, Qt::QueuedConnection);
    }
    void JogTimer(bool on) override
    {
        if (on)
            editor.jogTimer->start();
        else
            editor.jogTimer->stop();
    }

private:
    TEditorForm& editor;
};

