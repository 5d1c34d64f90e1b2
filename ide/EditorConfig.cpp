#include "EditorConfig.h"

#include "TIconSet.h"
#include "TJavaLexer.h"

#include <Qsci/qsciscintilla.h>

const TLineMark* FindLineMark(const QString& name)
{
    for (const TLineMark& mark : kLineMarks)
        if (name == mark.name)
            return &mark;
    return nullptr;
}

void ConfigureBuffer(QsciScintilla* editor)
{
    editor->setUtf8(true);
    editor->setIndentationsUseTabs(true);
    editor->setTabWidth(2);   // tab stops every two columns
    editor->setIndentationWidth(2);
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
    editor->setMarginWidth(kNumberMargin, "00000");
    editor->setMarginsBackgroundColor(Qt::white);
    editor->setMarginsForegroundColor(QColor(110, 110, 110));
    editor->setMarginType(kMarkMargin, QsciScintilla::SymbolMargin);
    editor->setMarginWidth(kMarkMargin, 18);
    editor->setMarginSensitivity(kMarkMargin, true);
    editor->setMarginSensitivity(kNumberMargin, true);
    int markMask = 0;
    for (const TLineMark& mark : kLineMarks)
        markMask |= 1 << mark.gutterMarker;
    editor->setMarginMarkerMask(kMarkMargin, markMask);
    editor->setMarginMarkerMask(kNumberMargin, 0);

    const TLineMark& breakPoint = kLineMarks[0];
    const TLineMark& currentLine = kLineMarks[1];
    editor->markerDefine(TIconSet::GutterImage("BreakPoint"), breakPoint.gutterMarker);
    editor->markerDefine(QsciScintilla::Background, breakPoint.lineMarker);
    editor->setMarkerBackgroundColor(QColor(220, 40, 40), breakPoint.lineMarker);
    editor->markerDefine(TIconSet::GutterImage("CurrentLine"), currentLine.gutterMarker);
    editor->markerDefine(QsciScintilla::Background, currentLine.lineMarker);
    editor->setMarkerBackgroundColor(QColor(0, 160, 0), currentLine.lineMarker);

    // The marked line's text in white over its colour, as the window's selection shows it.
    for (const TLineMark& mark : kLineMarks) {
        editor->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, mark.textIndicator,
                              QsciScintillaBase::INDIC_TEXTFORE);
        editor->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, mark.textIndicator, QColor(Qt::white));
    }

    editor->setSelectionBackgroundColor(QColor(0, 0, 128));
    editor->setSelectionForegroundColor(Qt::white);
    editor->setCaretLineVisible(false);
    editor->setEdgeMode(QsciScintilla::EdgeLine);
    editor->setEdgeColumn(80);
    editor->setEdgeColor(QColor(225, 225, 225));
    editor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    editor->setUtf8(true);
}

void AttachLexer(QsciScintilla* editor, QsciLexer* lexer)
{
    editor->setLexer(lexer);
    editor->setMarginsFont(TJavaLexer::EditorFont());
    editor->setMarginsBackgroundColor(Qt::white);
    editor->setMarginsForegroundColor(QColor(110, 110, 110));
}

const std::vector<TCodeTemplate>& CodeTemplates()
{
    static const std::vector<TCodeTemplate> templates = {
        {"arrayii", "array declaration (int initialized)", {"/**", " *", " */", "int |[] = {1, 2, 3};"}},
        {"switchd", "switch statement (with default)",
         {"switch ( | ) {", "case a:", "  break;", "", "case b:", "  break;", "", "default:", "", "}"}},
        {"class", "class declaration", {"public class | {", "", "};"}},
        {"classe", "class declaration (extends)", {"public class | extends Object {", "", "};"}},
        {"program", "complete program",
         {"import brelk.core.*;", "", "/**", " * Put a one line description of your class here.\"",
          " * <p>", " * This comment should contain a description of the class. What it ",
          " * is for, what it does, how it use it.", " *  ",
          " * You should rename the class and then save it in a file with ",
          " * exactly the same name as the class.", " *  ", " * @version 1.0 Date",
          " * @author Your Name Here", " */", "", "public class | {", "",
          "  public static void main() {", "", "  }", "", "};"}},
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
        "  // Put variables here.",
        "  static int myVar;",
        "",
        "  public static void main() {",
        "    // Your code goes here.",
        "  }",
        "",
        "}",
    };
    return lines;
}
