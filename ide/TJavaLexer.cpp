/*
 * Defines the editor's Java lexer for QScintilla: the default colour, paper and font overrides
 * pick a light or dark scheme by the dark flag, and ApplyScheme copies those defaults into each
 * style the lexer describes. The editor font lives in file-level state shared by every instance,
 * so SetEditorFont followed by ApplyScheme restyles the text with the new face.
 */
#include "TJavaLexer.h"

#include "EditorConfig.h"

#include <QColor>
#include <QFont>
#include <QPalette>

namespace {

const QColor kNavy(0, 0, 128);
const QColor kGrey(128, 128, 128);
const QColor kMaroon(128, 0, 0);
const QColor kOlive(128, 128, 0);

// The dark scheme keeps the light one's kinds of colour, lightened to read on dark paper.
const QColor kDarkPaper(30, 31, 34);
const QColor kDarkText(220, 222, 226);
const QColor kDarkNumber(130, 175, 255);
const QColor kDarkComment(140, 146, 156);
const QColor kDarkDoc(190, 190, 110);
const QColor kDarkString(230, 150, 120);

} // namespace

bool TJavaLexer::IsDark(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so a text background darker than mid-grey counts as dark.
    return palette.color(QPalette::Base).lightness() < 128;
}

void TJavaLexer::ApplyScheme(bool darkScheme)
{
    // Set first, because every default* call below reads it.
    dark = darkScheme;
    setDefaultPaper(defaultPaper(Default));
    setDefaultColor(defaultColor(Default));
    setDefaultFont(defaultFont(Default));
    for (int style = 0; style < 128; ++style) {
        // Style numbers the lexer leaves undescribed are skipped, so only the styles the Java
        // lexer uses are touched.
        if (description(style).isEmpty())
            continue;
        setColor(defaultColor(style), style);
        setPaper(defaultPaper(style), style);
        setFont(defaultFont(style), style);
    }
}

TJavaLexer::TJavaLexer(QObject* parent) : QsciLexerJava(parent)
{
    setFoldComments(true);
    setFoldCompact(false);
}

namespace {

QString chosenFamily;
int chosenPointSize = 0;   // 0: the built-in size

} // namespace

void TJavaLexer::SetEditorFont(const QString& family, int pointSize)
{
    // Only stored: styles keep their old font until ApplyScheme, or another defaultFont call,
    // reads these values.
    chosenFamily = family;
    chosenPointSize = pointSize;
}

QFont TJavaLexer::EditorFont()
{
    QFont font(chosenFamily.isEmpty() ? QString("Courier New") : chosenFamily);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // 13 pixels at the usual 96 dots per inch; Scintilla sizes its fonts in points.
    font.setPointSizeF(chosenPointSize > 0 ? chosenPointSize : 9.75);
    return font;
}

const char* TJavaLexer::keywords(int set) const
{
    // Only set 1 has words; every other set returns nullptr.
    if (set == 1)
        return "abstract boolean break byte case catch char class const continue default do "
               "double else extends false final finally float for goto if implements import "
               "instanceof int interface long native new null package private protected "
               "public return short static super switch synchronized this throw throws "
               "transient true try void volatile while";
    return nullptr;
}

const char* TJavaLexer::wordCharacters() const
{
    return kWordCharacters;
}

QColor TJavaLexer::defaultColor(int style) const
{
    if (dark)
        return DarkColor(style);
    switch (style) {
    case Number: return kNavy;
    case Comment:
    case CommentLine: return kGrey;
    case CommentDoc:
    case CommentLineDoc:
    case CommentDocKeyword:
    case CommentDocKeywordError: return kOlive;
    case DoubleQuotedString:
    case SingleQuotedString:
    case UnclosedString: return kMaroon;
    default: return Qt::black;
    }
}

QFont TJavaLexer::defaultFont(int style) const
{
    QFont font = EditorFont();
    switch (style) {
    case Comment:
    case CommentLine:
    case CommentDoc:
    case CommentLineDoc:
    case CommentDocKeyword:
    case CommentDocKeywordError: font.setItalic(true); break;
    case Keyword: font.setBold(true); break;
    default: break;
    }
    return font;
}

QColor TJavaLexer::DarkColor(int style)
{
    switch (style) {
    case Number: return kDarkNumber;
    case Comment:
    case CommentLine: return kDarkComment;
    case CommentDoc:
    case CommentLineDoc:
    case CommentDocKeyword:
    case CommentDocKeywordError: return kDarkDoc;
    case DoubleQuotedString:
    case SingleQuotedString:
    case UnclosedString: return kDarkString;
    default: return kDarkText;
    }
}

QColor TJavaLexer::defaultPaper(int style) const
{
    // An unclosed string gets a tinted background in both schemes, so a missing closing quote
    // stands out.
    if (dark)
        return style == UnclosedString ? QColor(80, 36, 36) : kDarkPaper;
    if (style == UnclosedString)
        return QColor(255, 230, 230);
    return Qt::white;
}
