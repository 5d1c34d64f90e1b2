// TDocumentSet: the open source files and their life cycle: new, open, show, save, save
// as, close, the recent files, and the project of each file with the one whose project
// is active. Each tab owns its file (TQIDETabControl); the one editor view shows the
// selected tab's file. Files that arrive from a second start or a drop come here too.
//
// UI thread only. Failures are EErrors with their catalogue entries (IDE-1 (54) without
// a file, IDE-2 for a file that cannot be loaded, IDE-44 for a cancelled name dialog);
// the questions and dialogs are the window's TUserDialogs. Changed() is emitted when
// something the window's action update shows may have changed; TabShown() when the
// selected tab changed (the status bar goes back to its panels).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>

class CQIDESource;
class QMenu;
class QWidget;
class QsciScintilla;
class TJavaLexer;
class TQIDETabControl;
struct TUserDialogs;

class TDocumentSet : public QObject {
    Q_OBJECT
public:
    TDocumentSet(QWidget& owner, TQIDETabControl& tabs, QsciScintilla& view, TJavaLexer& lexer,
                 const TUserDialogs& dialogs);
    ~TDocumentSet() override;
    TDocumentSet(const TDocumentSet&) = delete;
    TDocumentSet& operator=(const TDocumentSet&) = delete;

    // The file of the selected tab; IDE-1 (54) when no tab is selected.
    CQIDESource* CurrentSource() const;
    // The file the editor shows; null for none.
    CQIDESource* Shown() const { return shownSource; }
    // The open file with this canonical path; null when none is open.
    CQIDESource* OpenSourceAt(const std::string& path) const;
    // The canonical path of the file the editor shows; empty when none is shown or it
    // was never saved.
    std::string CurrentFilePath() const;
    int Count() const;

    // Opens the file in a new tab; an empty path makes a new untitled file.
    CQIDESource* OpenSource(const QString& path);
    // Selects the tab of the open file with that path, or opens it.
    void ShowFile(const QString& path);
    // Shows each file in turn; one that cannot be opened is reported, the others open.
    void OpenFiles(const QStringList& paths);
    void SaveSource(CQIDESource* source);
    // Every modified file in tab order; a cancelled name dialog stops it (IDE-44).
    void SaveAllSources();
    // False when the user cancelled naming an untitled file.
    bool SaveUnlessCancelled(CQIDESource* source);
    // False when the user cancelled.
    bool CloseSource(int index);
    // The window's close: false when the user cancelled or a save failed; every
    // question comes first, so a Cancel leaves every tab as it was.
    bool CloseAllSources();
    // Closes the only tab when it holds an unchanged untitled file.
    void CloseUntitledIfAlone();
    void AddToRecent(const CQIDESource* source);
    // The tab stops of every open file (the editor settings changed).
    void SetTabWidth(int columns);
    // Drops every file without a question (the window's end).
    void DiscardAll();

    // The project of the active project source is the active project; null for none.
    CQIDESource* ActiveProjectSource() const { return activeProjectSource; }
    void SetActiveProjectSource(CQIDESource* source);
    // What Program, Debug and Resume Debug build: the active project's main file, or
    // else the selected tab's file; null without either. (BuildTargetText says so.)
    CQIDESource* BuildTarget() const;
    QString BuildTargetText() const;

    // The file actions.
    void NewFileExecute();
    void OpenFileExecute();
    void SaveFileExecute();
    void SaveFileAsExecute();
    void SaveAllExecute();
    void CloseFileExecute();
    // A tab's close button: a background tab closes, the file shown stays shown.
    void TabCloseClick(int index);
    void SelectNextTab();
    // The Reopen menu, filled with the recent files each time the File menu opens.
    void FileMenuClick(QMenu& reopenMenu);
    void ReopenSubClick(int index);

signals:
    void Changed();
    void TabShown();

private:
    void ShowSource(CQIDESource* source);
    void RemoveTab(int index);
    void DiscardSource(int index);
    void EditorTabChange(int index);
    int EditorTabGetImageIndex(int index) const;
    void Rename(CQIDESource* source, const QString& path);
    // The close question for a modified file: Yes, No or Cancel.
    int AskSave(const CQIDESource& source) const;
    // Where the save dialogs start, and the name they suggest.
    QString SaveFolder(const CQIDESource* source) const;
    QString SuggestedName(const CQIDESource* source) const;

    QWidget& owner;
    TQIDETabControl& tabs;
    QsciScintilla& view;
    TJavaLexer& lexer;
    const TUserDialogs& dialogs;
    CQIDESource* shownSource = nullptr;
    CQIDESource* activeProjectSource = nullptr;
};
