// TBoardForm: the "Board" window, the simulated module's board as the program leaves it:
// the 16 pins as lights with their direction and level (a click flips the level applied
// to the pin from outside, which the program reads on an input), a slider for each ADC,
// the DAC levels and PWM duty cycles, the EEPROM in hex, what the Uarts sent, and the
// virtual clock. A row of buttons loads a board file (wires and the world's schedule, for
// the programs started after it), saves one (the loaded file and the levels and values
// set in the window), and records a pin trace; each wired input shows the pin that drives
// it.
//
// A dock (TToolDock, under "Board"): made with the main window as its parent it docks at
// the main window's bottom (hidden until shown); the user may float it or dock it on
// another side, and the placement keeps where. EEPROM bytes that changed since the last sample are marked.
//
// UI thread only. It samples the board's published copy (see BoardView.h) with a timer
// at about 30 Hz while it is shown, so the machine is never held up by it; what it shows
// may lag the program by a few tens of milliseconds and may miss faster changes. Without
// a board (a real module) it is empty and disabled.
#pragma once

#include "TToolDock.h"

#include <QTimer>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BoardView;
class QGridLayout;
class QMainWindow;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QToolButton;
struct BoardSnapshot;

class TBoardForm : public TToolDock {
    Q_OBJECT
public:
    static constexpr int kSampleMs = 33;

    explicit TBoardForm(QWidget* parent = nullptr);
    ~TBoardForm() override;

    // The board shown; null for none (a real module): the window empties and disables.
    void Attach(std::shared_ptr<BoardView> view);
    bool Attached() const { return view != nullptr; }
    // Shows the window and brings it to the front of its dock's tabs.
    void ShowWindow();
    // Takes a sample now (the timer's work).
    void Refresh();

    // The board file for the programs that start from now on: read (IDE-2, IDE-57) and
    // handed to the board; "" takes it away.
    void LoadBoardFile(const std::string& path);
    // The loaded setup and the window's levels and values as a board file (IDE-17).
    void SaveBoardFile(const std::string& path);
    // A pin trace into path from now on ("" stops it).
    void RecordTrace(const std::string& path);

    std::array<QToolButton*, 16> Pins{};
    QWidget* Peripherals;          // a row per running ADC, DAC, PWM and Uart
    QPlainTextEdit* Eeprom;
    QPlainTextEdit* Uart;
    QLabel* Clock;
    QToolButton* LoadBoard;
    QToolButton* SaveBoard;
    QToolButton* Record;
    QLabel* BoardFile;             // which board file the next programs get
    QLabel* TraceState;            // where the trace goes, or why it does not
    // Marks EEPROM bytes written since the sample before, for this long.
    static constexpr int kChangeMarkMs = 1500;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void Arranged(bool upright) override;

private:
    QWidget* CreatePins();
    QWidget* CreateFileRow();
    void ShowFiles(const BoardSnapshot& s);
    std::string LastFolder() const;
    void AddMemories(QSplitter& splitter);
    void ShowPins(const BoardSnapshot& s);
    void ShowPeripherals(const BoardSnapshot& s);
    void ShowEeprom(const BoardSnapshot& s);
    void MarkEeprom(const std::vector<int>& changed);
    void ShowUart(const BoardSnapshot& s);
    void Empty();
    void ClearPeripherals();

    std::shared_ptr<BoardView> view;
    QTimer sampler;
    QGridLayout* peripheralRows;
    std::vector<int> shownSlots;          // (kind, pin) of the rows, to rebuild on change
    std::vector<unsigned char> shownEeprom;
    QWidget* uartBox = nullptr;
    QGridLayout* pinGrid = nullptr;
    QSplitter* below = nullptr;
    QTimer unmark;
    static constexpr int kFootHeight = 300, kSideWidth = 460;   // usual extents when docked
    std::string shownUart;
    std::string folder;           // where the last board file or trace was chosen
};
