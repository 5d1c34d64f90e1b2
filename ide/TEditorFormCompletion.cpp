// The main window's completion: Ctrl+Space, and a "." typed after a name, list the
// classes, or a class's members, that the module's class library and the current class
// path hold (see CompletionList.h); choosing one puts its name in place of the word
// before the caret.
#include "TEditorForm.h"

#include "CQIDESource.h"
#include "CompletionList.h"
#include "InstallDir.h"
#include "TClassIndex.h"
#include "TProjectOptions.h"
#include "tOptions.h"

#include <Qsci/qsciscintilla.h>

#include <QFileInfo>

QStringList TEditorForm::CompletionFolders() const
{
    QStringList folders;
    if (shownSource && !shownSource->IsUntitled())
        folders << QFileInfo(shownSource->FullPath()).absolutePath();   // the program's own classes
    folders << QString::fromStdString(InstallDir()) + "/lib";
    const TProjectOptions* project = activeProjectSource ? activeProjectSource->Project() : nullptr;
    const std::string& classPath = project ? project->Classpath : Options.ClassPath;
    folders << QString::fromStdString(classPath).split(';', Qt::SkipEmptyParts);
    folders.removeDuplicates();
    return folders;
}

void TEditorForm::ShowCompletion()
{
    if (!shownSource)
        return;
    if (!classIndex)
        classIndex = std::make_unique<TClassIndex>();
    classIndex->SetFolders(CompletionFolders());
    classIndex->Refresh();
    const long caret = EditorMemo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const QString before = QString::fromUtf8(shownSource->Bytes().left(caret));
    const TCompletion completion = CompleteAt(*classIndex, before);
    if (completion.entries.isEmpty())
        return;
    EditorMemo->showUserList(kCompletionList, completion.entries);
}

void TEditorForm::CompletionChosen(const QString& entry)
{
    if (!shownSource)
        return;
    // The word typed since the list opened is replaced too.
    int line = 0, index = 0;
    EditorMemo->getCursorPosition(&line, &index);
    const QString text = EditorMemo->text(line).left(index);
    int start = index;
    while (start > 0 && (text[start - 1].isLetterOrNumber() || text[start - 1] == '_' ||
                         text[start - 1] == '$'))
        --start;
    EditorMemo->setSelection(line, start, line, index);
    EditorMemo->replaceSelectedText(CompletionInsertText(entry));
}
