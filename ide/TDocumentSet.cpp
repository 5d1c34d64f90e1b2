/*
 * Keeps the open source files, one per tab, and shows the current one in the single QsciScintilla
 * editor by swapping the document it displays. The tab control owns each CQIDESource; shownSource
 * is the one the editor shows and activeProjectSource the one builds use, and both are reset
 * before their source leaves its tab. Failures travel as EError; a cancelled save dialog throws
 * IDE-44, which SaveUnlessCancelled turns into false so a close can stop. The recent-files list in
 * Options is kept in order of use and saved at each change.
 */
#include "TDocumentSet.h"

#include "CQIDESource.h"
#include "EError.h"
#include "EditorConfig.h"
#include "InstallDir.h"
#include "SourcePath.h"
#include "TJavaLexer.h"
#include "TQIDETabControl.h"
#include "TUserDialogs.h"
#include "OptionsStore.h"
#include "tOptions.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>

TDocumentSet::TDocumentSet(QWidget& owner_, TQIDETabControl& tabs_, QsciScintilla& view_, TJavaLexer& lexer_,
                           const TUserDialogs& dialogs_)
    : QObject(&owner_), owner(owner_), tabs(tabs_), view(view_), lexer(lexer_), dialogs(dialogs_)
{
    // The tab control asks this set for each tab's image, so the images follow the project marks
    // kept here.
    tabs.getImageIndex = [this](int index) { return EditorTabGetImageIndex(index); };
    // Every change of current tab, including those made by code here, shows the new tab's file
    // through EditorTabChange.
    connect(&tabs, &QTabBar::currentChanged, this, [this](int index) { EditorTabChange(index); });
}

TDocumentSet::~TDocumentSet()
{
    DiscardAll();
}

void TDocumentSet::DiscardAll()
{
    // The files go before the editor that may still show one of them.
    shownSource = nullptr;
    activeProjectSource = nullptr;
    // The editor gets an empty document first, so it holds no document of a source about to be
    // destroyed.
    view.setDocument(QsciDocument());
    while (tabs.count() > 0) {
        std::unique_ptr<CQIDESource> source = tabs.TakeSource(0);
        // Each source is told it is no longer shown, then destroyed as its unique_ptr leaves the
        // loop body.
        source->SetShownIn(nullptr);
    }
}

int TDocumentSet::Count() const
{
    return tabs.count();
}

CQIDESource* TDocumentSet::CurrentSource() const
{
    CQIDESource* source = tabs.Source(tabs.currentIndex());
    // No source, as when no tab is open, throws IDE 1/54 instead of returning null;
    // CloseFileExecute relies on this as its check.
    if (!source)
        throw EError(IDE, 1, 54);
    return source;
}

CQIDESource* TDocumentSet::OpenSourceAt(const std::string& path) const
{
    const QString wanted = QString::fromStdString(path);
    // The wanted path is compared as given, so callers pass it already canonical, as ShowFile
    // does.
    for (int i = 0; i < tabs.count(); ++i) {
        CQIDESource* source = tabs.Source(i);
        // The tab's own path is resolved again: a link may have changed since it opened.
        if (!source->IsUntitled() && CanonicalSourcePath(source->FullPath()) == wanted)
            return source;
    }
    return nullptr;
}

std::string TDocumentSet::CurrentFilePath() const
{
    // Empty when nothing is shown or the shown file is untitled.
    if (!shownSource || shownSource->IsUntitled())
        return {};
    return CanonicalSourcePath(shownSource->FullPath()).toStdString();
}

void TDocumentSet::SetActiveProjectSource(CQIDESource* source)
{
    activeProjectSource = source;
    // Images are recomputed because the project mark moves to the new source.
    tabs.UpdateImages();
    emit Changed();
}

CQIDESource* TDocumentSet::OpenSource(const QString& given)
{
    // An empty name opens an untitled buffer; any other is made canonical first, so the same file
    // matches whatever path named it.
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
            // A file the user may not write opens read-only, and SaveSource then skips it.
            if (!QFileInfo(path).isWritable())
                source->SetReadOnly(true);
        }
        source->SetModified(false);
        index = tabs.AddSource(std::move(owned));
        tabs.setCurrentIndex(index);
        ShowSource(source);
        // The first file with a project becomes the build target unless one is already set.
        if (!activeProjectSource && source->Project())
            activeProjectSource = source;
        AddToRecent(source);
    } catch (const EError& error) {
        // index is set only once the tab exists; before that, unwinding destroys the new source
        // with its unique_ptr.
        if (index >= 0) {
            if (activeProjectSource == source)
                activeProjectSource = nullptr;
            RemoveTab(index);
        }
        // What went wrong goes with the error: the loader's reason, or the other error.
        throw EError(IDE, 2, name.toStdString()).WithDetail(error.Is(IDE, 2) ? error.Detail() : error.Message());
    }
    // Two tabs right after an open means this is the second: an untitled, unmodified first tab is
    // closed, and a failure there is reported, not thrown, since the open itself succeeded.
    if (tabs.count() == 2) {
        CQIDESource* first = tabs.Source(0);
        if (first->IsUntitled() && !first->Modified()) {
            try {
                CloseSource(0);
            } catch (const EError& error) {
                error.ReportError();
            }
        }
    }
    tabs.UpdateImages();
    emit Changed();
    return source;
}

void TDocumentSet::ShowFile(const QString& given)
{
    const QString path = CanonicalSourcePath(given);
    // A file already open is brought forward, never loaded twice.
    if (CQIDESource* open = OpenSourceAt(path.toStdString())) {
        const int index = tabs.IndexOf(open);
        if (index != tabs.currentIndex())
            tabs.setCurrentIndex(index);   // shows it through the tab change
        return;
    }
    OpenSource(path);
}

void TDocumentSet::OpenFiles(const QStringList& paths)
{
    // Each file is tried on its own: a failure is reported and the rest still open.
    for (const QString& path : paths) {
        try {
            ShowFile(path);
        } catch (const EError& error) {
            error.ReportError();
        }
    }
}

void TDocumentSet::ShowSource(CQIDESource* source)
{
    // The same source again only updates visibility: the view hides for null and shows otherwise.
    if (shownSource == source) {
        view.setVisible(source != nullptr);
        return;
    }
    if (shownSource) {
        // The caret belongs to the view; the file keeps a copy while it is hidden.
        view.getCursorPosition(&shownSource->savedLine, &shownSource->savedIndex);
        shownSource->savedFirstLine = view.firstVisibleLine();
        shownSource->SetShownIn(nullptr);
    }
    shownSource = source;
    if (!source) {
        // With nothing to show, the view drops its document and hides.
        view.setDocument(QsciDocument());
        view.hide();
        return;
    }
    view.setDocument(source->Document());
    // The lexer's state belongs to the document Scintilla had: set it again for this one.
    AttachLexer(&view, &lexer);
    source->Format().ApplyTo(&view);
    source->SetShownIn(&view);
    // The caret and first visible line the file had when last hidden come back.
    view.setCursorPosition(source->savedLine, source->savedIndex);
    view.setFirstVisibleLine(source->savedFirstLine);
    view.show();
    // What the user types next goes into the file just shown (also before the window
    // first appears: the focus then waits for it).
    view.setFocus();
}

void TDocumentSet::EditorTabChange(int index)
{
    // TabShown goes out before the new file is shown, Changed after it.
    emit TabShown();
    ShowSource(tabs.Source(index));
    emit Changed();
}

int TDocumentSet::EditorTabGetImageIndex(int index) const
{
    CQIDESource* source = tabs.Source(index);
    if (!source)
        return -1;
    // Image 20 marks the build target's tab, 19 any other tab whose file has a project, -1 no
    // image.
    if (source == activeProjectSource)
        return 20;
    return source->Project() ? 19 : -1;
}

void TDocumentSet::SelectNextTab()
{
    if (tabs.count() == 0)
        return;
    // Wraps around: with three tabs, tab 2 is followed by tab 0.
    tabs.setCurrentIndex((tabs.currentIndex() + 1) % tabs.count());
}

void TDocumentSet::Rename(CQIDESource* source, const QString& path)
{
    source->Rename(CanonicalSourcePath(path));
    // The folder of the chosen path, as given, is remembered for the next save dialog.
    Options.SaveDialogPath = QFileInfo(path).absolutePath().toStdString();
    tabs.setTabText(tabs.IndexOf(source), source->ShortName());
}

QString TDocumentSet::SaveFolder(const CQIDESource* source) const
{
    return SaveDialogFolder(source->FullPath(), source->IsUntitled(), QString::fromStdString(Options.SaveDialogPath),
                            QString::fromStdString(InstallDir()));
}

QString TDocumentSet::SuggestedName(const CQIDESource* source) const
{
    // A new file is named after its public class, as the compiler wants it.
    if (source->IsUntitled()) {
        const QString named = PublicClassFileName(source->Text());
        if (!named.isEmpty())
            return named;
    }
    return source->ShortName();
}

void TDocumentSet::SaveSource(CQIDESource* source)
{
    // Unmodified or read-only files are skipped without a word.
    if (!source->Modified() || source->ReadOnly())
        return;
    if (!source->IsUntitled()) {
        // The buffer stays modified when the write fails: the error leaves before that.
        source->SaveToFile(source->FullPath());
        source->SetModified(false);
        source->SaveProjectFile();
        return;
    }
    // An untitled file gets its name from the save dialog, opened in the save folder with the
    // suggested name.
    const QString path = dialogs.saveDialog(&owner, SaveFolder(source), SuggestedName(source));
    if (path.isEmpty())
        throw EError(IDE, 44);
    // Written before the rename, so if the write throws, the file keeps its untitled name and
    // stays modified.
    source->SaveToFile(path);
    Rename(source, path);
    source->SaveProjectFile();
    source->SetModified(false);
    AddToRecent(source);
}

void TDocumentSet::SaveAllSources()
{
    // The first failure or cancel propagates, and the tabs after it are not saved.
    for (int i = 0; i < tabs.count(); ++i)
        SaveSource(tabs.Source(i));
}

bool TDocumentSet::SaveUnlessCancelled(CQIDESource* source)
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

void TDocumentSet::NewFileExecute()
{
    OpenSource(QString());
}

void TDocumentSet::CloseUntitledIfAlone()
{
    // Only a lone untitled, unmodified tab goes, so an opened file takes the place of the empty
    // buffer.
    if (tabs.count() == 1) {
        CQIDESource* only = tabs.Source(0);
        if (only->IsUntitled() && !only->Modified())
            CloseSource(0);
    }
}

void TDocumentSet::OpenFileExecute()
{
    const QStringList paths = dialogs.openDialog(&owner, QString::fromStdString(Options.OpenDialogPath));
    if (paths.isEmpty())
        return;
    // The folder of the first chosen file is remembered for the next open dialog.
    Options.OpenDialogPath = QFileInfo(paths.first()).absolutePath().toStdString();
    CloseUntitledIfAlone();
    OpenFiles(paths);
}

void TDocumentSet::SaveFileExecute()
{
    SaveUnlessCancelled(CurrentSource());
}

void TDocumentSet::SaveFileAsExecute()
{
    CQIDESource* source = CurrentSource();
    // Unlike Save, this writes even an unmodified file; an empty path means the user cancelled.
    const QString path = dialogs.saveDialog(&owner, SaveFolder(source), SuggestedName(source));
    if (path.isEmpty())
        return;
    source->SaveToFile(path);
    Rename(source, path);
    source->SetModified(false);
    AddToRecent(source);
}

void TDocumentSet::SaveAllExecute()
{
    // Stops at the first save the user cancels; other errors propagate.
    for (int i = 0; i < tabs.count(); ++i)
        if (!SaveUnlessCancelled(tabs.Source(i)))
            return;
}

void TDocumentSet::CloseFileExecute()
{
    // Called only for its check: with no tab open it throws before anything is closed.
    CurrentSource();
    CloseSource(tabs.currentIndex());
    if (tabs.count() == 0)
        view.hide();
}

void TDocumentSet::TabCloseClick(int index)
{
    // Closing the current tab goes the same way as the menu command.
    if (index == tabs.currentIndex()) {
        CloseFileExecute();
        return;
    }
    CQIDESource* shown = tabs.Source(tabs.currentIndex());
    // Removing another tab makes the tab before it current, so the tab shown before is looked up
    // and selected again.
    if (CloseSource(index) && shown)
        tabs.setCurrentIndex(tabs.IndexOf(shown));
}

int TDocumentSet::AskSave(const CQIDESource& source) const
{
    return dialogs.askSave(&owner, QString("Save changes to '%1' before closing?").arg(source.ShortName()));
}

bool TDocumentSet::CloseSource(int index)
{
    CQIDESource* source = tabs.Source(index);
    if (!source)
        return true;
    if (source->Modified()) {
        // Yes saves first, No discards the changes, Cancel keeps the tab; a save cancelled in its
        // dialog keeps it too.
        const int answer = AskSave(*source);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes && !SaveUnlessCancelled(source))
            return false;
    }
    DiscardSource(index);
    return true;
}

void TDocumentSet::DiscardSource(int index)
{
    // The build target is cleared before its tab goes, so it never points at a destroyed source.
    if (activeProjectSource == tabs.Source(index))
        activeProjectSource = nullptr;
    RemoveTab(index);
}

bool TDocumentSet::CloseAllSources()
{
    std::vector<CQIDESource*> toSave;
    // All questions come before any save, so a Cancel at any of them returns with nothing saved or
    // closed.
    for (int i = 0; i < tabs.count(); ++i) {
        CQIDESource* source = tabs.Source(i);
        if (!source->Modified())
            continue;
        const int answer = AskSave(*source);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes)
            toSave.push_back(source);
    }
    // A save that fails or is cancelled keeps the window and all its tabs.
    for (CQIDESource* source : toSave)
        if (!SaveUnlessCancelled(source))
            return false;
    while (tabs.count() > 0)
        DiscardSource(0);
    return true;
}

void TDocumentSet::RemoveTab(int index)
{
    CQIDESource* source = tabs.Source(index);
    // The view is emptied before the source is taken, so it never shows a document whose source is
    // leaving; its caret is saved into the source on the way.
    if (source == shownSource)
        ShowSource(nullptr);
    std::unique_ptr<CQIDESource> removed = tabs.TakeSource(index);
    if (tabs.count() > 0) {
        // The tab before the removed one becomes current: removing tab 3 selects 2, removing tab 0
        // selects the new tab 0; ShowSource then shows it whether or not the tab change already
        // did.
        tabs.setCurrentIndex(std::max(0, index - 1));
        ShowSource(tabs.Source(tabs.currentIndex()));
    } else {
        ShowSource(nullptr);
    }
    removed.reset();   // writes its project file
    tabs.UpdateImages();
    emit Changed();
}

void TDocumentSet::AddToRecent(const CQIDESource* source)
{
    if (source->IsUntitled())
        return;   // its placeholder name opens nothing
    const std::string path = source->FullPath().toStdString();
    auto& recent = Options.RecentFiles;
    // The path moves to the front: [a, b, c, d] with c gives [c, a, b, d]; a path not in the list
    // overwrites the last slot, so [a, b, c, d] with e gives [e, a, b, c].
    auto found = std::find(recent.begin(), recent.end(), path);
    if (found == recent.end())
        found = recent.end() - 1;
    std::move_backward(recent.begin(), found, found + 1);
    recent.front() = path;
    SaveOptions();
}

void TDocumentSet::FileMenuClick(QMenu& reopenMenu)
{
    // The menu is rebuilt each time, from the list as it is now.
    reopenMenu.clear();
    int position = 0;
    for (const std::string& path : Options.RecentFiles) {
        // index counts empty slots too, so it stays the slot's position in Options.RecentFiles,
        // which ReopenSubClick indexes.
        const int index = position++;
        if (path.empty())
            continue;
        QAction* item = reopenMenu.addAction(QString::fromStdString(path));
        connect(item, &QAction::triggered, this, [this, index] {
            try {
                ReopenSubClick(index);
            } catch (const EError& error) {
                error.ReportError();
            }
            emit Changed();
        });
    }
}

void TDocumentSet::ReopenSubClick(int index)
{
    CloseUntitledIfAlone();
    auto& recent = Options.RecentFiles;
    // Out-of-range indices and empty slots do nothing.
    if (index < 0 || index >= kRecentFileCount || recent[static_cast<std::size_t>(index)].empty())
        return;
    try {
        ShowFile(QString::fromStdString(recent[static_cast<std::size_t>(index)]));
    } catch (const EError& error) {
        error.ReportError();
        // A file that will not open leaves the list: the entries after it move up one and the last
        // slot is emptied, so [a, b, c, d] without b becomes [a, c, d, empty].
        std::move(recent.begin() + index + 1, recent.end(), recent.begin() + index);
        recent.back().clear();
        SaveOptions();
    }
}

CQIDESource* TDocumentSet::BuildTarget() const
{
    // The project source wins over the current tab; with neither, the result is null.
    if (activeProjectSource)
        return activeProjectSource;
    return tabs.Source(tabs.currentIndex());
}

QString TDocumentSet::BuildTargetText() const
{
    const CQIDESource* target = BuildTarget();
    if (!target)
        return {};
    return "Builds " + target->ShortName() + (target == activeProjectSource ? " (project)" : "");
}

void TDocumentSet::SetTabWidth(int columns)
{
    // A document keeps its tab stops: each file's, whether shown or not.
    for (int i = 0; i < tabs.count(); ++i)
        tabs.Source(i)->Buffer()->setTabWidth(columns);
    view.setTabWidth(columns);
}
