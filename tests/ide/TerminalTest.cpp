// The terminal window: the module's text with its control codes, the line and width
// rules, the input line feeding a connection's queue, Save As and Copy.
#include "IdeFixture.h"
#include "TDebugPort.h"
#include "TMessageForm.h"
#include "TSXComm.h"

#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <QToolBar>

#include <ostream>
#include <string>

// Failures show texts, not bytes.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Each test gets the terminal made with the fixture's forms. Its beep is replaced by a counter, so
// a bell can be counted without a sound.
class TerminalTest : public IdeFixture {
protected:
    void SetUp() override
    {
        IdeFixture::SetUp();
        form = forms.MessageForm;
        form->beep = [this] { ++beeps; };
    }

    // What the module sent, as bytes.
    void Receive(const std::string& bytes) { form->AppendText(bytes); }
    // Fills the text as the user might have, caret at the end.
    void Fill(const QString& text)
    {
        form->Message->setText(text);
        // Caret at the end of the text, as the user would leave it after typing.
        form->Message->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    }
    std::pair<int, int> Caret() const
    {
        int line = 0, index = 0;
        form->Message->getCursorPosition(&line, &index);
        return {line, index};
    }
    int LineCount() const { return form->Message->lines(); }
    // A key pressed in the input line, as the keyboard delivers it.
    void Press(int key, const QString& text)
    {
        // The event goes straight to the input line, without passing through the window's focus
        // handling.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(form->SendText, &press);
    }
    void TypeLine(const QString& text)
    {
        // Every character is sent with the same key code and its own text, so what is queued must
        // follow the text, not the key.
        for (const QChar c : text)
            Press(Qt::Key_A, QString(c));
    }

    TMessageForm* form = nullptr;
    int beeps = 0;
};

TEST_F(TerminalTest, ControlCodesMoveTheCaretAndEditTheText)
{
    struct Case {
        const char* name;
        std::string bytes;
        QString text;
        std::pair<int, int> caret;
    };
    // Codes used: \x01 home, the start of the first line; \x03/\x04 left/right; \x05/\x06 up/down;
    // \x08 backspace; \x10 clear; \r new line; \x07 bell. A line feed moves to the start of the
    // next line if there is one. For "ab\ncd\x01\nX", home goes to (0,0), \n to (1,0), and X
    // overwrites c, giving "ab\nXd" with the caret at (1,1).
    const Case cases[] = {
        {"line feed", "Hello\n", "Hello\n", {1, 0}},
        {"line feed inside the text", "ab\ncd\x01\nX", "ab\nXd", {1, 1}},
        {"clear", "abc\ndef\x10", "", {0, 0}},
        {"home overwrites the first character", "ab\ncd\x01X", "Xb\ncd", {0, 1}},
        {"backspace", "ab\x08", "a", {0, 1}},
        {"backspace at a line start joins", "ab\n\x08" "c", "abc", {0, 3}},
        {"left then overwrite", "abc\x03\x03X", "aXc", {0, 2}},
        {"overwriting stops at the line end", "abc\ndef\x01WXYZ", "WXYZ\ndef", {0, 4}},
        {"overwriting within the line", "abcdef\x01\x04XY", "aXYdef", {0, 3}},
        {"right then overwrite", "abc\x03\x03\x03\x04X", "aXc", {0, 2}},
        {"up keeps the column", "abcd\nef\x05X", "abXd\nef", {0, 3}},
        {"up to a shorter line ends there", "ab\ncdef\x05X", "abX\ncdef", {0, 3}},
        {"down keeps the column", "ab\ncd\x01\x04\x06X", "ab\ncX", {1, 2}},
        {"down on the last line stays", "ab\x06X", "abX", {0, 3}},
        {"up on the first line stays", "ab\x05X", "abX", {0, 3}},
        {"enter breaks the line", "ab\rcd", "ab\ncd", {1, 2}},
        {"enter inside a line inserts", "abc\x03\x03\rX", "a\nXc", {1, 1}},
        {"tab is written", "a\tb", "a\tb", {0, 3}},
        {"other control codes are written", "a\x02\x0b", "a\x02\x0b", {0, 3}},
        {"bell writes nothing", "a\x07" "b", "ab", {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->ClearTerminal();
        Receive(c.bytes);
        EXPECT_EQ(form->Text(), c.text);
        EXPECT_EQ(Caret(), c.caret);
    }
    // Only the bell row beeps, and it beeps once.
    EXPECT_EQ(beeps, 1);
}

TEST_F(TerminalTest, BytesAbove127AreLatin1Characters)
{
    Receive("caf\xe9 \xb0" "C\xff");
    EXPECT_EQ(form->Text(), QString::fromUtf8("café °Cÿ"));
    // Home and three rights land after "caf". E then replaces é, which is one character though
    // UTF-8 gives it two bytes.
    Receive("\x01\x04\x04\x04" "E");   // overwrites one character, not one byte
    EXPECT_EQ(form->Text(), QString::fromUtf8("cafE °Cÿ"));
}

TEST_F(TerminalTest, TextArrivesInOverwriteModeAndLeavesTheModeAsItWas)
{
    // Arriving text overwrites in both modes ("XY" over "bc"), and the user's mode is back
    // afterwards.
    for (const bool userMode : {false, true}) {
        SCOPED_TRACE(userMode);
        form->Message->setOverwriteMode(userMode);
        Fill("abcdef");
        form->Message->setCursorPosition(0, 1);
        Receive("XY");
        EXPECT_EQ(form->Text(), "aXYdef");
        EXPECT_EQ(form->Message->overwriteMode(), userMode);
    }
}

TEST_F(TerminalTest, ArrivingTextNeverReplacesTheUsersSelection)
{
    Fill("keep this");
    // The caret is at (0,9). "!" goes in there and the backspace removes it, so the selected
    // "this" survives.
    form->Message->setSelection(0, 5, 0, 9);   // caret at the end of "this"
    Receive("!\x08?");
    EXPECT_EQ(form->Text(), "keep this?");
}

TEST_F(TerminalTest, AtMost300LinesRemainWhenTextArrives)
{
    // The caret starts on the first line; once lines go, it goes to the end.
    struct Case {
        int lines;
        QString secondLine;
        QString lastLine;
        int linesAfter;
    };
    // Caret at (0,0). At 300 lines or fewer, nothing goes and "x" overwrites the "L" of L0. At 301
    // lines, L0 goes, the caret moves to the end, and "x" follows L300. At 305, five lines go, so
    // the second line is L6.
    const Case cases[] = {
        {299, "L1", "L298", 299},
        {300, "L1", "L299", 300},
        {301, "L2", "L300x", 300},
        {305, "L6", "L304x", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        QStringList lines;
        for (int i = 0; i < c.lines; ++i)
            lines << QString("L%1").arg(i);
        Fill(lines.join('\n'));
        form->Message->setCursorPosition(0, 0);
        Receive("x");
        EXPECT_EQ(LineCount(), c.linesAfter);
        EXPECT_EQ(form->Message->text(1), c.secondLine + "\n");
        EXPECT_EQ(form->Message->text(LineCount() - 1), c.lastLine);
    }
}

TEST_F(TerminalTest, ALineBeyond200CharactersIsLeftBeforeNewText)
{
    struct Case {
        int caretLineLength;
        QString after;   // what the next text leaves
    };
    // The limit is on the caret's line before the new text: 200 characters still take "z" on that
    // line, while 201 get a line break first.
    const Case cases[] = {
        {200, QString(200, 'a') + "z"},
        {201, QString(201, 'a') + "\nz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caretLineLength);
        form->ClearTerminal();
        Receive(std::string(static_cast<std::size_t>(c.caretLineLength), 'a'));
        Receive("z");
        EXPECT_EQ(form->Text(), c.after);
    }
}

TEST_F(TerminalTest, OneLongTextRunsOnInOneLineAndTheNextStartsBelow)
{
    // One arrival of 450 characters is not split. The width rule only acts when the next text
    // arrives.
    Receive(std::string(450, 'q'));
    EXPECT_EQ(LineCount(), 1);
    Receive("r");
    EXPECT_EQ(form->Text(), QString(450, 'q') + "\nr");
}

TEST_F(TerminalTest, ALongLineAboveTheCaretDoesNotCount)
{
    // Only the caret's line counts. The 250-character line above it does not.
    Fill(QString(250, 'w') + "\nshort");
    Receive("!");
    EXPECT_EQ(form->Text(), QString(250, 'w') + "\nshort!");
}

TEST_F(TerminalTest, TheViewFollowsTheCaretOnceTheTextIsWritten)
{
    Trigger("ShowMessage");
    for (int i = 0; i < 100; ++i)
        Receive("line " + std::to_string(i) + "\n");
    QApplication::processEvents();
    using Sci = QsciScintillaBase;
    const long first = form->Message->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const long shown = form->Message->SendScintilla(Sci::SCI_LINESONSCREEN);
    const long caretRow = form->Message->SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, 100UL);
    EXPECT_GT(first, 0);
    EXPECT_GE(caretRow, first);
    EXPECT_LT(caretRow, first + shown);
}

TEST_F(TerminalTest, TextShowsTheHiddenWindowOnlyWhileEnabled)
{
    // The window starts hidden. Text is dropped while Enabled is off, and text shows the window
    // while it is on.
    ASSERT_TRUE(form->isHidden());
    form->MessageEnabled->setChecked(false);
    Receive("dropped");
    EXPECT_TRUE(form->isHidden());
    EXPECT_EQ(form->Text(), "");
    form->MessageEnabled->setChecked(true);
    Receive("shown");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Text(), "shown");
}

TEST_F(TerminalTest, TextFromAnotherThreadArrivesInOrder)
{
    QThread* worker = QThread::create([this] {
        for (const char* part : {"one ", "two ", "three"})
            form->AppendText(part);
    });
    worker->start();
    worker->wait();
    delete worker;
    // AppendText from the worker only queues. The text is written on the window's thread when
    // events run, in the order it was sent.
    EXPECT_EQ(form->Text(), "");   // not written on the worker
    QApplication::processEvents();
    EXPECT_EQ(form->Text(), "one two three");
}

TEST_F(TerminalTest, TextTakesTheWindowsColoursAndFollowsThem)
{
    auto backAndFore = [this] {
        // Scintilla colours are 0xBBGGRR.
        auto colour = [this](int message) {
            // Style 0 is the default that all the terminal text uses here. The three bytes are
            // unpacked into red, green and blue.
            const long value = form->Message->SendScintilla(message, 0UL);   // style 0: all text
            return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
        };
        return std::pair(colour(QsciScintillaBase::SCI_STYLEGETBACK),
                         colour(QsciScintillaBase::SCI_STYLEGETFORE));
    };
    // The colours start as the palette's Base and Text, and a new palette is followed at once.
    EXPECT_EQ(backAndFore(), std::pair(form->palette().color(QPalette::Base),
                                       form->palette().color(QPalette::Text)));
    QPalette dark = form->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(220, 220, 210));
    form->setPalette(dark);
    EXPECT_EQ(backAndFore(), std::pair(QColor(30, 30, 30), QColor(220, 220, 210)));
}

TEST_F(TerminalTest, ClearEmptiesTextAndInputLine)
{
    Receive("text");
    form->SendText->setText("typed");
    // Clear empties the input line as well as the text.
    form->ClearAction->trigger();
    EXPECT_EQ(form->Text(), "");
    EXPECT_EQ(form->SendText->text(), "");
}

TEST_F(TerminalTest, ToolBarCarriesItsButtonsAndTheEnabledBox)
{
    struct Case {
        QAction* action;
        const char* caption;
        const char* hint;
    };
    const Case cases[] = {
        {form->ClearAction, "Clear", "Clear the message window"},
        {form->CopyAction, "Copy", "Copy the currently selected message"},
        {form->CloseAction, "Close", "Close the message window"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.action->text(), c.caption);
        EXPECT_EQ(c.action->toolTip(), c.hint);
        EXPECT_TRUE(form->ToolBar->actions().contains(c.action)) << c.caption;
    }
    EXPECT_EQ(form->windowTitle(), "Corvane Terminal");
    EXPECT_EQ(form->MessageEnabled->text(), "Enabled");
    EXPECT_TRUE(form->MessageEnabled->isChecked());
}

TEST_F(TerminalTest, MessagesShowsAndCloseHides)
{
    // Close only hides the window. Its text is still there when it is shown again.
    Trigger("ShowMessage");
    EXPECT_TRUE(form->isVisible());
    Receive("kept");
    form->CloseAction->trigger();
    EXPECT_TRUE(form->isHidden());
    Trigger("ShowMessage");
    EXPECT_EQ(form->Text(), "kept");
}

TEST_F(TerminalTest, MainWindowForwardsTextToTheTerminal)
{
    editor->Controller().AppendText("from the module\n");
    EXPECT_EQ(form->Text(), "from the module\n");
}

TEST_F(TerminalTest, CopyTakesTheSelection)
{
    Receive("first line\nsecond");
    // Characters 6 to 10 of the first line are "line".
    form->Message->setSelection(0, 6, 0, 10);
    form->CopyAction->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "line");
}

// --- the input line ---

class TerminalInputTest : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        // The stub queues on a real connection and also records each character, so both the order
        // and the connection's count can be checked.
        form->queueChar = [this](char c) {
            connection.QueueTerminalChar(c);
            queued.push_back(c);
        };
    }
    TDebugPort port;   // never opened: queueing needs no line
    TSXComm connection{port};
    std::string queued;
};

TEST_F(TerminalInputTest, TypedCharactersAreEchoedAndQueuedAsTheKeysProducedThem)
{
    // Backspace and Return are queued as their "\b" and "\r" texts, while the input line edits
    // normally. The echo drops b, so the text becomes "ac\n", and Enter empties the input line. A
    // key with no text queues nothing.
    TypeLine("ab");
    Press(Qt::Key_Backspace, "\b");
    EXPECT_EQ(form->SendText->text(), "a");   // the key reached the input line too
    TypeLine("c");
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(queued, std::string("ab\bc\r"));
    EXPECT_EQ(connection.TerminalQueueCount(), 5);
    EXPECT_EQ(form->SendText->text(), "");
    EXPECT_EQ(form->Text(), "ac\n");   // Enter's echo breaks the line
    Press(Qt::Key_Left, "");           // no character, nothing sent
    EXPECT_EQ(queued.size(), 5u);
}

TEST_F(TerminalInputTest, TypingWithoutConnectionOnlyEchoes)
{
    // With no queueChar, typing still echoes and Enter still empties the input line.
    form->queueChar = nullptr;
    TypeLine("hi");
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(form->Text(), "hi\n");
    EXPECT_EQ(form->SendText->text(), "");
}

TEST_F(TerminalInputTest, DisabledWindowStillQueuesButEchoesNothing)
{
    // With Enabled off, characters are still queued but nothing is echoed.
    form->MessageEnabled->setChecked(false);
    TypeLine("x");
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(queued, "x\r");
    EXPECT_EQ(form->Text(), "");
}

TEST_F(TerminalInputTest, CharactersBeyondLatin1AreSentAsQuestionMarks)
{
    // One key press whose text is two characters queues two bytes. é is Latin-1 0xE9, and € has no
    // Latin-1 byte.
    Press(Qt::Key_E, QString::fromUtf8("é€"));
    EXPECT_EQ(queued, std::string("\xe9?"));
}

TEST_F(TerminalInputTest, The501stCharacterIsReportedAndNotQueued)
{
    // This fills the connection's queue to its size of 500.
    for (int i = 0; i < TSXComm::kTerminalQueueSize; ++i)
        Press(Qt::Key_A, "a");
    ASSERT_EQ(connection.TerminalQueueCount(), 500);
    form->SendText->setText("line");
    Press(Qt::Key_Return, "\r");
    // Refused characters leave the count at 500. Each refusal reports the overflow error in the
    // status list.
    EXPECT_EQ(connection.TerminalQueueCount(), 500);
    EXPECT_EQ(form->SendText->text(), "line");   // not emptied for the refused Enter
    Press(Qt::Key_B, "b");
    EXPECT_EQ(form->SendText->text(), "line");   // a refused character stays out of it
    EXPECT_TRUE(form->Text().endsWith("a\nb"));   // echoes went out before the refusals
    ASSERT_FALSE(StatusLines().isEmpty());
    EXPECT_TRUE(StatusLines().last().startsWith("[ Error IDE-0053] Terminal window queue overflowed."))
        << StatusLines().last().toStdString();
}

// --- Save As and placement ---

TEST_F(TerminalTest, SaveAsWritesTheWholeText)
{
    // Byte 0xE9 arrives as é and is written to the file as UTF-8 C3 A9.
    Receive("line 1\ncaf\xe9\n");
    const QString path = temp.path() + "/src/log.txt";
    WriteFile("log.txt", "an older log that is longer than the new one");
    form->saveDialog = [&](QWidget*, const QString&) { return path; };
    form->SaveAsAction->trigger();
    // The file holds only the new text, so the longer older content was cut off and not left at
    // the end.
    EXPECT_EQ(ReadFile(path), QByteArray("line 1\ncaf\xc3\xa9\n"));
}

TEST_F(TerminalTest, SaveAsCancelledOrFailingWritesNothing)
{
    Receive("text");
    // An empty name from the dialog means it was cancelled: nothing is written and nothing is
    // reported.
    form->saveDialog = [](QWidget*, const QString&) { return QString(); };
    form->SaveAsAction->trigger();
    EXPECT_TRUE(StatusLines().isEmpty());

    // A path in a folder that does not exist fails: no file appears and one error line is
    // reported.
    const QString missing = temp.path() + "/no such folder/log.txt";
    form->saveDialog = [&](QWidget*, const QString&) { return missing; };
    form->SaveAsAction->trigger();
    EXPECT_FALSE(QFile::exists(missing));
    ASSERT_EQ(StatusLines().size(), 1);
    EXPECT_TRUE(StatusLines()[0].startsWith("[ Error IDE-0017]")) << StatusLines()[0].toStdString();
}

TEST_F(TerminalTest, SaveDesktopStoresTheTerminalPlacement)
{
    const std::pair<const char*, int> values[] = {
        {"MessageLeft", 700}, {"MessageTop", 345}, {"MessageWidth", 373}, {"MessageHeight", 277}};
    // The stored placement sets the terminal's frame when it is first shown. SaveDesktop then
    // stores where the user moved it, with the size unchanged.
    for (const auto& [name, value] : values)
        editor->PlaceWindow(name, value);
    Trigger("ShowMessage");
    QApplication::processEvents();
    EXPECT_EQ(form->frameGeometry(), QRect(700, 345, 373, 277));
    form->move(710, 350);   // the user moves it
    Trigger("SaveDesktop");
    EXPECT_EQ(ReadOptionInteger("MessageLeft"), 710);
    EXPECT_EQ(ReadOptionInteger("MessageTop"), 350);
    EXPECT_EQ(ReadOptionInteger("MessageWidth"), 373);
}

} // namespace
