// How the Java editor is set up: font, tabs, margins, selection colours, the named line
// marks and the code templates. One place, so the editor view and the hidden buffer of
// each file agree on marker numbers and word characters.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

class QsciScintilla;
class TJavaLexer;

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
// How often each line ran (Debug > Line Counts); no width while that is off.
inline constexpr int kCountMargin = 2;

// Everything but blanks and the delimiters ~!@#$%^&*()-+={}[]|;':",./<>? is part of a
// word; a backslash is.
inline constexpr const char* kWordCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_\\`";

// Settings shared by the view and by the buffers: tabs, word characters, indentation.
void ConfigureBuffer(QsciScintilla* editor);
// Everything else the visible editor needs: font, margins, marks, colours.
void ConfigureEditorView(QsciScintilla* editor);
// The editor settings of Global Options on the view: its font (the lexer's too), the tab
// stops of the view and of new files' indentation, the line numbers. (The theme is
// EditorTheme's; AttachLexer follows it.)
void ApplyEditorSettings(QsciScintilla* view, TJavaLexer* lexer);
// Shows or hides the line numbers' margin.
void ShowLineNumbers(QsciScintilla* view, bool show);
// Sets the lexer for the document the view shows now, and the editor's own colours
// (which setting a lexer resets) in the lexer's scheme.
void AttachLexer(QsciScintilla* editor, TJavaLexer* lexer);

// The editor's colours outside the text: gutter, selection (navy in the classic scheme),
// caret and its line, right margin, braces, and the two line marks' backgrounds.
struct TEditorColours {
    QColor margin, marginText, selection, selectionText, caret, caretLine, edge;
    QColor brace, braceText, unmatchedBrace, breakPoint, currentLine;
};
inline const TEditorColours kLightColours = {
    Qt::white, {110, 110, 110}, {0, 0, 128}, Qt::white, Qt::black, {0, 80, 200, 36},
    {225, 225, 225}, {200, 220, 250}, Qt::black, {200, 0, 0}, {220, 40, 40}, {0, 160, 0}};
inline const TEditorColours kDarkColours = {
    {40, 41, 45}, {135, 140, 150}, {38, 79, 140}, Qt::white, {235, 235, 235},
    {255, 255, 255, 24}, {62, 64, 70}, {70, 90, 130}, Qt::white, {255, 110, 110},
    {160, 35, 35}, {25, 115, 40}};
void ApplyEditorColours(QsciScintilla* editor, bool dark);

// How a file writes its line breaks and indents its lines, so that editing keeps it.
struct TTextFormat {
    // What a new file indents with, and the columns of a tab stop: the editor settings'.
    static inline bool newFileUsesTabs = false;
    static inline int tabColumns = 4;

    int eolMode = 2;          // QsciScintilla::EolMode; a new file breaks lines with LF
    bool useTabs = newFileUsesTabs;
    int indentWidth = tabColumns;
    QString LineBreak() const;
    // The lines with each leading tab turned into one level of this format's indentation.
    QStringList Indented(const QStringList& lines) const;
    // Sets the document the view shows to this format (its new line breaks and indents).
    void ApplyTo(QsciScintilla* view) const;
};
// The format of a file's text: the line break most of its lines end with, and tabs or
// blanks as most of its indented lines begin (a blank before a comment's "*" does not
// count). A text without either keeps the new file's format.
TTextFormat DetectTextFormat(const QByteArray& text);

struct TCodeTemplate {
    QString name;
    QString description;
    QStringList lines;   // "|" marks where the caret goes
};
const std::vector<TCodeTemplate>& CodeTemplates();
// The 25 lines Insert Template appends.
const QStringList& ProgramTemplateLines();
