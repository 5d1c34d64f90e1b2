// Completion from the class files, the file names in title and tabs, the tab close
// buttons, the colour schemes and images painted for the pixel ratio.
#include "CompletionList.h"
#include "EditorConfig.h"
#include "IdeFixture.h"
#include "TClassIndex.h"
#include "TIconSet.h"
#include "TJavaLexer.h"

#include <QKeyEvent>
#include <QPalette>

namespace {

// The key helpers send press events straight to the current view, so the window need not have
// focus; no release events follow.
class EditorBasics : public IdeFixture {
protected:
    void PressCtrlSpace()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier, " ");
        QApplication::sendEvent(View(), &press);
    }
    void TypeKey(char key)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key(key), Qt::NoModifier, QString(QChar(key)));
        QApplication::sendEvent(View(), &press);
    }
    void PressReturn()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(View(), &press);
    }
};

// Contrast of two colours as the web's accessibility guidelines compute it.
double Contrast(const QColor& a, const QColor& b)
{
    // Each channel is linearised from sRGB and weighted into a relative luminance; the ratio of
    // the lighter plus 0.05 to the darker plus 0.05 runs from 1 to 21, white on black giving 1.05
    // / 0.05 = 21.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace

// Every case completes the text before the caret against the library's class files. prefixLength
// counts the characters of the word being completed, so "Ua" gives 2 and "speed9" gives 6; classes
// are listed as name, two blanks and package, members as name, parameters and type.
TEST(Completion, WhatTheClassLibraryOffers)
{
    TClassIndex index;
    // The index reads the class files under the library folder when Refresh runs.
    index.SetFolders({IDE_LIB_DIR});
    index.Refresh();
    struct Case {
        const char* name;
        QString before;   // the text before the caret
        int prefixLength;
        QStringList contains;
        QStringList lacks;
    };
    const Case cases[] = {
        {"classes by prefix", "int x; Ua", 2, {"Uart  brelk.core"}, {"Timer  brelk.core"}},
        {"every class", "", 0, {"Object  java.lang", "Uart  brelk.core", "String  java.lang"}, {}},
        {"a class's static members", "Uart.speed9", 6, {"speed9600 : int"}, {"sendByte(int) : void"}},
        {"a variable's members, inherited ones too",
         "Uart link = new Uart(0, 1, 96);\n link.se", 2,
         {"sendByte(int) : void", "sendString(String) : void", "sendDone() : boolean"},
         {"speed9600 : int", "equals(Object) : boolean"}},
        {"inherited", "Timer t;\n t.", 0, {"mark() : void", "elapsed() : int", "toString() : String"}, {}},
        {"a chain through a field", "System.out.pr", 2, {"println(String) : void", "print(char) : void"}, {}},
        {"an unknown name offers nothing", "nothing.", 0, {}, {"toString() : String"}},
        {"no constructors or initializers", "Uart u; u.", 0, {}, {"<init>", "Uart(int, int, int) : void"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCompletion completion = CompleteAt(index, c.before);
        EXPECT_EQ(completion.prefixLength, c.prefixLength);
        for (const QString& entry : c.contains)
            EXPECT_TRUE(completion.entries.contains(entry)) << entry.toStdString();
        for (const QString& entry : c.lacks)
            EXPECT_FALSE(completion.entries.contains(entry)) << entry.toStdString();
        // No entry may contain '<', which shuts out constructors and initializers in every case.
        for (const QString& entry : completion.entries)
            EXPECT_FALSE(entry.contains("<")) << entry.toStdString();
        QStringList sorted = completion.entries;
        sorted.sort();
        EXPECT_EQ(completion.entries, sorted);   // the list finds typed text by its order
    }
}

TEST(Completion, DescriptorsAndInsertedText)
{
    const std::tuple<std::string, QString, QString> descriptors[] = {
        {"()V", "()", "void"},
        {"(I[BLjava/lang/String;)Z", "(int, byte[], String)", "boolean"},
        {"([[Lbrelk/core/Uart;C)Ljava/lang/Object;", "(Uart[][], char)", "Object"},
    };
    for (const auto& [descriptor, parameters, result] : descriptors) {
        QString readParameters, readResult;
        TClassIndex::ReadMethodDescriptor(descriptor, &readParameters, &readResult);
        EXPECT_EQ(readParameters, parameters);
        EXPECT_EQ(readResult, result);
    }
    // An empty descriptor, an unclosed parameter list, an L without a class name and ';', and an
    // unknown letter each throw EError.
    for (const char* broken : {"", "(", "(L)V", "(Q)V"}) {
        QString p, r;
        EXPECT_THROW(TClassIndex::ReadMethodDescriptor(broken, &p, &r), EError) << broken;
    }
    // The inserted text is a method's name with its opening parenthesis, a field's name, or a
    // class's simple name without its package.
    EXPECT_EQ(CompletionInsertText("sendByte(int) : void"), "sendByte(");
    EXPECT_EQ(CompletionInsertText("out : PrintStream"), "out");
    EXPECT_EQ(CompletionInsertText("Uart  brelk.core"), "Uart");
}

TEST(Completion, ChangedAndDamagedClassFiles)
{
    QTemporaryDir folder;
    QDir().mkpath(folder.path() + "/brelk/core");
    QFile::copy(QString(IDE_LIB_DIR) + "/brelk/core/Timer.class", folder.path() + "/brelk/core/Timer.class");
    QFile damaged(folder.path() + "/Broken.class");
    damaged.open(QIODevice::WriteOnly);
    // Five bytes, far too short for a class file, so Refresh leaves this file out of the index.
    damaged.write("\xCA\xFE\xBA\xBE\x00");
    damaged.close();
    TClassIndex index;
    index.SetFolders({folder.path()});
    index.Refresh();
    ASSERT_EQ(index.Classes().size(), 1u);   // the damaged file is left out
    EXPECT_EQ(index.Classes()[0]->name, "brelk/core/Timer");

    // Refresh reads the folder again: the removed Timer drops out and the new Uart comes in.
    QFile::remove(folder.path() + "/brelk/core/Timer.class");
    QFile::copy(QString(IDE_LIB_DIR) + "/brelk/core/Uart.class", folder.path() + "/brelk/core/Uart.class");
    index.Refresh();
    ASSERT_EQ(index.Classes().size(), 1u);
    EXPECT_EQ(index.Classes()[0]->simpleName, "Uart");
}

TEST_F(EditorBasics, CtrlSpaceAndADotOfferTheLibraryAndTheChoiceIsInserted)
{
    Options.ClassPath = IDE_LIB_DIR;
    editor->ShowFile(WriteFile("M.java", "class M {\n  void f() {\n    Uart link;\n    \n  }\n}\n"));
    View()->setCursorPosition(3, 4);
    Type("link.sendB");
    PressCtrlSpace();
    ASSERT_TRUE(View()->isListActive());
    // Return replaces the typed prefix "sendB" with "sendByte(", the method's insert text.
    PressReturn();
    EXPECT_EQ(View()->text(3), "    link.sendByte(\n");

    // Each later insert goes at column 0, so the line grows from its start and "Uart" ends up
    // before "    System.".
    View()->setCursorPosition(3, 0);
    Type("    System");
    TypeKey('.');   // a dot opens the list by itself
    EXPECT_TRUE(View()->isListActive());
    // cancelList closes the list without inserting anything.
    View()->cancelList();
    View()->setCursorPosition(3, 0);
    Type("Ua");
    PressCtrlSpace();
    ASSERT_TRUE(View()->isListActive());
    PressReturn();
    EXPECT_EQ(View()->text(3), "Uart    System.    link.sendByte(\n");

    // A dot after a name that is no class or variable opens nothing.
    Type(" x");
    TypeKey('.');
    EXPECT_FALSE(View()->isListActive());
}

TEST_F(EditorBasics, FileNamesInTitleAndTabs)
{
    // [*] is Qt's placeholder for the modified mark: the title shows '*' there only while the
    // window is modified.
    EXPECT_EQ(editor->windowTitle(), "Untitled.java[*] \u2014 Corvane Brelk IDE");
    const QString path = WriteFile("A.java", "a\n");
    editor->ShowFile(path);
    editor->ActionListUpdate();
    EXPECT_EQ(editor->windowTitle(), "A.java[*] \u2014 Corvane Brelk IDE");
    EXPECT_FALSE(editor->isWindowModified());
    // The tab's tool tip holds the full path; its caption gains '*' while the file is modified.
    EXPECT_EQ(editor->EditorTab()->tabToolTip(0), path);
    Type("x");
    editor->ActionListUpdate();
    EXPECT_TRUE(editor->isWindowModified());
    EXPECT_EQ(TabCaptions(), QStringList{"A.java*"});
    Trigger("SaveFile");
    EXPECT_EQ(TabCaptions(), QStringList{"A.java"});
    Trigger("CloseFile");
    EXPECT_EQ(editor->windowTitle(), "Corvane Brelk IDE");
}

TEST_F(EditorBasics, TabCloseButtons)
{
    for (const char* name : {"A.java", "B.java", "C.java"})
        editor->ShowFile(WriteFile(name, "x\n"));
    // Each tab carries a close button on its right side.
    ASSERT_NE(editor->EditorTab()->tabButton(0, QTabBar::RightSide), nullptr);
    editor->EditorTab()->setCurrentIndex(2);
    emit editor->EditorTab()->tabCloseRequested(0);   // a background tab: C stays shown
    EXPECT_EQ(TabCaptions(), (QStringList{"B.java", "C.java"}));
    EXPECT_EQ(Current()->ShortName(), "C.java");
    // A modified file asks first; Cancel keeps it.
    Type("y");
    // answers feeds the fixture's question box and questions records what it asked; No closes the
    // file without saving it.
    answers = {QMessageBox::Cancel};
    emit editor->EditorTab()->tabCloseRequested(1);
    EXPECT_EQ(questions, QStringList{"Save changes to 'C.java' before closing?"});
    EXPECT_EQ(editor->EditorTab()->count(), 2);
    answers = {QMessageBox::No};
    emit editor->EditorTab()->tabCloseRequested(1);
    EXPECT_EQ(TabCaptions(), QStringList{"B.java"});
}

TEST_F(EditorBasics, TheEditorFollowsALightOrDarkPalette)
{
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Base, QColor(35, 35, 38));
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    QPalette light = original;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    // For each palette the lexer must report dark exactly when the palette is dark, with a paper
    // of matching lightness.
    for (const auto& [palette, isDark] : {std::pair{dark, true}, std::pair{light, false}}) {
        SCOPED_TRACE(isDark ? "dark" : "light");
        QApplication::setPalette(palette);
        QApplication::processEvents();
        auto* lexer = static_cast<TJavaLexer*>(View()->lexer());
        ASSERT_NE(lexer, nullptr);
        EXPECT_EQ(lexer->Dark(), isDark);
        EXPECT_EQ(lexer->paper(TJavaLexer::Default).lightness() < 128, isDark);
        // Scintilla style 33 is the line number margin, and its packed colour keeps red in the low
        // byte.
        EXPECT_EQ(View()->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, 33L) & 0xFF,
                  isDark ? kDarkColours.margin.red() : 255);   // the gutter
        // Every described style among 0 to 127 must reach a contrast of at least 3 between text
        // and paper.
        for (int style = 0; style < 128; ++style) {
            if (lexer->description(style).isEmpty())
                continue;
            EXPECT_GE(Contrast(lexer->color(style), lexer->paper(style)), 3.0)
                << lexer->description(style).toStdString();
        }
        // The classic scheme stands for a light palette.
        if (!isDark) {
            EXPECT_EQ(lexer->color(TJavaLexer::Number), QColor(0, 0, 128));
            EXPECT_EQ(lexer->paper(TJavaLexer::Default), QColor(Qt::white));
        }
    }
    QApplication::setPalette(original);
}

TEST(PaintedImages, DrawnForThePixelRatio)
{
    // Sizes grow with the ratio and are rounded up: a 14 pixel gutter image at 1.5 is qCeil(21.0)
    // = 21 pixels wide, and the 64 pixel icon 96.
    for (qreal ratio : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(ratio);
        for (const char* name : {"BreakPoint", "CurrentLine"}) {
            const QPixmap gutter = TIconSet::GutterImage(name, ratio);
            EXPECT_EQ(gutter.devicePixelRatio(), ratio);
            EXPECT_EQ(gutter.width(), qCeil(14 * ratio));
            EXPECT_EQ(gutter.deviceIndependentSize(), QSizeF(gutter.width() / ratio, gutter.height() / ratio));
        }
        const QPixmap app = TIconSet::AppPixmap(64, ratio);
        EXPECT_EQ(app.width(), qCeil(64 * ratio));
    }
    // The icons hold a doubled-density image: Qt does not scale a small one up.
    for (const QIcon& icon : {TIconSet::TabImage(19), TIconSet::TabImage(20)}) {
        // At ratio 2.0 a 16 by 16 request must give 32 by 32 pixels.
        const QPixmap sharp = icon.pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(sharp.size(), QSize(32, 32));
    }
}
