/*
 * A dockable window that shows a simulated board through a BoardView: pin levels and directions,
 * running peripherals, an EEPROM hex dump, Uart output and the virtual clock. It also loads and
 * saves board files and records traces. Attach hands it a view, or null to empty it. While a view
 * is attached and the window is visible, a timer calls Refresh, which takes one snapshot and
 * passes it to each Show method. Each Show method compares the snapshot with what it last showed
 * (button properties, shownSlots, shownEeprom, shownUart) and touches widgets only on a change.
 * Pin clicks and slider moves go back to the view as applied values.
 */
#include "TBoardForm.h"

#include "AtomicWrite.h"
#include "BoardSetup.h"
#include "BoardView.h"
#include "EError.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

using Kind = VirtualBoard::Kind;

// A pin's light: lit for a high level, ringed in the colour of its direction.
QIcon PinLight(bool level, bool output)
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(output ? QColor(40, 90, 200) : QColor(120, 120, 120), 2));
    painter.setBrush(level ? QColor(60, 220, 60) : QColor(30, 60, 30));
    // An 18-pixel circle inset by 2 pixels keeps the 2-pixel pen inside the 22-pixel image.
    painter.drawEllipse(QRectF(2, 2, 18, 18));
    return QIcon(pixmap);
}

QString KindName(Kind kind)
{
    switch (kind) {
    case Kind::UartTx: return "Uart out";
    case Kind::UartRx: return "Uart in";
    case Kind::Pwm: return "PWM";
    case Kind::Dac: return "DAC";
    case Kind::Adc: return "ADC";
    // Free has no name; the empty string after the switch is its result.
    case Kind::Free: break;
    }
    return {};
}

// One row of the hex view: its address, 16 bytes and their characters.
constexpr int kRowBytes = 16;
// The address takes four hex digits and a space, and HexRow puts a space before each byte, so byte
// n of a row starts at column 6 + 3n.
constexpr int kHexColumn = 6;   // after "ADDR " and a space

QString HexRow(const std::vector<unsigned char>& bytes, std::size_t row)
{
    // The row's starting offset, in four upper-case hex digits: offset 32 gives 0020.
    QString text = QString("%1 ").arg(row, 4, 16, QChar('0')).toUpper();
    QString chars;
    // The last row stops at the end of the data, so it may hold fewer than 16 bytes.
    for (std::size_t i = row; i < row + kRowBytes && i < bytes.size(); ++i) {
        text += QString(" %1").arg(bytes[i], 2, 16, QChar('0')).toUpper();
        // Only printable ASCII is shown as itself; every other byte becomes a dot.
        chars += bytes[i] >= 32 && bytes[i] < 127 ? QChar(bytes[i]) : QChar('.');
    }
    return text + "  " + chars;
}

QString HexDump(const std::vector<unsigned char>& bytes)
{
    QString text;
    // This reserves about four characters per byte: three in the hex part and one in the character
    // part.
    text.reserve(static_cast<int>(bytes.size()) * 4);
    for (std::size_t row = 0; row < bytes.size(); row += kRowBytes)
        text += HexRow(bytes, row) + '\n';
    return text;
}

// Replaces a read-only view's text, keeping where the user scrolled to.
void ReplaceText(QPlainTextEdit& edit, const QString& text, bool followEnd)
{
    QScrollBar* bar = edit.verticalScrollBar();
    // Both values are read before setPlainText, which moves the scroll bar.
    const bool atEnd = bar->value() == bar->maximum();
    const int at = bar->value();
    edit.setPlainText(text);
    // A view that follows the end and was at the bottom stays at the bottom; any other view goes
    // back to its old position.
    bar->setValue(followEnd && atEnd ? bar->maximum() : at);
}

} // namespace

TBoardForm::TBoardForm(QWidget* parent) : TToolDock("Board", "Board", kFootHeight, kSideWidth, parent)
{
    setObjectName("BoardForm");
    // Showing the board does not take the focus from the editor.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(760, 480);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(CreateFileRow());
    layout->addWidget(CreatePins());
    // Below the pins, side by side, so that the dock stays low at the main window's foot.
    below = new QSplitter(Qt::Horizontal, body);
    auto* left = new QWidget(below);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    Peripherals = new QGroupBox("Peripherals", left);
    peripheralRows = new QGridLayout(Peripherals);
    Peripherals->setMinimumWidth(280);   // a slider or a duty bar with room to read it
    leftColumn->addWidget(Peripherals);
    Clock = new QLabel(left);
    Clock->setObjectName("Clock");
    leftColumn->addWidget(Clock);
    leftColumn->addStretch(1);
    AddMemories(*below);
    // The peripherals, the EEPROM and the Uart share the width in the ratio 2:3:2.
    below->setStretchFactor(0, 2);
    below->setStretchFactor(1, 3);
    below->setStretchFactor(2, 2);
    layout->addWidget(below, 1);
    // Scrolled rather than squeezing the editor: at a large scale the board is taller
    // than half the main window.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    setWidget(scroll);
    scroll->setEnabled(false);   // until a board is attached

    sampler.setInterval(kSampleMs);
    // Each tick takes one snapshot through Refresh.
    connect(&sampler, &QTimer::timeout, this, [this] { Refresh(); });
    unmark.setSingleShot(true);
    unmark.setInterval(kChangeMarkMs);
    // The EEPROM change marks clear a fixed time after the last change, because MarkEeprom
    // restarts this timer.
    connect(&unmark, &QTimer::timeout, this, [this] { Eeprom->setExtraSelections({}); });
    // The widgets get their unattached text before any view exists.
    Empty();
    // The form is docked at the bottom and hidden only when there is a main window to dock into.
    if (MainWindow()) {
        Dock(Qt::BottomDockWidgetArea);
        hide();
    }
}

TBoardForm::~TBoardForm() = default;

QWidget* TBoardForm::CreatePins()
{
    auto* group = new QGroupBox("Pins (click to apply a level to an input)", this);
    pinGrid = new QGridLayout(group);
    pinGrid->setHorizontalSpacing(2);
    // One button is made per pin, and the size of the Pins array sets the count.
    for (int pin = 0; pin < static_cast<int>(Pins.size()); ++pin) {
        auto* button = new QToolButton(group);
        button->setObjectName(QString("Pin%1").arg(pin));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setIconSize(QSize(22, 22));
        // pin is captured by value, so each button applies a level to its own pin.
        connect(button, &QToolButton::clicked, this, [this, pin, button] {
            if (!view) return;
            // A wired input takes its level from the wire.
            if (button->property("wired").toInt() >= 0) return;
            // The applied level is toggled, and the form refreshes at once rather than waiting for
            // the next tick.
            view->Apply(pin, !view->Applied(pin));
            Refresh();
        });
        Pins[static_cast<std::size_t>(pin)] = button;
    }
    // The pins start laid out in a single row.
    Arranged(false);
    return group;
}

QWidget* TBoardForm::CreateFileRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char* name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(row);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        layout->addWidget(b);
        return b;
    };
    LoadBoard = button("LoadBoard", "Load Board File...",
                       "Wires, levels, clocks, ADC readings and Uart bytes for the programs started from now on");
    SaveBoard = button("SaveBoard", "Save Board File...", "The loaded board file with the levels and values set here");
    Record = button("RecordTrace", "Record Trace...", "Every pin's changes as a Value Change Dump (GTKWave, PulseView)");
    Record->setCheckable(true);
    BoardFile = new QLabel(row);
    BoardFile->setObjectName("BoardFile");
    TraceState = new QLabel(row);
    TraceState->setObjectName("TraceState");
    layout->addWidget(BoardFile, 1);
    layout->addWidget(TraceState, 1);

    // Errors go to the status list, as every action's do.
    const auto guarded = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const EError& e) {
            e.ReportError();
        }
    };
    connect(LoadBoard, &QToolButton::clicked, this, [=, this] {
        const QString path = QFileDialog::getOpenFileName(this, "Load Board File", QString::fromStdString(LastFolder()),
                                                          "Board files (*.board *.txt);;All files (*)");
        if (!path.isEmpty()) guarded([&] { LoadBoardFile(path.toStdString()); });
    });
    connect(SaveBoard, &QToolButton::clicked, this, [=, this] {
        const QString path = QFileDialog::getSaveFileName(this, "Save Board File", QString::fromStdString(LastFolder()),
                                                          "Board files (*.board);;All files (*)");
        if (!path.isEmpty()) guarded([&] { SaveBoardFile(path.toStdString()); });
    });
    // Unchecking passes an empty path, which stops recording. A cancelled dialog also gives an
    // empty path, so it stops recording as well.
    connect(Record, &QToolButton::clicked, this, [=, this](bool on) {
        QString path;
        if (on)
            path = QFileDialog::getSaveFileName(this, "Record Trace", QString::fromStdString(LastFolder()),
                                                "Value Change Dumps (*.vcd);;All files (*)");
        guarded([&] { RecordTrace(path.toStdString()); });
    });
    return row;
}

std::string TBoardForm::LastFolder() const
{
    // Before any file is loaded or saved, the dialogs start in the home folder.
    return folder.empty() ? QDir::homePath().toStdString() : folder;
}

void TBoardForm::LoadBoardFile(const std::string& path)
{
    if (!view) return;
    // An empty path removes the board file from the view.
    if (path.empty()) {
        view->SetSetup(nullptr);
    } else {
        // If ReadBoardFile throws, SetSetup and the folder update are skipped, so the old setup
        // stays in place.
        view->SetSetup(std::make_shared<const BoardSetup>(ReadBoardFile(path)));
        folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    }
    Refresh();
}

void TBoardForm::SaveBoardFile(const std::string& path)
{
    if (!view) return;
    // The saved setup starts as a copy of the loaded file, or as an empty setup when no file is
    // loaded.
    BoardSetup setup;
    if (const auto loaded = view->Setup()) setup = *loaded;
    // The window's own levels and values, for the pins the file leaves alone.
    std::array<bool, VirtualBoard::kPinCount> level{}, analog{};
    // These mark the pins the file already sets: an ADC event marks the pin analog, any other
    // event marks it level, and each wire's target counts as level-driven.
    for (const BoardSetup::Event& e : setup.events)
        (e.kind == BoardSetup::Event::Kind::Adc ? analog : level)[e.pin] = true;
    for (const BoardSetup::Wire& w : setup.wires) level[w.to] = true;
    std::vector<BoardSetup::Event> added;
    for (int pin = 0; pin < VirtualBoard::kPinCount; ++pin) {
        // Only high applied levels and positive analog values are added, at time 0. A pin the file
        // already drives keeps the file's events instead.
        if (!level[pin] && view->Applied(pin)) added.push_back({0, BoardSetup::Event::Kind::Level, pin, 1, {}});
        if (!analog[pin] && view->AppliedAnalog(pin) > 0)
            added.push_back({0, BoardSetup::Event::Kind::Adc, pin, view->AppliedAnalog(pin), {}});
    }
    // The window's values go before the file's own events.
    setup.events.insert(setup.events.begin(), added.begin(), added.end());
    WriteFileAtomically(path, FormatBoardSetup(setup));
    // The folder is remembered only once the write has returned.
    folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

void TBoardForm::RecordTrace(const std::string& path)
{
    if (!view) return;
    view->SetTraceFile(path);
    if (!path.empty()) folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
    // The button follows the outcome, so a cancelled dialog leaves it unchecked.
    Record->setChecked(!path.empty());
    Refresh();
}

void TBoardForm::ShowFiles(const BoardSnapshot& s)
{
    // The label shows just the file name, and the tooltip holds the full path.
    const auto setup = view->Setup();
    const QString name = setup ? QFileInfo(QString::fromStdString(setup->name)).fileName() : QString();
    BoardFile->setText(setup ? QString("Board file: %1 (from the next start)").arg(name) : "No board file");
    BoardFile->setToolTip(setup ? QString::fromStdString(setup->name) : QString());
    const std::string trace = view->TraceFile();
    // The button's state comes from the view on every refresh rather than from the click.
    Record->setChecked(!trace.empty());
    Record->setText(trace.empty() ? "Record Trace..." : "Stop Recording");
    // A trace problem replaces the "Recording to" line.
    if (!s.traceProblem.empty())
        TraceState->setText(QString("Trace not written: %1").arg(QString::fromStdString(s.traceProblem)));
    else
        TraceState->setText(trace.empty() ? QString() : QString("Recording to %1").arg(QFileInfo(QString::fromStdString(trace)).fileName()));
}

void TBoardForm::Arranged(bool upright)
{
    // At a side of the main window the board stands upright: two rows of pins, the
    // peripherals above the memories.
    const int columns = upright ? 8 : static_cast<int>(Pins.size());
    for (int pin = 0; pin < static_cast<int>(Pins.size()); ++pin)
        pinGrid->addWidget(Pins[static_cast<std::size_t>(pin)], pin / columns, pin % columns);
    // CreatePins calls this before the splitter is made, so the check covers a splitter that does
    // not exist yet.
    if (below) below->setOrientation(upright ? Qt::Vertical : Qt::Horizontal);
}

void TBoardForm::AddMemories(QSplitter& splitter)
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto make = [&](const char* name) {
        auto* edit = new QPlainTextEdit(this);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setFont(fixed);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        return edit;
    };
    Eeprom = make("Eeprom");
    // Rows are replaced in place as bytes change; nobody undoes them.
    Eeprom->setUndoRedoEnabled(false);
    // The address and the 16 bytes in view; the characters may need a scroll.
    Eeprom->setMinimumWidth(Eeprom->fontMetrics().horizontalAdvance(QString(kHexColumn + 3 * kRowBytes, 'F')) +
                            Eeprom->verticalScrollBar()->sizeHint().width() + 12);
    Uart = make("Uart");
    auto* eepromBox = new QGroupBox("EEPROM", &splitter);
    (new QVBoxLayout(eepromBox))->addWidget(Eeprom);
    uartBox = new QGroupBox("Uart output", &splitter);
    (new QVBoxLayout(uartBox))->addWidget(Uart);
    uartBox->hide();   // until a Uart sends something
}

void TBoardForm::Attach(std::shared_ptr<BoardView> board)
{
    view = std::move(board);
    // Cleared first, so nothing from a previous board remains.
    Empty();
    // The body only: the title bar keeps its buttons, so an empty window can still be closed.
    widget()->setEnabled(view != nullptr);
    if (view) Refresh();
    // The sampler runs only while a view is attached and the window is shown; showEvent and
    // hideEvent start and stop it as well.
    if (view && isVisible()) sampler.start();
    else sampler.stop();
}

void TBoardForm::Empty()
{
    for (std::size_t pin = 0; pin < Pins.size(); ++pin) {
        Pins[pin]->setText(QString("%1\n").arg(pin));
        Pins[pin]->setIcon(PinLight(false, false));
        Pins[pin]->setProperty("level", false);
        Pins[pin]->setProperty("output", false);
        // -1 means not wired, which lets clicks on the pin through.
        Pins[pin]->setProperty("wired", -1);
        Pins[pin]->setToolTip({});
    }
    ClearPeripherals();
    // The placeholder stands in for the rows. With shownSlots cleared, the next snapshot that has
    // running peripherals rebuilds them.
    peripheralRows->addWidget(new QLabel("None running", Peripherals), 0, 0);
    shownSlots.clear();
    shownEeprom.clear();
    shownUart.clear();
    Eeprom->clear();
    Eeprom->setExtraSelections({});
    uartBox->hide();
    Uart->clear();
    // The clock's text depends on whether a view is attached.
    Clock->setText(view ? "Virtual time 0.000 s" : "No simulated module");
}

void TBoardForm::ClearPeripherals()
{
    // takeAt(0) is repeated until it returns null, which empties the grid, deleting each widget
    // together with its layout item.
    while (QLayoutItem* item = peripheralRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void TBoardForm::Refresh()
{
    if (!view) return;
    const BoardSnapshot s = view->Sample();
    // When the view reports no publications, every widget keeps what it showed.
    if (s.publications == 0) return;
    ShowFiles(s);
    ShowPins(s);
    ShowPeripherals(s);
    ShowEeprom(s);
    ShowUart(s);
    // The program's own time: it starts again with each program.
    Clock->setText(QString("Virtual time %1 s").arg(static_cast<double>(s.programMicros) / 1e6, 0, 'f', 3));
}

void TBoardForm::ShowPins(const BoardSnapshot& s)
{
    for (std::size_t pin = 0; pin < Pins.size(); ++pin) {
        const BoardSnapshot::Pin& p = s.pins[pin];
        QToolButton* button = Pins[pin];
        const int wired = s.wiredFrom[pin];
        // Unchanged buttons are skipped. Empty clears every tooltip, so the empty-tooltip test
        // makes the first snapshot after Empty fill each button.
        if (button->property("level").toBool() == p.level && button->property("output").toBool() == p.output &&
            button->property("wired").toInt() == wired && !button->toolTip().isEmpty())
            continue;
        button->setProperty("level", p.level);
        button->setProperty("output", p.output);
        button->setProperty("wired", wired);
        button->setIcon(PinLight(p.level, p.output));
        // An input wired from another pin shows an arrow and that pin's number.
        const QString direction = p.output ? "out" : wired >= 0 ? QString("in \u2190%1").arg(wired) : QString("in");
        button->setText(QString("%1\n%2").arg(pin).arg(direction));
        QString tip = QString("Pin %1: %2, %3").arg(pin).arg(p.output ? "output" : "input").arg(p.level ? "high" : "low");
        if (wired >= 0) tip += QString("; wired from pin %1").arg(wired);
        button->setToolTip(tip);
    }
}

void TBoardForm::ShowPeripherals(const BoardSnapshot& s)
{
    std::vector<int> keys;
    for (const BoardSnapshot::Slot& slot : s.peripherals)
        if (slot.kind != Kind::Free && slot.running) keys.push_back(static_cast<int>(slot.kind) * 16 + slot.pin);
    if (keys != shownSlots) {
        ClearPeripherals();
        shownSlots = keys;
        int row = 0;
        for (const BoardSnapshot::Slot& slot : s.peripherals) {
            if (slot.kind == Kind::Free || !slot.running) continue;
            peripheralRows->addWidget(new QLabel(QString("%1 on pin %2").arg(KindName(slot.kind)).arg(slot.pin), Peripherals), row, 0);
            QWidget* value = nullptr;
            if (slot.kind == Kind::Adc) {
                auto* slider = new QSlider(Qt::Horizontal, Peripherals);
                slider->setRange(0, 255);
                // The slider starts at the applied value; the update pass below then moves it to
                // the slot's reading.
                slider->setValue(view->AppliedAnalog(slot.pin));
                const int pin = slot.pin;
                // Moves by the user send the value to the view, while the update pass blocks the
                // signal for its own moves.
                connect(slider, &QSlider::valueChanged, this, [this, pin](int v) { if (view) view->ApplyAnalog(pin, v); });
                value = slider;
            } else if (slot.kind == Kind::Dac || slot.kind == Kind::Pwm) {
                auto* bar = new QProgressBar(Peripherals);
                bar->setRange(0, slot.kind == Kind::Dac ? 255 : 100);
                bar->setFormat(slot.kind == Kind::Dac ? "%v" : "%p% duty");
                value = bar;
            } else {
                value = new QLabel(Peripherals);
            }
            // The object name is the kind's name without spaces followed by the pin, for example
            // PWM3 or Uartout2.
            value->setObjectName(QString("%1%2").arg(KindName(slot.kind).remove(' ')).arg(slot.pin));
            peripheralRows->addWidget(value, row, 1);
            ++row;
        }
        if (row == 0) peripheralRows->addWidget(new QLabel("None running", Peripherals), 0, 0);
    }
    int row = 0;
    for (const BoardSnapshot::Slot& slot : s.peripherals) {
        if (slot.kind == Kind::Free || !slot.running) continue;
        // Row by row, this matches the widgets built above, because it walks the same snapshot
        // with the same filter.
        QWidget* value = peripheralRows->itemAtPosition(row++, 1)->widget();
        if (auto* slider = qobject_cast<QSlider*>(value)) {
            // What the ADC reads, a board file's value included; not while the user drags.
            if (!slider->isSliderDown() && slider->value() != slot.level) {
                const QSignalBlocker quiet(slider);
                slider->setValue(slot.level);
            }
        } else if (auto* bar = qobject_cast<QProgressBar*>(value)) {
            const int total = slot.a + slot.b;
            // A DAC is clamped to 0..255. PWM duty is a as a percentage of a + b, so a=30 and b=70
            // give 30; a zero total shows 0.
            bar->setValue(slot.kind == Kind::Dac ? std::clamp(slot.level, 0, 255) : total > 0 ? 100 * slot.a / total : 0);
        } else if (auto* label = qobject_cast<QLabel*>(value)) {
            label->setText(QString("%1 baud").arg(slot.a * 100));   // the speed counts hundreds
        }
    }
}

void TBoardForm::ShowEeprom(const BoardSnapshot& s)
{
    // When the size differs, everything is redrawn; that includes the first sample, since Empty
    // leaves shownEeprom empty.
    if (shownEeprom.size() != s.eeprom.size()) {
        // The first sample: the whole view, nothing marked.
        shownEeprom.assign(s.eeprom.begin(), s.eeprom.end());
        // The view does not follow the end, so it stays where the user scrolled.
        ReplaceText(*Eeprom, HexDump(shownEeprom), false);
        return;
    }
    std::vector<int> changed;
    for (std::size_t i = 0; i < shownEeprom.size(); ++i)
        if (shownEeprom[i] != s.eeprom[i]) changed.push_back(static_cast<int>(i));
    if (changed.empty()) return;
    shownEeprom.assign(s.eeprom.begin(), s.eeprom.end());
    // Only the rows that changed are rewritten: the whole 32 KB view is thousands of lines.
    int lastRow = -1;
    for (int at : changed) {
        const int row = at / kRowBytes;
        // A row with several changed bytes is rewritten once; changed is ascending, so bytes of
        // the same row are adjacent.
        if (row == lastRow) continue;
        lastRow = row;
        // The block number equals the row number, since the dump has exactly one line per 16
        // bytes.
        QTextCursor cursor(Eeprom->document()->findBlockByNumber(row));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // The cursor spans the whole row, so insertText replaces it in place.
        cursor.insertText(HexRow(shownEeprom, static_cast<std::size_t>(row) * kRowBytes));
    }
    MarkEeprom(changed);
}

void TBoardForm::MarkEeprom(const std::vector<int>& changed)
{
    QTextCharFormat marked;
    marked.setBackground(QColor(255, 220, 90));
    marked.setForeground(Qt::black);
    QList<QTextEdit::ExtraSelection> marks;
    for (int at : changed) {
        QTextCursor cursor(Eeprom->document()->findBlockByNumber(at / kRowBytes));
        // Byte 37 lies in row 2 at column 6 + 3*5 = 21, and the two characters from there are its
        // hex digits.
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, kHexColumn + 3 * (at % kRowBytes));
        cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 2);
        marks.append({cursor, marked});
    }
    Eeprom->setExtraSelections(marks);
    unmark.start();
    // A write out of sight scrolls it into view (the view scrolls by rows).
    QScrollBar* bar = Eeprom->verticalScrollBar();
    const int top = bar->value();
    // The number of visible rows is the viewport height divided by the line spacing, with a
    // minimum of 1.
    const int rows = std::max(1, Eeprom->viewport()->height() / Eeprom->fontMetrics().lineSpacing());
    const bool seen = std::any_of(changed.begin(), changed.end(), [&](int at) {
        return at / kRowBytes >= top && at / kRowBytes < top + rows;
    });
    // The view scrolls to one row above the first change.
    if (!seen) bar->setValue(std::max(0, changed.front() / kRowBytes - 1));
}

void TBoardForm::ShowUart(const BoardSnapshot& s)
{
    std::string text;
    // Each pin that sent bytes gets one line, in pin order.
    for (std::size_t pin = 0; pin < s.uartSent.size(); ++pin)
        if (!s.uartSent[pin].empty()) text += "pin " + std::to_string(pin) + ": " + s.uartSent[pin] + '\n';
    if (text == shownUart) return;
    shownUart = text;
    // The box shows only once some pin has sent something.
    uartBox->setVisible(!text.empty());
    // Latin-1 turns each byte into one character, and the view follows the end as new bytes
    // arrive.
    ReplaceText(*Uart, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), true);
}

void TBoardForm::ShowWindow()
{
    show();
    raise();
}

void TBoardForm::showEvent(QShowEvent* event)
{
    TToolDock::showEvent(event);
    // The form refreshes at once on showing rather than waiting for the first tick.
    if (view) {
        Refresh();
        sampler.start();
    }
}

void TBoardForm::hideEvent(QHideEvent* event)
{
    TToolDock::hideEvent(event);
    // Nothing is sampled while the window is hidden.
    sampler.stop();
}
