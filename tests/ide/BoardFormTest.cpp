// The Board window: a published board shown as lights, peripheral rows, the EEPROM in
// hex with its changes marked, the Uart output and the clock; clicks and sliders reaching
// the board's inputs; empty and disabled without a board; shown by Program on the
// simulated module; docked in the main window or floating, as the placement says.
#include "BuildFixture.h"

#include "BoardSetup.h"
#include "BoardView.h"
#include "SimLine.h"
#include "TBoardForm.h"
#include "TestBasics.h"

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QTextBlock>
#include <QToolButton>

#include <fstream>

namespace {

// The fixture board has pin 3 driven high, pin 4 an output, one EEPROM byte written, an ADC on pin
// 7, a PWM on pin 5 and "hi" sent on Uart pin 2. It is published into the view before each test,
// while the form starts detached.
class BoardFormTest : public ::testing::Test {
protected:
    BoardFormTest() : view(std::make_shared<BoardView>())
    {
        board.Drive(3, true);
        board.MakeOutput(4);
        board.eeprom[0x7530] = 0x5A;
        board.Install(VirtualBoard::Kind::Adc, 7, 0, 0, 0);
        board.Install(VirtualBoard::Kind::Pwm, 5, 10, 30, 0);
        for (char c : std::string("hi")) board.RecordUartSent(2, static_cast<std::uint8_t>(c));
        // The clock shows this as "Virtual time 1.250 s", so Advance counts microseconds.
        board.Advance(1'250'000);
        view->Publish(board, true);
    }
    // Looks up a child widget by object name, such as "PWM5" or "ADC7", returning null when there
    // is none.
    template <class T> T* Find(const char* name) const { return form.findChild<T*>(name); }
    VirtualBoard board;
    std::shared_ptr<BoardView> view;
    // Declared last, so it is destroyed before the view and the board it shows.
    TBoardForm form;
};

TEST_F(BoardFormTest, ShowsThePublishedBoard)
{
    form.Attach(view);
    EXPECT_TRUE(form.widget()->isEnabled());
    const auto pin = [&](int i) { return form.Pins[static_cast<std::size_t>(i)]; };
    EXPECT_TRUE(pin(3)->property("level").toBool());
    EXPECT_TRUE(pin(3)->text().contains("out"));
    EXPECT_FALSE(pin(4)->property("level").toBool());
    EXPECT_TRUE(pin(4)->property("output").toBool());
    EXPECT_TRUE(pin(0)->text().contains("in"));
    // 0x7530 is 30000; the bytes not written read as FF.
    EXPECT_TRUE(form.Eeprom->toPlainText().contains("7530  5A FF")) << "the row at 30000 starts with the byte written";
    EXPECT_EQ(form.Uart->toPlainText(), "pin 2: hi\n");
    EXPECT_EQ(form.Clock->text(), "Virtual time 1.250 s");
    auto* duty = Find<QProgressBar>("PWM5");
    ASSERT_NE(duty, nullptr);
    EXPECT_EQ(duty->value(), 25);
}

TEST_F(BoardFormTest, ClicksAndSlidersDriveTheBoardsInputs)
{
    form.Attach(view);
    // A click only records a level in the view; the board is not touched until ApplyInputs.
    form.Pins[8]->click();
    EXPECT_TRUE(view->Applied(8));
    form.Pins[8]->click();
    EXPECT_FALSE(view->Applied(8));
    auto* slider = Find<QSlider>("ADC7");
    ASSERT_NE(slider, nullptr);
    slider->setValue(180);
    EXPECT_EQ(view->AppliedAnalog(7), 180);
    // The module takes them between slices.
    view->ApplyInputs(board, false);
    // ApplyInputs hands the view's recorded inputs to the board, here the slider's 180 on pin 7.
    EXPECT_EQ(board.PinState(7).analog, 180);
}

TEST_F(BoardFormTest, ChangesReachTheWindowAndARealModuleLeavesItEmpty)
{
    form.Attach(view);
    board.Drive(3, false);
    board.eeprom[0x7530] = 0x01;
    view->Publish(board, true);
    // The form shows a new publish only after Refresh.
    form.Refresh();
    EXPECT_FALSE(form.Pins[3]->property("level").toBool());
    EXPECT_TRUE(form.Eeprom->toPlainText().contains("7530  01 FF"));

    // Detaching disables the dock's content but not the dock, and it clears the texts.
    form.Attach(nullptr);
    EXPECT_FALSE(form.widget()->isEnabled());
    EXPECT_TRUE(form.isEnabled()) << "its title bar can still close it";
    EXPECT_TRUE(form.Eeprom->toPlainText().isEmpty());
    EXPECT_TRUE(form.Uart->toPlainText().isEmpty());
    EXPECT_EQ(form.Clock->text(), "No simulated module");
    form.Pins[8]->click();
    EXPECT_FALSE(view->Applied(8)) << "a detached window drives nothing";
}

TEST_F(BoardFormTest, LoadsSavesAndShowsABoardFileAndRecordsATrace)
{
    form.Attach(view);
    const TempDir dir;
    const std::string board = (dir.path / "bench.board").string();
    // One wire from pin 2 to pin 9 and one timed event at 5.
    std::ofstream(board) << "wire 2 9\nat 5 pin 1 high\n";
    form.LoadBoardFile(board);
    ASSERT_NE(view->Setup(), nullptr);
    EXPECT_TRUE(form.BoardFile->text().contains("bench.board")) << form.BoardFile->text().toStdString();

    // What the module publishes once a program started with it: pin 9 is wired.
    VirtualBoard wired;
    wired.SetSetup(view->Setup());
    wired.Reset();
    view->Publish(wired, true);
    form.Refresh();
    QToolButton* nine = form.Pins[9];
    // A wired input shows an arrow and its source pin in its text.
    EXPECT_TRUE(nine->text().contains("\u2190" "2")) << nine->text().toStdString();
    EXPECT_TRUE(nine->toolTip().contains("wired from pin 2"));
    nine->click();
    EXPECT_FALSE(view->Applied(9)) << "the wire drives a wired input";

    // Saved: the file's lines and the window's own levels and values.
    form.Pins[8]->click();
    view->ApplyAnalog(7, 180);
    const std::string saved = (dir.path / "saved.board").string();
    form.SaveBoardFile(saved);
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* line : {"wire 2 9\n", "at 0 pin 8 high\n", "at 0 adc 7 180\n", "at 5 pin 1 high\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_EQ(ReadBoardFile(saved).events.size(), 3u);

    const EError wrong = ErrorOf([&] {
        // A wire line with only one pin is rejected with IDE 57.
        std::ofstream(board) << "wire 2\n";
        form.LoadBoardFile(board);
    });
    EXPECT_TRUE(wrong.Is(IDE, 57)) << wrong.Text();

    const std::string trace = (dir.path / "run.vcd").string();
    form.RecordTrace(trace);
    EXPECT_EQ(view->TraceFile(), trace);
    EXPECT_TRUE(form.Record->isChecked());
    EXPECT_TRUE(form.TraceState->text().contains("run.vcd"));
    // An empty path stops recording and unchecks Record.
    form.RecordTrace("");
    EXPECT_EQ(view->TraceFile(), "");
    EXPECT_FALSE(form.Record->isChecked());
}

TEST_F(BoardFormTest, MarksTheEepromBytesThatChangedAndOnlyRewritesTheirRows)
{
    form.Attach(view);
    EXPECT_TRUE(form.Eeprom->extraSelections().isEmpty()) << "the first sample is no change";
    const QString before = form.Eeprom->toPlainText();

    board.eeprom[0x7531] = 0x42;
    board.eeprom[0x7533] = 0x43;
    // The row at 0x0010 is changed too, so marks in two distant rows are checked.
    board.eeprom[0x0010] = 0x00;
    view->Publish(board, true);
    form.Refresh();
    const QList<QTextEdit::ExtraSelection> marks = form.Eeprom->extraSelections();
    QStringList marked;
    for (const QTextEdit::ExtraSelection& mark : marks)
        marked << mark.cursor.block().text().left(4) + ":" + mark.cursor.selectedText();
    EXPECT_EQ(marked, QStringList({"0010:00", "7530:42", "7530:43"}));

    const QString after = form.Eeprom->toPlainText();
    EXPECT_TRUE(after.contains("7530  5A 42 FF 43 FF")) << "the row rewritten in place";
    EXPECT_TRUE(after.contains("0010  00 FF"));
    // Every byte is always two hex digits, so rewriting rows in place keeps the text size and the
    // block count.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.section('\n', 3, 3), before.section('\n', 3, 3)) << "other rows untouched";
    EXPECT_EQ(form.Eeprom->document()->blockCount(), before.count('\n') + 1);

    // The marks are removed after a time, so Until waits for them to go.
    EXPECT_TRUE(BuildFixture::Until([&] { return form.Eeprom->extraSelections().isEmpty(); }))
        << "the marks fade";

    form.show();
    board.eeprom[0x7540] = 0x07;   // out of sight: scrolled to
    view->Publish(board, true);
    form.Refresh();
    // Rows hold 16 bytes, so 0x7540 is row 0x754. The scroll stops one row above it.
    EXPECT_EQ(form.Eeprom->verticalScrollBar()->value(), 0x754 - 1);
}

TEST(BoardDock, DocksInTheMainWindowAndKeepsItsPlace)
{
    QMainWindow main;
    main.resize(900, 700);
    // Parented to the main window, the dock starts in the bottom area and hidden.
    auto* form = new TBoardForm(&main);
    main.show();
    EXPECT_FALSE(form->isVisible()) << "hidden until asked for";
    EXPECT_EQ(main.dockWidgetArea(form), Qt::BottomDockWidgetArea);
    form->ShowWindow();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isFloating());

    struct Case {
        int area;
        bool floating;
        Qt::DockWidgetArea docked;
    } const cases[] = {{Qt::RightDockWidgetArea, false, Qt::RightDockWidgetArea},
                       {0, true, Qt::NoDockWidgetArea},
                       {Qt::TopDockWidgetArea, false, Qt::TopDockWidgetArea},
                       {77, false, Qt::BottomDockWidgetArea}};   // not an area: the default
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        EXPECT_TRUE(form->PlaceWindow("BoardDock", c.area));
        QApplication::processEvents();
        EXPECT_EQ(form->isFloating(), c.floating);
        if (!c.floating) {
            EXPECT_EQ(main.dockWidgetArea(form), c.docked);
        }
        std::map<std::string, int> values;
        form->ReadPlacement(values);
        // Floating is stored as 0, otherwise the dock area's value.
        EXPECT_EQ(values["BoardDock"], c.floating ? 0 : static_cast<int>(c.docked));
        for (const char* name : {"BoardLeft", "BoardTop", "BoardWidth", "BoardHeight", "BoardDockSize"})
            EXPECT_TRUE(values.count(name)) << name;
        // Upright at a side: the pins in two rows.
        const bool upright = c.docked == Qt::RightDockWidgetArea && !c.floating;
        // Docked at the right, the pins wrap into two rows, so pin 8 sits below pin 0.
        EXPECT_EQ(form->Pins[8]->y() > form->Pins[0]->y(), upright);
    }
    // PlaceWindow returns false for names that are not its own.
    EXPECT_FALSE(form->PlaceWindow("MessageLeft", 1));
}

using BoardWindow = BuildFixture;

TEST_F(BoardWindow, SaveDesktopKeepsWhereTheBoardIsDocked)
{
    editor->resize(1200, 800);
    editor->PlaceWindow("BoardDock", Qt::RightDockWidgetArea);
    editor->PlaceWindow("BoardDockSize", 520);
    Trigger("ShowBoard");
    // The stored dock size becomes the width when docked at a side.
    EXPECT_TRUE(Until([&] { return forms.BoardForm->width() == 520; })) << forms.BoardForm->width();
    EXPECT_EQ(editor->dockWidgetArea(forms.BoardForm), Qt::RightDockWidgetArea);
    Trigger("SaveDesktop");
    EXPECT_EQ(ReadOptionInteger("BoardDock"), static_cast<int>(Qt::RightDockWidgetArea));
    EXPECT_EQ(ReadOptionInteger("BoardDockSize"), 520);
}

TEST_F(BoardWindow, MovedToASideTheDockTakesASidesWidth)
{
    editor->resize(1400, 900);
    Trigger("ShowBoard");
    TBoardForm* board = forms.BoardForm;
    ASSERT_TRUE(Until([&] { return board->height() == 300; })) << board->height();
    // The user floats it, widens it, and drags it to the right side.
    board->setFloating(true);
    board->resize(1000, 400);
    QApplication::processEvents();
    editor->addDockWidget(Qt::RightDockWidgetArea, board);
    board->setFloating(false);
    // A side dock takes a side's width of 460, not the 1000 it had floating.
    EXPECT_TRUE(Until([&] { return board->width() == 460; })) << board->width();
    EXPECT_GT(editor->centralWidget()->width(), 700) << "the editor keeps its room";
}

TEST_F(BoardWindow, TheSimulatedModuleKeepsRealTimeAsTheOptionsSayExceptInTestMode)
{
    struct Case {
        bool option, testMode, realTime;
    } const cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Case& c : cases) {
        Options.SimRealTime = c.option;
        Options.testMode = c.testMode;
        TBuildController::ApplySimRealTime();
        EXPECT_EQ(SharedSimulatedBoard()->RealTime(), c.realTime) << c.option << c.testMode;
    }
    // Options is shared, so test mode is turned off again for the tests that follow.
    Options.testMode = false;
}

TEST_F(BoardWindow, ProgramOnTheSimulatedModuleShowsItsBoard)
{
    Trigger("ShowBoard");
    EXPECT_TRUE(forms.BoardForm->isVisible());
    // Shown but not attached before any program runs on the simulated module.
    EXPECT_FALSE(forms.BoardForm->Attached()) << "no connection yet";
    forms.BoardForm->hide();

    const QString path = WriteFile("Lights.java",
                                   "import brelk.core.CPU;\n"
                                   "public class Lights {\n"
                                   "    public static void main() {\n"
                                   "        CPU.writePin(CPU.pin6, true);\n"
                                   "        System.out.println(\"lit\");\n"
                                   "    }\n"
                                   "}\n");
    editor->ShowFile(path);
    // Program runs the class on the simulated module, which shows and attaches the Board window.
    // Pin 6, written high, must then appear lit.
    Trigger("Program");
    ASSERT_TRUE(Until([&] { return Terminal().contains("lit"); })) << Terminal().toStdString();
    EXPECT_TRUE(forms.BoardForm->isVisible());
    EXPECT_TRUE(forms.BoardForm->Attached());
    EXPECT_TRUE(Until([&] { return forms.BoardForm->Pins[6]->property("level").toBool(); }));
    EXPECT_TRUE(forms.BoardForm->widget()->isEnabled());
}

} // namespace
