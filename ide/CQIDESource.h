// CQIDESource: one open source file. It owns the file's text (a Scintilla document held
// by a hidden buffer view, so undo history, modified state, read-only state and line
// marks belong to the file, not to the editor), its path, its short name, its project
// and its current line. The main window shows the document in its one editor view;
// while it does, caret and selection operations go to that view.
//
// Loading reads only a regular file of at most kMaxSourceSize bytes and throws IDE-2
// with the reason as its detail; saving writes atomically and throws IDE-17, leaving the
// buffer modified. The project is written only beside the source (folder + base name +
// ".jpf"), and only when it differs from what was last read or written there or that
// file is gone; destruction writes it so.
#pragma once

#include "EditorConfig.h"
#include "TProjectOptions.h"

#include <Qsci/qscidocument.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QsciScintilla;

class CQIDESource {
public:
    explicit CQIDESource(const QString& path);
    ~CQIDESource();
    CQIDESource(const CQIDESource&) = delete;
    CQIDESource& operator=(const CQIDESource&) = delete;

    static constexpr const char* kUntitled = "Untitled.java";
    // Far above any source the module could take, small enough to open at once.
    static constexpr std::size_t kMaxSourceSize = 16 * 1024 * 1024;

    const QString& ShortName() const { return shortName; }
    const QString& FullPath() const { return fullPath; }
    // The placeholder path of a file that has never been saved (case matters).
    bool IsUntitled() const { return fullPath == kUntitled; }
    // A new name after Save As or the first save.
    void Rename(const QString& path);

    TProjectOptions* Project() const { return project.get(); }
    void SetProject(std::unique_ptr<TProjectOptions> options) { project = std::move(options); }
    // Gives the file its project when its project file exists; reports IDE-50 otherwise.
    void AttachProjectFile();
    // Writes the project file when the file has a project and something changed.
    void SaveProjectFile();

    // The view that shows the document: the editor while it shows this file, the hidden
    // buffer otherwise.
    QsciScintilla* View() const;
    QsciScintilla* Buffer() const { return buffer.get(); }
    void SetShownIn(QsciScintilla* editor) { shownIn = editor; }
    QsciDocument Document() const;

    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path);

    // The line breaks and indentation the file uses (a new file's until it is loaded).
    const TTextFormat& Format() const { return format; }

    QString Text() const;
    QByteArray Bytes() const;   // UTF-8, NUL bytes included
    bool Modified() const;
    void SetModified(bool modified);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    int LineCount() const;
    void AppendLines(const QStringList& lines);

    // 1-based line; "BreakPoint" or "CurrentLine"; nothing happens beyond the last line
    // or for another name.
    void MarkLine(int line, const QString& mark, bool on);
    bool LineMarked(int line, const QString& mark) const;
    void SetCurrentLine(int line);
    void ClearCurrentLine();
    int CurrentLine() const { return currentLine; }

    // The caret kept while another file is shown (0-based).
    int savedLine = 0;
    int savedIndex = 0;
    int savedFirstLine = 0;

private:
    QString shortName;
    QString fullPath;
    std::unique_ptr<TProjectOptions> project;
    // The project as last read or written, and where: a save that would write the same
    // bytes to the same place writes nothing.
    std::vector<std::uint8_t> writtenProject;
    std::string writtenProjectPath;
    int currentLine = 0;
    bool latin1 = false;
    TTextFormat format;   // read as Latin-1, written back so when it still fits
    std::unique_ptr<QsciScintilla> buffer;
    QsciScintilla* shownIn = nullptr;
};
