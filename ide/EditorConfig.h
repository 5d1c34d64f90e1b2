// How the Java editor is set up: font, tabs, margins, selection colours, the named line
// marks and the code templates. One place, so the editor view and the hidden buffer of
// each file agree on marker numbers and word characters.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QsciLexer;
class QsciScintilla;

// Each named mark is a gutter image, a whole-line background and a text colour (an
// indicator over the line's text).
struct TLineMark {
    const char* name;
    int gutterMarker;
    int lineMarker;
    int textIndicator;
};
inline constexpr TLineMark kLineMarks[] = {{"BreakPoint", 1, 2, 8}, {"CurrentLine", 3, 4, 9}};
// The mark of that name, or nullptr.
const TLineMark* FindLineMark(const QString& name);

// The gutter that shows the marks, and the one with line numbers.
inline constexpr int kMarkMargin = 1;
inline constexpr int kNumberMargin = 0;

// Everything but blanks and the delimiters ~!@#$%^&*()-+={}[]|;':",./<>? is part of a
// word; a backslash is.
inline constexpr const char* kWordCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_\\`";

// Settings shared by the view and by the buffers: tabs, word characters, indentation.
void ConfigureBuffer(QsciScintilla* editor);
// Everything else the visible editor needs: font, margins, marks, colours.
void ConfigureEditorView(QsciScintilla* editor);
// Sets the lexer for the document the view shows now, and the margin colours the lexer
// resets.
void AttachLexer(QsciScintilla* editor, QsciLexer* lexer);

struct TCodeTemplate {
    QString name;
    QString description;
    QStringList lines;   // "|" marks where the caret goes
};
const std::vector<TCodeTemplate>& CodeTemplates();
// The 25 lines Insert Template appends.
const QStringList& ProgramTemplateLines();
