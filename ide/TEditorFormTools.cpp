// The main window's editing helpers (templates, find and replace, Open Class at
// Cursor), its dialogs and project actions, and the status list's double-click.
#include "TEditorForm.h"

#include "TDataViewForm.h"

#include "CQIDESource.h"
#include "EError.h"
#include "EditorConfig.h"
#include "ErrorTable.h"
#include "InstallDir.h"
#include "SourceReference.h"
#include "TBoardForm.h"
#include "TDocumentSet.h"
#include "TErrorWindow.h"
#include "TMessageForm.h"
#include "TOptionsForm.h"
#include "TProjectOptionsForm.h"
#include "TQIDETabControl.h"
#include "TSearchForm.h"
#include "TSplashForm.h"
#include "TStatusItem.h"
#include "tOptions.h"

#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSet>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>

namespace {

// The word in front of the caret, which a template name may complete.
QString WordBeforeCaret(QsciScintilla* view, int* start)
{
    int line = 0, index = 0;
    view->getCursorPosition(&line, &index);
    const QString text = view->text(line).left(index);
    int begin = index;
    while (begin > 0 && text[begin - 1].isLetterOrNumber())
        --begin;
    *start = begin;
    return text.mid(begin);
}

// Depth first, in name order; each folder is entered as the listing reaches it.
bool FindFileBelow(const QString& folder, const QString& wanted, QSet<QString>& visited,
                   QString* found)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return false;   // missing, or reached again through a link
    visited.insert(canonical);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                       QDir::System,
                                   QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (FindFileBelow(entry.filePath(), wanted, visited, found))
                return true;
        } else if (entry.fileName().compare(wanted, Qt::CaseInsensitive) == 0) {
            *found = entry.filePath();
            return true;
        }
    }
    return false;
}

} // namespace

void TEditorForm::InsertTemplateExecute()
{
    CurrentSource()->AppendLines(ProgramTemplateLines());
}

void TEditorForm::ShowCodeTemplatesExecute()
{
    CQIDESource* source = CurrentSource();
    int start = 0;
    const QString prefix = WordBeforeCaret(source->View(), &start);
    QStringList entries;
    for (const TCodeTemplate& entry : CodeTemplates())
        if (entry.name.startsWith(prefix))
            entries << entry.name + "  \u2013 " + entry.description;
    if (entries.isEmpty()) {
        for (const TCodeTemplate& entry : CodeTemplates())
            entries << entry.name + "  \u2013 " + entry.description;
    }
    if (entries.size() == 1) {
        TemplateChosen(kTemplateList, entries.first());
        return;
    }
    editorMemo->showUserList(kTemplateList, entries);
}

void TEditorForm::TemplateChosen(int id, const QString& entry)
{
    CQIDESource* shown = documents->Shown();
    if (id != kTemplateList || !shown)
        return;
    const QString name = entry.section(' ', 0, 0);
    const auto& templates = CodeTemplates();
    auto chosen = std::find_if(templates.begin(), templates.end(),
                               [&](const TCodeTemplate& t) { return t.name == name; });
    if (chosen == templates.end())
        return;
    QsciScintilla* view = shown->View();
    int start = 0;
    const QString prefix = WordBeforeCaret(view, &start);
    int line = 0, index = 0;
    view->getCursorPosition(&line, &index);
    const QString current = view->text(line);
    QString indent;
    for (QChar c : current) {
        if (c != ' ' && c != '\t')
            break;
        indent += c;
    }
    // A typed prefix that the name completes is replaced by the template.
    if (name.startsWith(prefix) && !prefix.isEmpty())
        view->setSelection(line, start, line, index);
    else
        view->setSelection(line, index, line, index);
    const TTextFormat& format = shown->Format();
    QString text = format.Indented(chosen->lines).join(format.LineBreak() + indent);
    const int caret = text.indexOf('|');
    if (caret >= 0)
        text.remove(caret, 1);
    view->beginUndoAction();
    view->removeSelectedText();
    const long insertAt = view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    view->insert(text);
    const long caretPos = insertAt + (caret >= 0 ? text.left(caret).toUtf8().size()
                                                 : text.toUtf8().size());
    view->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, caretPos);
    view->endUndoAction();
}

void TEditorForm::OpenClassExecute()
{
    CQIDESource* source = CurrentSource();
    QsciScintilla* view = source->View();
    QString word = view->selectedText().trimmed();
    if (word.isEmpty()) {
        int line = 0, index = 0;
        view->getCursorPosition(&line, &index);
        word = view->wordAtLineIndex(line, index).trimmed();
    }
    if (word.isEmpty())
        return;
    const QString wanted = word + ".java";
    for (int i = 0; i < editorTab->count(); ++i) {
        const QString path = editorTab->Source(i)->FullPath();
        if (QFileInfo(path).fileName().compare(wanted, Qt::CaseInsensitive) == 0) {
            ShowFile(path);
            return;
        }
    }
    QSet<QString> visited;
    for (const QString& folder : QString::fromStdString(Options.ClassPath).split(';', Qt::SkipEmptyParts)) {
        QString found;
        if (FindFileBelow(folder, wanted, visited, &found)) {
            ShowFile(found);
            return;
        }
    }
}

void TEditorForm::FindAndReplaceExecute()
{
    TSearchForm* search = forms.SearchForm;
    int result = 0;
    do {
        result = search->exec();
        fromStartUsed = false;
        if (result != TSearchForm::Close)
            FindAgainExecute(false);
    } while (result == TSearchForm::Replace);
}

void TEditorForm::FindAgainExecute(bool fromAction)
{
    TSearchForm* search = forms.SearchForm;
    const QString text = search->SearchText->text();
    if (text.isEmpty())
        return;
    QsciScintilla* view = CurrentSource()->View();
    const int result = search->LastResult();
    const bool replaceAll = result == TSearchForm::ReplaceAll;
    const bool replace = result == TSearchForm::Replace || replaceAll;
    const bool caseSensitive = search->CaseSensitive->isChecked();
    const bool wholeWords = search->WholeWords->isChecked();
    const bool selectionOnly = search->SelectionOnly->isChecked();
    const bool forward = !search->Backwards->isChecked();
    // Once only: later Find Agains go on from the match, not back to the same one.
    const bool fromStart = fromAction && search->FromStart->isChecked() && !fromStartUsed;
    if (fromStart)
        fromStartUsed = true;
    const QString replacement = search->ReplacementText->text();

    int line = -1, index = -1;
    if (fromStart) {
        line = forward ? 0 : std::max(0, view->lines() - 1);
        index = forward ? 0 : view->text(line).length();
    } else if (replace && !replaceAll && view->hasSelectedText()) {
        // A match that the last Find selected is the one to replace.
        int lineTo = 0, indexTo = 0;
        view->getSelection(forward ? &line : &lineTo, forward ? &index : &indexTo,
                           forward ? &lineTo : &line, forward ? &indexTo : &index);
    }
    auto findFirst = [&](bool show) {
        if (selectionOnly)
            return view->findFirstInSelection(text, false, caseSensitive, wholeWords, forward, show);
        return view->findFirst(text, false, caseSensitive, wholeWords, false, forward, line, index,
                               show);
    };

    bool found = findFirst(!replaceAll);
    // A search that reaches the end goes on from the other end, and says so; Replace
    // All stays where the Part puts it, so that it never replaces its own text again.
    if (!found && !replaceAll && !selectionOnly && !fromStart) {
        line = forward ? 0 : std::max(0, view->lines() - 1);
        index = forward ? 0 : static_cast<int>(view->text(line).length());
        found = findFirst(true);
        if (found)
            statusBar()->showMessage(forward ? QString("Search for '%1' went on from the top of the file").arg(text)
                                             : QString("Search for '%1' went on from the end of the file").arg(text));
    }
    if (!found) {
        statusBar()->showMessage(QString("Search string '%1' not found").arg(text));
        return;
    }
    if (!replace)
        return;
    if (!replaceAll) {
        view->replace(replacement);
        return;
    }
    int count = 0;
    view->beginUndoAction();
    do {
        view->replace(replacement);
        ++count;
    } while (view->findNext());
    view->endUndoAction();
    statusBar()->showMessage(QString("%1 occurrence(s) replaced").arg(count));
}

void TEditorForm::PrintExecute()
{
    CurrentSource();
    QsciPrinter printer;
    printer.setMagnification(-1);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printer.printRange(editorMemo);
}

void TEditorForm::OpenHelpExecute()
{
    const QString path = QString::fromStdString(InstallDir()) + "/doc/index.html";
    if (!QFileInfo(path).isFile())
        throw EError(IDE, 2, path.toStdString());
    // No browser or no xdg-open: say so rather than doing nothing.
    if (!dialogs.openUrl(QUrl::fromLocalFile(path)))
        throw EError(IDE, 3, "opening the manual " + path.toStdString(),
                     "the desktop found no program to show it");
}

void TEditorForm::AboutExecute()
{
    forms.SplashForm->exec();
}

void TEditorForm::GlobalOptionsExecute()
{
    if (forms.OptionsForm->exec() == QDialog::Accepted)
        ApplyEditorSettings();
    controller->OptionsChanged();
}

void TEditorForm::MakeProjectExecute()
{
    CQIDESource* source = CurrentSource();
    if (!source->Project()) {
        std::unique_ptr<TProjectOptions> options = NewProjectOptions();
        options->OptionsFile = ProjectFileName(source->FullPath().toStdString());
        options->MainFile = source->FullPath().toStdString();
        source->SetProject(std::move(options));
        source->SaveProjectFile();
    }
    if (source->Project() && !documents->ActiveProjectSource())
        documents->SetActiveProjectSource(source);
    editorTab->UpdateImages();
}

void TEditorForm::SelectProjectExecute()
{
    CQIDESource* source = CurrentSource();
    if (source->Project() && controller->ConfirmEndDebug())
        documents->SetActiveProjectSource(source);
    editorTab->UpdateImages();
}

void TEditorForm::ProjectOptionsExecute()
{
    CQIDESource* project = documents->ActiveProjectSource();
    if (!project)
        return;
    forms.ProjectOptionsForm->SetOptions(project->Project(),
                                         QFileInfo(project->FullPath()).absolutePath().toStdString());
    if (forms.ProjectOptionsForm->Execute() == QDialog::Accepted)
        project->SaveProjectFile();
}

void TEditorForm::SaveDesktopExecute()
{
    const QRect frame = frameGeometry();   // the placement is the frame's, title bar included
    WriteOptionInteger("MainLeft", frame.left());
    WriteOptionInteger("MainTop", frame.top());
    WriteOptionInteger("MainWidth", frame.width());
    WriteOptionInteger("MainHeight", frame.height());
    for (const TToolDock* dock : ToolDocks())
        dock->ReadPlacement(placement);
    for (const std::string& name : PlacementValueNames())
        if (auto found = placement.find(name); found != placement.end())
            WriteOptionInteger(name, found->second);
}

void TEditorForm::StatusListDblClick()
{
    auto* item = dynamic_cast<TStatusItem*>(statusList->currentItem());
    if (!item)
        return;
    if (item->record && item->record->isSource) {
        GotoLine(*item->record);
        return;
    }
    // A line that names a file and line opens it there too, whoever wrote it.
    if (const std::unique_ptr<TLineInfo> named = SourceReferenceIn(item->text().toStdString());
        named && QFileInfo(QString::fromStdString(named->fileName)).isFile()) {
        GotoLine(*named);
        return;
    }
    if (!item->record)
        return;
    const TLineInfo& record = *item->record;
    const ErrorTexts texts = LookupError(record.category, record.code);
    TErrorWindow* window = forms.ErrorWindow;
    window->ShortMessage->setPlainText(texts.message);
    window->ProblemMessage->setPlainText(texts.problem);
    window->SolutionMessage->setPlainText(texts.solution);
    window->exec();
}

void TEditorForm::GotoLine(const TLineInfo& record)
{
    try {
        ShowFile(QString::fromStdString(record.fileName));
    } catch (const EError&) {
        return;
    }
    QsciScintilla* view = CurrentSource()->View();
    // A column past its line's end (a whole-line record reaches column 100) stops at the
    // end of that line instead of running on into the lines below.
    const auto onLine = [view](int line, int column) {
        const int length = static_cast<int>(view->text(line).remove('\n').remove('\r').toUtf8().size());
        return std::clamp(column, 0, length);
    };
    // Anchor at the end, caret at the start: the range stays selected.
    view->setSelection(record.endLine - 1, onLine(record.endLine - 1, record.endColumn), record.startLine - 1,
                       onLine(record.startLine - 1, record.startColumn - 1));
    view->ensureLineVisible(record.startLine - 1);
    editorMemo->setFocus();
}

void TEditorForm::EditorMemoKeyDown(int firstLine, int linesAdded)
{
    ShowPanels();
    controller->SourceEdited(documents->CurrentFilePath(), firstLine, linesAdded);
}

void TEditorForm::EditorContextMenu(const QPoint& position)
{
    // A right click outside the selection moves the caret there, so the menu's actions
    // (Open Class at Cursor above all) work on the word that was clicked.
    const long at = editorMemo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                                              static_cast<unsigned long>(position.x()),
                                              static_cast<long>(position.y()));
    if (at >= 0) {
        const long start = editorMemo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        const long end = editorMemo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
        if (start == end || at < start || at > end)
            editorMemo->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(at));
    }
    contextMenu->exec(editorMemo->viewport()->mapToGlobal(position));
}

void TEditorForm::ShowMessageExecute()
{
    forms.MessageForm->ShowWindow();
}

void TEditorForm::ShowBoardExecute()
{
    controller->AttachBoard(true);
}
