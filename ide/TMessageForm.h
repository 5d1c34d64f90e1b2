// TMessageForm: the terminal window, "Corvane Terminal". It shows the text the module's
// program sends, obeying a few cursor-control codes, and hands every character typed in
// its input line to the current connection's queue.
//
// UI thread only, except AppendText, which may be called from any thread: text from
// another thread is queued to the UI thread and written there in arrival order. The
// window is created once, hidden, and lives as long as the main window; hiding keeps its
// text. Bytes are characters 0 to 255 (Latin-1); what the user edits in the text area
// is never sent. Nothing here waits or blocks. The text and caret are final when
// AppendText returns; the view scrolls to the caret at the next turn of the event loop
// (once for all the texts of that turn).
#pragma once

#include "TToolDock.h"


#include <functional>
#include <map>
#include <string>

class QAction;
class QCheckBox;
class QLineEdit;
class QToolBar;
class QsciScintilla;

class TMessageForm : public TToolDock {
    Q_OBJECT
public:
    // Beyond this many lines the oldest go before new text is written.
    static constexpr int kMaxLines = 300;
    // A caret line longer than this is left for a new line before new text is written.
    static constexpr int kMaxLineChars = 200;

    explicit TMessageForm(QWidget* parent = nullptr);

    // Text from the module, control codes applied. Nothing at all while Enabled is off.
    void AppendText(const std::string& text);
    // Empties the text and the input line.
    void ClearTerminal();
    // Shows, raises and activates the window (the main window's Messages action).
    void ShowWindow();

    // The key handler of the input line, for one character as the key produced it.
    // Echoes it, queues it through queueChar, empties the input line after 13. An
    // error from the queue (the connection's overflow) leaves before the input line
    // is emptied.
    void SendTextKeyPress(char c);

    // The current connection's queue; empty while there is no connection (typed
    // characters are then echoed and dropped). May throw EError.
    std::function<void(char)> queueChar;
    // The save dialog of Save As and the beep of code 7; tests replace them. An empty
    // name means cancelled.
    std::function<QString(QWidget*, const QString& folder)> saveDialog;
    std::function<void()> beep;

    // Its place is kept under "Message" (TToolDock): floating at first, it may dock in
    // the main window.
    static constexpr int kFootHeight = 200, kSideWidth = 413;   // usual extents when docked

    // The whole text, lines separated by line feeds.
    QString Text() const;

    QsciScintilla* Message;
    QToolBar* ToolBar;
    QAction* ClearAction;
    QAction* CopyAction;
    QAction* SaveAsAction;
    QAction* CloseAction;
    QCheckBox* MessageEnabled;
    QLineEdit* SendText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateMemo();
    void CreateToolBar();
    void ApplyColours();
    void ApplyControl(unsigned char code);
    void TypeCharacters(const QString& run);
    void DropOldestLines();
    void NewLine();
    void MoveLine(int delta);
    long Caret() const;
    void MoveCaret(long position);
    void ScheduleScroll();
    int CaretLine() const;
    int LineCharacters(int line) const;
    void SaveAsExecute();

    bool scrollPending = false;
};
