// TJavaLexer: the Java highlighting scheme of the editor ("Java"): its keyword list, and
// fonts and colours per kind of text. One lexer is shared by the editor view; the
// documents it styles keep their styles when the view shows another file.
#pragma once

#include <Qsci/qscilexerjava.h>

class TJavaLexer : public QsciLexerJava {
    Q_OBJECT
public:
    explicit TJavaLexer(QObject* parent = nullptr);

    const char* keywords(int set) const override;
    const char* wordCharacters() const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    QColor defaultPaper(int style) const override;

    // The editor's font: Courier New, 13 pixels (the machine's fixed-pitch face where it
    // lacks Courier New).
    static QFont EditorFont();
};
