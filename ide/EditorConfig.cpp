/*
 * Sets up QScintilla editors for Java text and holds the editor's fixed data. ConfigureBuffer
 * applies what every buffer shares, and ConfigureEditorView builds on it with font, margins, mark
 * images, indicators and the caret line. ApplyEditorSettings brings an open view in line with the
 * options and ends in AttachLexer, which reapplies the colour set after the lexer is set.
 * TTextFormat's static defaults, written by ApplyEditorSettings, seed every TTextFormat made
 * afterwards. This includes the one DetectTextFormat starts from and the one ConfigureBuffer
 * applies.
 */
#include "EditorConfig.h"

#include "TIconSet.h"
#include "TJavaLexer.h"
#include "tOptions.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include <algorithm>
#include <cmath>

const TLineMark* FindLineMark(const QString& name)
{
    // Linear search by exact, case-sensitive name over the two marks.
    for (const TLineMark& mark : kLineMarks)
        if (name == mark.name)
            return &mark;
    return nullptr;
}

QString TTextFormat::LineBreak() const
{
    // Any mode other than Windows or Mac gives a lone LF.
    switch (eolMode) {
    case QsciScintilla::EolWindows: return "\r\n";
    case QsciScintilla::EolMac: return "\r";
    default: return "\n";
    }
}

QStringList TTextFormat::Indented(const QStringList& lines) const
{
    // With tabs, the lines already match the format. Otherwise only leading tabs are replaced,
    // each by indentWidth blanks: at width 4, "\t\tx" becomes eight blanks and "x", and a tab
    // after other text stays.
    if (useTabs)
        return lines;
    QStringList indented;
    for (const QString& line : lines) {
        qsizetype tabs = 0;
        while (tabs < line.size() && line[tabs] == '\t')
            ++tabs;
        indented << QString(tabs * indentWidth, ' ') + line.mid(tabs);
    }
    return indented;
}

void TTextFormat::ApplyTo(QsciScintilla* view) const
{
    view->setEolMode(static_cast<QsciScintilla::EolMode>(eolMode));
    view->setIndentationsUseTabs(useTabs);
    view->setIndentationWidth(indentWidth);
}

TTextFormat DetectTextFormat(const QByteArray& text)
{
    TTextFormat format;
    int crlf = 0, lf = 0, cr = 0, tabbed = 0, spaced = 0;
    int narrowest = 0;
    bool lineStart = true;
    // Counts each line ending, a CR LF pair only once by skipping its LF. Only the first character
    // of each line is examined; the rest of the line is passed over until the next break.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++crlf;
                ++i;
            } else {
                ++(c == '\r' ? cr : lf);
            }
            lineStart = true;
            continue;
        }
        if (!lineStart)
            continue;
        lineStart = false;
        if (c == '\t') {
            ++tabbed;
        } else if (c == ' ') {
            qsizetype end = i;
            while (end < text.size() && text[end] == ' ')
                ++end;
            const int blanks = static_cast<int>(end - i);
            const char next = end < text.size() ? text[end] : '\n';
            // A run of at least two blanks followed by text counts as blank indentation, and the
            // narrowest run is kept. One blank, as before a comment's "*", does not count, and
            // neither do blank-only lines. Lines "  a" and "    b" give spaced 2 and narrowest 2.
            if (blanks >= 2 && next != '\t' && next != '\r' && next != '\n') {
                ++spaced;
                narrowest = narrowest == 0 ? blanks : std::min(narrowest, blanks);
            }
        }
    }
    // CR LF wins when it ends more lines than LF and at least as many as CR; a lone CR only when
    // it beats both. Otherwise, as with a text without breaks, the default stays.
    if (crlf > lf && crlf >= cr)
        format.eolMode = QsciScintilla::EolWindows;
    else if (cr > lf && cr > crlf)
        format.eolMode = QsciScintilla::EolMac;
    // Blanks win with the narrowest run as the width, capped at 8; tabs win with the tab stop
    // width. A tie, such as no indented lines, keeps the new file's settings.
    if (spaced > tabbed) {
        format.useTabs = false;
        format.indentWidth = std::min(narrowest, 8);
    } else if (tabbed > spaced) {
        format.useTabs = true;
        format.indentWidth = TTextFormat::tabColumns;
    }
    return format;
}

void ConfigureBuffer(QsciScintilla* editor)
{
    editor->setUtf8(true);
    editor->setTabWidth(TTextFormat::tabColumns);
    // A default-built TTextFormat carries the current new-file tab choice and tab stop, so a
    // buffer starts as a new file would.
    TTextFormat().ApplyTo(editor);
    editor->setAutoIndent(true);
    editor->setBackspaceUnindents(true);
    editor->setTabIndents(true);
    // Everything but blanks and these delimiters belongs to a word; a backslash does.
    editor->SendScintilla(QsciScintillaBase::SCI_SETWORDCHARS, 0UL, kWordCharacters);
}

void ConfigureEditorView(QsciScintilla* editor)
{
    ConfigureBuffer(editor);
    const QFont font = TJavaLexer::EditorFont();
    editor->setFont(font);
    editor->setMarginsFont(font);

    editor->setMarginType(kNumberMargin, QsciScintilla::NumberMargin);
    ShowLineNumbers(editor, Options.LineNumbers);
    editor->setMarginType(kMarkMargin, QsciScintilla::SymbolMargin);
    editor->setMarginWidth(kMarkMargin, 18);
    // Clicks in either margin are reported through QScintilla's marginClicked instead of only
    // moving the caret.
    editor->setMarginSensitivity(kMarkMargin, true);
    editor->setMarginSensitivity(kNumberMargin, true);
    // Only gutter markers 1 and 3 go into the mark margin's mask, and the number margin's mask is
    // empty. The whole-line markers 2 and 4 stay out of both margins.
    int markMask = 0;
    for (const TLineMark& mark : kLineMarks)
        markMask |= 1 << mark.gutterMarker;
    editor->setMarginMarkerMask(kMarkMargin, markMask);
    editor->setMarginMarkerMask(kNumberMargin, 0);

    const TLineMark& breakPoint = kLineMarks[0];
    const TLineMark& currentLine = kLineMarks[1];
    // The gutter images as images of the screen's pixel ratio: Scintilla lays them out at
    // their logical size and draws all their pixels into it.
    const qreal ratio = TIconSet::ScreenPixelRatio();
    // Scintilla takes this scale in percent: a pixel ratio of 2.0 sends 200, and 1.25 sends 125.
    editor->SendScintilla(QsciScintillaBase::SCI_RGBAIMAGESETSCALE,
                          static_cast<unsigned long>(std::lround(ratio * 100)));
    editor->markerDefine(TIconSet::GutterImage("BreakPoint", ratio).toImage(), breakPoint.gutterMarker);
    editor->markerDefine(QsciScintilla::Background, breakPoint.lineMarker);
    editor->markerDefine(TIconSet::GutterImage("CurrentLine", ratio).toImage(), currentLine.gutterMarker);
    editor->markerDefine(QsciScintilla::Background, currentLine.lineMarker);

    // The marked line's text in white over its colour, as the window's selection shows it.
    for (const TLineMark& mark : kLineMarks) {
        // INDIC_TEXTFORE recolours the text under the indicator, here to white.
        editor->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, mark.textIndicator,
                              QsciScintillaBase::INDIC_TEXTFORE);
        editor->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, mark.textIndicator, QColor(Qt::white));
    }

    // The caret's line is tinted, translucently, so a marked line keeps its colour.
    editor->setCaretLineVisible(true);
    editor->SendScintilla(QsciScintillaBase::SCI_SETCARETLINEVISIBLEALWAYS, 1UL);
    editor->setEdgeMode(QsciScintilla::EdgeLine);
    editor->setEdgeColumn(80);
    editor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    editor->setUtf8(true);
}

void ShowLineNumbers(QsciScintilla* view, bool show)
{
    // The width is that of the text "00000" in the margin font, room for five digits.
    if (show)
        view->setMarginWidth(kNumberMargin, "00000");
    else
        view->setMarginWidth(kNumberMargin, 0);
}

void ApplyEditorSettings(QsciScintilla* view, TJavaLexer* lexer)
{
    // The lexer font and the TTextFormat statics are set first. The font is read just below, and
    // the tab settings by every TTextFormat made from now on.
    TJavaLexer::SetEditorFont(QString::fromStdString(Options.EditorFont), Options.EditorFontSize);
    TTextFormat::newFileUsesTabs = Options.UseTabs;
    TTextFormat::tabColumns = Options.TabWidth;
    const QFont font = TJavaLexer::EditorFont();
    view->setFont(font);
    view->setTabWidth(Options.TabWidth);
    ShowLineNumbers(view, Options.LineNumbers);
    // The scheme follows the application palette, and AttachLexer comes after it so the colours it
    // reapplies match the lexer's Dark().
    lexer->ApplyScheme(TJavaLexer::IsDark(QApplication::palette()));
    AttachLexer(view, lexer);
}

void AttachLexer(QsciScintilla* editor, TJavaLexer* lexer)
{
    editor->setLexer(lexer);
    editor->setMarginsFont(TJavaLexer::EditorFont());
    ApplyEditorColours(editor, lexer->Dark());
}

void ApplyEditorColours(QsciScintilla* editor, bool dark)
{
    const TEditorColours& c = dark ? kDarkColours : kLightColours;
    editor->setMarginsBackgroundColor(c.margin);
    editor->setMarginsForegroundColor(c.marginText);
    editor->setFoldMarginColors(c.margin, c.margin);
    editor->setSelectionBackgroundColor(c.selection);
    editor->setSelectionForegroundColor(c.selectionText);
    editor->setCaretForegroundColor(c.caret);
    editor->setCaretLineBackgroundColor(c.caretLine);
    editor->setEdgeColor(c.edge);
    editor->setMatchedBraceBackgroundColor(c.brace);
    editor->setMatchedBraceForegroundColor(c.braceText);
    editor->setUnmatchedBraceForegroundColor(c.unmatchedBrace);
    // Line backgrounds go to the lineMarker numbers, 2 for break points and 4 for the current
    // line, which ConfigureEditorView defined as Background markers.
    editor->setMarkerBackgroundColor(c.breakPoint, kLineMarks[0].lineMarker);
    editor->setMarkerBackgroundColor(c.currentLine, kLineMarks[1].lineMarker);
}

// Built once, on the first call, and kept for the program's lifetime, so callers may hold the
// returned reference.
const std::vector<TCodeTemplate>& CodeTemplates()
{
    // A tab stands for one level of indentation: the file's own (a tab or its blanks).
    static const std::vector<TCodeTemplate> templates = {
        {"arrayii", "array declaration (int initialized)", {"/**", " *", " */", "int |[] = {1, 2, 3};"}},
        {"switchd", "switch statement (with default)",
         {"switch ( | ) {", "case a:", "\tbreak;", "", "case b:", "\tbreak;", "", "default:", "", "}"}},
        {"class", "class declaration", {"public class | {", "", "}"}},
        {"classe", "class declaration (extends)", {"public class | extends Object {", "", "}"}},
        {"program", "complete program",
         {"import brelk.core.*;", "", "/**", " * Put a one line description of your class here.",
          " * <p>", " * This comment should contain a description of the class. What it ",
          " * is for, what it does and how to use it.", " *  ",
          " * You should rename the class and then save it in a file with ",
          " * exactly the same name as the class.", " *  ", " * @version 1.0 Date",
          " * @author Your Name Here", " */", "", "public class | {", "",
          "\tpublic static void main() {", "", "\t}", "", "}"}},
        {"for", "for statement", {"for ( |; ; ) {", "", "}"}},
        {"forc", "for (count)", {"for ( int i = 0; i < |; i++ ) {", "", "}"}},
        {"method", "method declaration",
         {"/**", " *", " *", " * @param", " * @return", " */", "void |() {", "", "}"}},
        {"if", "if statement", {"if ( | ) {", "", "}"}},
        {"ife", "if else", {"if ( | ) {", "", "}", "else {", "", "}"}},
        {"tryc", "try-catch block", {"try {", "\t|", "}", "catch ( ) {", "", "}"}},
        {"tryf", "try-catch-finally block",
         {"try {", "\t|", "}", "catch (  ) {", "", "}", "finally {", "", "}"}},
        {"while", "while statement", {"while ( | ) {", "", "}"}},
        {"whiled", "do-while statement", {"do {", "", "} while ( | );", ""}},
        {"switch", "switch statement",
         {"switch ( | ) {", "case a:", "\tbreak;", "", "case b:", "\tbreak;", "}"}},
        {"methodp", "method declaration (public)",
         {"/**", " *", " *", " * @param", " * @return", " */", "public void |() {", "", "}"}},
        {"debug", "debugging output", {"System.out.println(\"|\");"}},
        {"methodt", "method (with throws clause)",
         {"/**", " *", " *", " * @param", " * @return", " */", "public void |() throws Exception {", "", "}"}},
        {"field", "field declaration", {"/**", " *", " */", "int |;"}},
    };
    return templates;
}

const QStringList& ProgramTemplateLines()
{
    // Unlike the "program" code template, this one names the class MyClass, adds a field and
    // comments, and indents with four blanks.
    static const QStringList lines = {
        "import brelk.core.*;",
        "",
        "/**",
        " * Put a one line description of your class here.",
        " * <p>",
        " * This comment should contain a description of the class. What it ",
        " * is for, what it does and how to use it.",
        " *  ",
        " * You should rename the class and then save it in a file with ",
        " * exactly the same name as the class.",
        " *  ",
        " * @version 1.0 Date",
        " * @author Your Name Here",
        " */",
        "",
        "public class MyClass {",
        "",
        "    // Put variables here.",
        "    static int myVar;",
        "",
        "    public static void main() {",
        "        // Your code goes here.",
        "    }",
        "",
        "}",
    };
    return lines;
}
