// The main window's file life cycle: new, open, show, save, save as, close, recent
// files, tabs, and files that arrive from a second start or a drop.
#include "TEditorForm.h"

#include "CQIDESource.h"
#include "EError.h"
#include "EditorConfig.h"
#include "SourcePath.h"
#include "TJavaLexer.h"
#include "TQIDETabControl.h"
#include "tOptions.h"

#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>

#include <algorithm>

CQIDESource* TEditorForm::CurrentSource() const
{
    CQIDESource* source = EditorTab->Source(EditorTab->currentIndex());
    if (!source)
        throw EError(IDE, 1, 54);
    return source;
}

CQIDESource* TEditorForm::OpenSource(const QString& given)
{
    const QString path = given.isEmpty() ? QString() : CanonicalSourcePath(given);
    const QString name = path.isEmpty() ? QString(CQIDESource::kUntitled) : path;
    CQIDESource* source = nullptr;
    int index = -1;
    try {
        auto owned = std::make_unique<CQIDESource>(name);
        source = owned.get();
        if (!path.isEmpty()) {
            // Loaded before the tab exists, so a file that cannot be read leaves none.
            source->LoadFromFile(path);
            if (!QFileInfo(path).isWritable())
                source->SetReadOnly(true);
        }
        source->SetModified(false);
        index = EditorTab->AddSource(std::move(owned));
        EditorTab->setCurrentIndex(index);
        ShowSource(source);
        if (!activeProjectSource && source->Project())
            activeProjectSource = source;
        AddToRecent(source);
    } catch (const EError& error) {
        if (index >= 0) {
            if (activeProjectSource == source)
                activeProjectSource = nullptr;
            RemoveTab(index);
        }
        // What went wrong goes with the error: the loader's reason, or the other error.
        throw EError(IDE, 2, name.toStdString()).WithDetail(error.Is(IDE, 2) ? error.Detail() : error.Message());
    }
    if (EditorTab->count() == 2) {
        CQIDESource* first = EditorTab->Source(0);
        if (first->IsUntitled() && !first->Modified()) {
            try {
                CloseSource(0);
            } catch (const EError& error) {
                error.ReportError();
            }
        }
    }
    EditorTab->UpdateImages();
    return source;
}

void TEditorForm::ShowFile(const QString& given)
{
    const QString path = CanonicalSourcePath(given);
    for (int i = 0; i < EditorTab->count(); ++i) {
        const CQIDESource* open = EditorTab->Source(i);
        // The tab's own path is resolved again: a link may have changed since it opened.
        if (!open->IsUntitled() && CanonicalSourcePath(open->FullPath()) == path) {
            if (i != EditorTab->currentIndex())
                EditorTab->setCurrentIndex(i);   // shows it through the tab change
            return;
        }
    }
    OpenSource(path);
}

void TEditorForm::ShowSource(CQIDESource* source)
{
    if (shownSource == source) {
        EditorMemo->setVisible(source != nullptr);
        return;
    }
    if (shownSource) {
        // The caret belongs to the view; the file keeps a copy while it is hidden.
        EditorMemo->getCursorPosition(&shownSource->savedLine, &shownSource->savedIndex);
        shownSource->savedFirstLine = EditorMemo->firstVisibleLine();
        shownSource->SetShownIn(nullptr);
    }
    shownSource = source;
    if (!source) {
        EditorMemo->setDocument(QsciDocument());
        EditorMemo->hide();
        return;
    }
    EditorMemo->setDocument(source->Document());
    // The lexer's state belongs to the document Scintilla had: set it again for this one.
    AttachLexer(EditorMemo, lexer);
    source->Format().ApplyTo(EditorMemo);
    source->SetShownIn(EditorMemo);
    EditorMemo->setCursorPosition(source->savedLine, source->savedIndex);
    EditorMemo->setFirstVisibleLine(source->savedFirstLine);
    EditorMemo->show();
    // What the user types next goes into the file just shown (also before the window
    // first appears: the focus then waits for it).
    EditorMemo->setFocus();
}

void TEditorForm::EditorTabChange(int index)
{
    ShowPanels();
    ShowSource(EditorTab->Source(index));
    ScheduleUpdate();
}

int TEditorForm::EditorTabGetImageIndex(int index) const
{
    CQIDESource* source = EditorTab->Source(index);
    if (!source)
        return -1;
    if (source == activeProjectSource)
        return 20;
    return source->Project() ? 19 : -1;
}

void TEditorForm::SelectNextTab()
{
    if (EditorTab->count() == 0)
        return;
    EditorTab->setCurrentIndex((EditorTab->currentIndex() + 1) % EditorTab->count());
}

void TEditorForm::WriteSource(CQIDESource* source, const QString& path)
{
    // The buffer stays modified when the write fails: the error leaves before that.
    source->SaveToFile(path);
}

void TEditorForm::SaveSource(CQIDESource* source)
{
    if (!source->Modified() || source->ReadOnly())
        return;
    if (!source->IsUntitled()) {
        WriteSource(source, source->FullPath());
        source->SetModified(false);
        source->SaveProjectFile();
        return;
    }
    const QString path = saveDialog(this, QString::fromStdString(Options.SaveDialogPath),
                                    source->ShortName());
    if (path.isEmpty())
        throw EError(IDE, 44);
    WriteSource(source, path);
    source->Rename(CanonicalSourcePath(path));
    Options.SaveDialogPath = QFileInfo(path).absolutePath().toStdString();
    EditorTab->setTabText(EditorTab->IndexOf(source), source->ShortName());
    source->SaveProjectFile();
    source->SetModified(false);
    AddToRecent(source);
}

void TEditorForm::NewFileExecute()
{
    OpenSource(QString());
}

void TEditorForm::CloseUntitledIfAlone()
{
    if (EditorTab->count() == 1) {
        CQIDESource* only = EditorTab->Source(0);
        if (only->IsUntitled() && !only->Modified())
            CloseSource(0);
    }
}

void TEditorForm::OpenFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        try {
            ShowFile(path);
        } catch (const EError& error) {
            error.ReportError();
        }
    }
}

void TEditorForm::OpenFileExecute()
{
    const QStringList paths = openDialog(this, QString::fromStdString(Options.OpenDialogPath));
    if (paths.isEmpty())
        return;
    Options.OpenDialogPath = QFileInfo(paths.first()).absolutePath().toStdString();
    CloseUntitledIfAlone();
    OpenFiles(paths);
}

void TEditorForm::SaveFileExecute()
{
    SaveUnlessCancelled(CurrentSource());
}

bool TEditorForm::SaveUnlessCancelled(CQIDESource* source)
{
    try {
        SaveSource(source);
    } catch (const EError& error) {
        // IDE-44 is a compile's reason to stop; a Save the user cancelled says nothing.
        if (!error.Is(IDE, 44))
            throw;
        return false;
    }
    return true;
}

void TEditorForm::SaveFileAsExecute()
{
    CQIDESource* source = CurrentSource();
    const QString path =
        saveDialog(this, QString::fromStdString(Options.SaveDialogPath), QString());
    if (path.isEmpty())
        return;
    WriteSource(source, path);
    source->Rename(CanonicalSourcePath(path));
    Options.SaveDialogPath = QFileInfo(path).absolutePath().toStdString();
    EditorTab->setTabText(EditorTab->IndexOf(source), source->ShortName());
    source->SetModified(false);
    AddToRecent(source);
}

void TEditorForm::SaveAllExecute()
{
    for (int i = 0; i < EditorTab->count(); ++i)
        if (!SaveUnlessCancelled(EditorTab->Source(i)))
            return;
}

void TEditorForm::CloseFileExecute()
{
    CurrentSource();
    CloseSource(EditorTab->currentIndex());
    if (EditorTab->count() == 0)
        EditorMemo->hide();
}

bool TEditorForm::CloseSource(int index)
{
    CQIDESource* source = EditorTab->Source(index);
    if (!source)
        return true;
    if (currentLineHolder == source)
        currentLineHolder = nullptr;
    if (source->Modified()) {
        const int answer =
            askSave(this, QString("Save changes to '%1' before closing?").arg(source->ShortName()));
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes && !SaveUnlessCancelled(source))
            return false;
    }
    DiscardSource(index);
    return true;
}

void TEditorForm::DiscardSource(int index)
{
    CQIDESource* source = EditorTab->Source(index);
    if (currentLineHolder == source)
        currentLineHolder = nullptr;
    if (activeProjectSource == source)
        activeProjectSource = nullptr;
    RemoveTab(index);
}

bool TEditorForm::CloseAllSources()
{
    // Every question comes first, so a Cancel leaves every tab as it was.
    std::vector<CQIDESource*> toSave;
    for (int i = 0; i < EditorTab->count(); ++i) {
        CQIDESource* source = EditorTab->Source(i);
        if (!source->Modified())
            continue;
        const int answer =
            askSave(this, QString("Save changes to '%1' before closing?").arg(source->ShortName()));
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes)
            toSave.push_back(source);
    }
    // A save that fails or is cancelled keeps the window and all its tabs.
    for (CQIDESource* source : toSave)
        if (!SaveUnlessCancelled(source))
            return false;
    while (EditorTab->count() > 0)
        DiscardSource(0);
    return true;
}

void TEditorForm::RemoveTab(int index)
{
    CQIDESource* source = EditorTab->Source(index);
    if (source == shownSource)
        ShowSource(nullptr);
    std::unique_ptr<CQIDESource> removed = EditorTab->TakeSource(index);
    if (EditorTab->count() > 0) {
        EditorTab->setCurrentIndex(std::max(0, index - 1));
        ShowSource(EditorTab->Source(EditorTab->currentIndex()));
    } else {
        ShowSource(nullptr);
    }
    removed.reset();   // writes its project file
    EditorTab->UpdateImages();
}

void TEditorForm::AddToRecent(const CQIDESource* source)
{
    if (source->IsUntitled())
        return;   // its placeholder name opens nothing
    const std::string path = source->FullPath().toStdString();
    auto& recent = Options.RecentFiles;
    auto found = std::find(recent.begin(), recent.end(), path);
    if (found == recent.end())
        found = recent.end() - 1;
    std::move_backward(recent.begin(), found, found + 1);
    recent.front() = path;
    SaveOptions();
}

void TEditorForm::FileMenuClick()
{
    ReopenMenu->clear();
    int position = 0;
    for (const std::string& path : Options.RecentFiles) {
        const int index = position++;
        if (path.empty())
            continue;
        QAction* item = ReopenMenu->addAction(QString::fromStdString(path));
        connect(item, &QAction::triggered, this, [this, index] {
            Guarded([this, index] { ReopenSubClick(index); });
        });
    }
}

void TEditorForm::ReopenSubClick(int index)
{
    CloseUntitledIfAlone();
    auto& recent = Options.RecentFiles;
    if (index < 0 || index >= kRecentFileCount || recent[static_cast<std::size_t>(index)].empty())
        return;
    try {
        ShowFile(QString::fromStdString(recent[static_cast<std::size_t>(index)]));
    } catch (const EError& error) {
        error.ReportError();
        std::move(recent.begin() + index + 1, recent.end(), recent.begin() + index);
        recent.back().clear();
        SaveOptions();
    }
}

void TEditorForm::ReceiveArguments(const QStringList& arguments, const QString& workingFolder)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // The sender's relative names mean its own folder, not this program's.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].isEmpty())
            break;
        try {
            ShowFile(CanonicalSourcePath(arguments[i], workingFolder));
        } catch (const EError& error) {
            error.ReportError();
        }
    }
    ScheduleUpdate();
}
