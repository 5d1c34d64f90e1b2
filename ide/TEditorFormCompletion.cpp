// The main window's completion: Ctrl+Space, and a "." typed after a name, list the
// classes, or a class's members, that the module's class library and the current class
// path hold (see CompletionList.h); choosing one puts its name in place of the word
// before the caret.
#include "TEditorForm.h"

#include "CQIDESource.h"
#include "CompletionList.h"
#include "InstallDir.h"
#include "TClassIndex.h"
#include "TDocumentSet.h"
#include "TProjectOptions.h"
#include "tOptions.h"

#include <Qsci/qsciscintilla.h>

#include <QFileInfo>

QStringList TEditorForm::CompletionFolders() const
{
    QStringList folders;
    const CQIDESource* shown = documents->Shown();
    if (shown && !shown->IsUntitled())
        folders << QFileInfo(shown->FullPath()).absolutePath();   // the program's own classes
    folders << QString::fromStdString(InstallDir()) + "/lib";
    const CQIDESource* active = documents->ActiveProjectSource();
    const TProjectOptions* project = active ? active->Project() : nullptr;
    const std::string& classPath = project ? project->Classpath : Options.ClassPath;
    folders << QString::fromStdString(classPath).split(';', Qt::SkipEmptyParts);
    folders.removeDuplicates();
    return folders;
}

void TEditorForm::ShowCompletion()
{
    if (!documents->Shown())
        return;
    if (!classIndex)
        classIndex = std::make_unique<TClassIndex>();
    classIndex->SetFolders(CompletionFolders());
    classIndex->Refresh();
    const long caret = editorMemo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const QString before = QString::fromUtf8(documents->Shown()->Bytes().left(caret));
    const TCompletion completion = CompleteAt(*classIndex, before);
    if (completion.entries.isEmpty())
        return;
    editorMemo->showUserList(kCompletionList, completion.entries);
}

void TEditorForm::CompletionChosen(const QString& entry)
{
    if (!documents->Shown())
        return;
    // The word typed since the list opened is replaced too.
    int line = 0, index = 0;
    editorMemo->getCursorPosition(&line, &index);
    const QString text = editorMemo->text(line).left(index);
    int start = index;
    while (start > 0 && (text[start - 1].isLetterOrNumber() || text[start - 1] == '_' ||
                         text[start - 1] == '$'))
        --start;
    editorMemo->setSelection(line, start, line, index);
    editorMemo->replaceSelectedText(CompletionInsertText(entry));
}
