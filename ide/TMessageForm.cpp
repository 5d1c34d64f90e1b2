#include "TMessageForm.h"

#include "AtomicWrite.h"
#include "EError.h"
#include "FramePlacement.h"
#include "TIconSet.h"
#include "tOptions.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

// The codes the window obeys; every other byte is written as if typed.
enum Control : unsigned char {
    kHome = 1,
    kLeft = 3,
    kRight = 4,
    kUp = 5,
    kDown = 6,
    kBell = 7,
    kBackspace = 8,
    kLineFeed = 10,
    kEnter = 13,
    kClear = 16,
};

bool IsControl(unsigned char code)
{
    switch (code) {
    case kHome: case kLeft: case kRight: case kUp: case kDown: case kBell: case kBackspace:
    case kLineFeed: case kEnter: case kClear:
        return true;
    default:
        return false;
    }
}

} // namespace

TMessageForm::TMessageForm(QWidget* parent)
    : TToolDock("Corvane Terminal", "Message", kFootHeight, kSideWidth, parent)
{
    setWindowTitle("Corvane Terminal");
    setObjectName("MessageForm");
    // Text arriving shows the window; it must not take the keyboard from the editor.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(413, 250);

    saveDialog = [](QWidget* owner, const QString& folder) {
        QFileDialog dialog(owner, "Save Terminal Text", folder, "Text (*.txt);;All Files (*)");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("txt");
        dialog.selectFile("terminal.txt");
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    beep = [] { QApplication::beep(); };

    CreateMemo();
    CreateToolBar();
    SendText = new QLineEdit(this);
    SendText->setObjectName("SendText");
    SendText->setFont(Message->font());
    SendText->installEventFilter(this);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(Message, 1);
    layout->addWidget(SendText);
    setWidget(body);
    // A window of its own at first, as it always was; the user may dock it.
    FloatAtFirst(Qt::BottomDockWidgetArea);
}

void TMessageForm::CreateMemo()
{
    Message = new QsciScintilla(this);
    Message->setObjectName("Message");
    Message->setUtf8(true);
    Message->setEolMode(QsciScintilla::EolUnix);
    Message->setWrapMode(QsciScintilla::WrapWord);
    Message->setMarginWidth(0, 0);
    Message->setMarginWidth(1, 0);
    Message->setMarginWidth(2, 0);
    Message->setTabWidth(8);
    Message->setIndentationsUseTabs(true);
    // A log needs no undo, and keeping one would grow without end.
    Message->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0L);
    Message->SendScintilla(Sci::SCI_SETCARETSTYLE, static_cast<long>(Sci::CARETSTYLE_BLOCK));
    Message->SendScintilla(Sci::SCI_SETHSCROLLBAR, 1L);
    Message->SendScintilla(Sci::SCI_SETVSCROLLBAR, 1L);

    // 13 pixels high; the editor control takes its font sizes in points.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(13.0 * 72.0 / std::max(logicalDpiY(), 1));
    Message->setFont(font);
    ApplyColours();
}

// The desktop's colours, so a dark desktop gets a dark terminal; every style takes
// the font and the colours.
void TMessageForm::ApplyColours()
{
    const QPalette colours = palette();
    const unsigned long all = Sci::STYLE_DEFAULT;
    Message->SendScintilla(Sci::SCI_STYLESETBACK, all, colours.color(QPalette::Base));
    Message->SendScintilla(Sci::SCI_STYLESETFORE, all, colours.color(QPalette::Text));
    Message->SendScintilla(Sci::SCI_STYLECLEARALL);
    Message->setCaretForegroundColor(colours.color(QPalette::Text));
}

void TMessageForm::changeEvent(QEvent* event)
{
    TToolDock::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyColours();
}

void TMessageForm::CreateToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto add = [this](const char* name, const char* caption, const char* hint, const char* icon,
                      void (TMessageForm::*handler)()) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        if (icon)
            action->setIcon(TIconSet::Icon(icon));
        if (handler)
            connect(action, &QAction::triggered, this, [this, handler] {
                try {
                    (this->*handler)();
                } catch (const EError& error) {
                    error.ReportError();
                }
            });
        ToolBar->addAction(action);
        return action;
    };
    ClearAction = add("Clear", "Clear", "Clear the message window", nullptr, &TMessageForm::ClearTerminal);
    CopyAction = add("Copy", "Copy", "Copy the currently selected message", "copy", nullptr);
    connect(CopyAction, &QAction::triggered, Message, &QsciScintilla::copy);
    SaveAsAction = add("SaveAs", "Save As...", "Save the text of the message window to a file",
                       "save", &TMessageForm::SaveAsExecute);
    CloseAction = add("Close", "Close", "Close the message window", "close", nullptr);
    connect(CloseAction, &QAction::triggered, this, &QWidget::hide);
    ToolBar->addSeparator();
    MessageEnabled = new QCheckBox("Enabled", ToolBar);
    MessageEnabled->setObjectName("MessageEnabled");
    MessageEnabled->setChecked(true);
    ToolBar->addWidget(MessageEnabled);
}

void TMessageForm::AppendText(const std::string& text)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, text] { AppendText(text); }, Qt::QueuedConnection);
        return;
    }
    if (!MessageEnabled->isChecked())
        return;
    DropOldestLines();
    const bool overtype = Message->overwriteMode();
    Message->setOverwriteMode(true);
    // A selection the user left must not be replaced by what arrives.
    MoveCaret(Caret());
    if (LineCharacters(CaretLine()) > kMaxLineChars)
        NewLine();
    // A run of ordinary characters is one edit: the editor lays the caret line out
    // again after every edit, which made a character at a time far slower than the line.
    for (std::size_t i = 0; i < text.size();) {
        const auto code = static_cast<unsigned char>(text[i]);
        if (IsControl(code)) {
            ApplyControl(code);
            ++i;
            continue;
        }
        QString run;
        for (; i < text.size() && !IsControl(static_cast<unsigned char>(text[i])); ++i)
            run += QChar(static_cast<unsigned char>(text[i]));
        TypeCharacters(run);
    }
    if (isHidden())
        show();
    Message->setOverwriteMode(overtype);
    ScheduleScroll();
}

void TMessageForm::ApplyControl(unsigned char code)
{
    const long caret = Caret();
    switch (code) {
    case kHome: MoveCaret(0); break;
    case kLeft: MoveCaret(Message->SendScintilla(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(caret))); break;
    case kRight: MoveCaret(Message->SendScintilla(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(caret))); break;
    case kUp: MoveLine(-1); break;
    case kDown: MoveLine(1); break;
    case kBell: beep(); break;
    case kBackspace: {
        const long before = Message->SendScintilla(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(caret));
        Message->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(before), caret - before);
        MoveCaret(before);
        break;
    }
    case kLineFeed: NewLine(); break;
    case kClear: Message->SendScintilla(Sci::SCI_CLEARALL); break;
    case kEnter:   // breaks the line, in overwrite mode too
        Message->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(caret), "\n");
        MoveCaret(caret + 1);
        break;
    default: break;
    }
}

// As if typed one by one: in overwrite mode each replaces the character under the
// caret, up to the line's end, where typing goes on by inserting.
void TMessageForm::TypeCharacters(const QString& run)
{
    const long caret = Caret();
    long replaced = caret;
    if (Message->overwriteMode()) {
        const long lineEnd = Message->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(CaretLine()));
        const long after = Message->SendScintilla(Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(caret), static_cast<long>(run.size()));
        replaced = after > caret ? std::min(after, lineEnd) : lineEnd;
    }
    const QByteArray utf8 = run.toUtf8();
    Message->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(caret), replaced);
    Message->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
    MoveCaret(caret + utf8.size());
}

void TMessageForm::DropOldestLines()
{
    const long lines = Message->SendScintilla(Sci::SCI_GETLINECOUNT);
    if (lines <= kMaxLines)
        return;
    const long end = Message->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines - kMaxLines));
    Message->SendScintilla(Sci::SCI_DELETERANGE, 0UL, end);
    MoveCaret(Message->SendScintilla(Sci::SCI_GETLENGTH));
}

// Caret one line down to the line's start; the last line gets a line after it.
void TMessageForm::NewLine()
{
    const int line = CaretLine();
    if (line + 1 >= Message->SendScintilla(Sci::SCI_GETLINECOUNT))
        Message->SendScintilla(Sci::SCI_APPENDTEXT, 1UL, "\n");
    MoveCaret(Message->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1)));
}

// By lines of the text, not of the wrapped display, keeping the column where it can.
void TMessageForm::MoveLine(int delta)
{
    const int target = CaretLine() + delta;
    if (target < 0 || target >= Message->SendScintilla(Sci::SCI_GETLINECOUNT))
        return;
    const long column = Message->SendScintilla(Sci::SCI_GETCOLUMN, static_cast<unsigned long>(Caret()));
    MoveCaret(Message->SendScintilla(Sci::SCI_FINDCOLUMN, static_cast<unsigned long>(target), column));
}

long TMessageForm::Caret() const
{
    return Message->SendScintilla(Sci::SCI_GETCURRENTPOS);
}

// Moves the caret without scrolling: a scroll after lines left the top lays out every
// line again (a few ms for 300), so the view follows once, after the text is written.
void TMessageForm::MoveCaret(long position)
{
    Message->SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(position));
}

void TMessageForm::ScheduleScroll()
{
    if (scrollPending)
        return;
    scrollPending = true;
    QTimer::singleShot(0, this, [this] {
        scrollPending = false;
        Message->SendScintilla(Sci::SCI_SCROLLCARET);
    });
}

int TMessageForm::CaretLine() const
{
    return static_cast<int>(Message->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(Caret())));
}

int TMessageForm::LineCharacters(int line) const
{
    const auto start = Message->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const auto end = Message->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    return static_cast<int>(Message->SendScintilla(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(start), end));
}

void TMessageForm::ClearTerminal()
{
    Message->clear();
    SendText->clear();
}

void TMessageForm::ShowWindow()
{
    show();
    raise();
    activateWindow();
}

void TMessageForm::SendTextKeyPress(char c)
{
    AppendText(std::string(1, c));
    if (queueChar)
        queueChar(c);
    if (c == kEnter)
        SendText->clear();
}

bool TMessageForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != SendText || event->type() != QEvent::KeyPress)
        return TToolDock::eventFilter(watched, event);
    // The key goes on to the input line afterwards, so the typed line stays in view;
    // a character the queue refused is kept out of it.
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    try {
        for (const QChar character : typed)
            SendTextKeyPress(character.unicode() <= 0xFF ? static_cast<char>(character.unicode()) : '?');
    } catch (const EError& error) {
        error.ReportError();
        return true;
    }
    return false;
}

QString TMessageForm::Text() const
{
    return Message->text();
}

void TMessageForm::SaveAsExecute()
{
    const QString path = saveDialog(this, QString::fromStdString(Options.SaveDialogPath));
    if (path.isEmpty())
        return;
    const QByteArray bytes = Text().toUtf8();
    WriteFileAtomically(path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

