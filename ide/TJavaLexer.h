// TJavaLexer: the Java highlighting scheme of the editor ("Java"): its keyword list, and
// fonts and colours per kind of text, in a light scheme (the classic one) and a dark one
// for a dark desktop palette. One lexer is shared by the editor view; the
// documents it styles keep their styles when the view shows another file.
#pragma once

#include <Qsci/qscilexerjava.h>

#include <QPalette>

class TJavaLexer : public QsciLexerJava {
    Q_OBJECT
public:
    explicit TJavaLexer(QObject* parent = nullptr);

    const char* keywords(int set) const override;
    const char* wordCharacters() const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    QColor defaultPaper(int style) const override;

    // A palette whose text background is dark asks for the dark scheme.
    static bool IsDark(const QPalette& palette);
    // Sets every style's colours from the light or the dark scheme.
    void ApplyScheme(bool dark);
    bool Dark() const { return dark; }

    // The editor's font: the one the editor settings chose, or Courier New, 13 pixels
    // (the machine's fixed-pitch face where it lacks Courier New).
    static QFont EditorFont();
    // The settings' face ("" for the built-in one) and size in points; ApplyScheme then
    // gives every style the font.
    static void SetEditorFont(const QString& family, int pointSize);

private:
    static QColor DarkColor(int style);
    bool dark = false;
};
