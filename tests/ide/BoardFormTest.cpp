// The Board window: a published board shown as lights, peripheral rows, the EEPROM in
// hex, the Uart output and the clock; clicks and sliders reaching the board's inputs;
// empty and disabled without a board; shown by Program on the simulated module.
#include "BuildFixture.h"

#include "BoardView.h"
#include "SimLine.h"
#include "TBoardForm.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>

namespace {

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
        board.Advance(1'250'000);
        view->Publish(board, true);
    }
    template <class T> T* Find(const char* name) const { return form.findChild<T*>(name); }
    VirtualBoard board;
    std::shared_ptr<BoardView> view;
    TBoardForm form;
};

TEST_F(BoardFormTest, ShowsThePublishedBoard)
{
    form.Attach(view);
    EXPECT_TRUE(form.isEnabled());
    const auto pin = [&](int i) { return form.Pins[static_cast<std::size_t>(i)]; };
    EXPECT_TRUE(pin(3)->property("level").toBool());
    EXPECT_TRUE(pin(3)->text().contains("out"));
    EXPECT_FALSE(pin(4)->property("level").toBool());
    EXPECT_TRUE(pin(4)->property("output").toBool());
    EXPECT_TRUE(pin(0)->text().contains("in"));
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
    form.Pins[8]->click();
    EXPECT_TRUE(view->Applied(8));
    form.Pins[8]->click();
    EXPECT_FALSE(view->Applied(8));
    auto* slider = Find<QSlider>("ADC7");
    ASSERT_NE(slider, nullptr);
    slider->setValue(180);
    EXPECT_EQ(view->AppliedAnalog(7), 180);
    // The module takes them between slices.
    view->ApplyInputs(board);
    EXPECT_EQ(board.PinState(7).analog, 180);
}

TEST_F(BoardFormTest, ChangesReachTheWindowAndARealModuleLeavesItEmpty)
{
    form.Attach(view);
    board.Drive(3, false);
    board.eeprom[0x7530] = 0x01;
    view->Publish(board, true);
    form.Refresh();
    EXPECT_FALSE(form.Pins[3]->property("level").toBool());
    EXPECT_TRUE(form.Eeprom->toPlainText().contains("7530  01 FF"));

    form.Attach(nullptr);
    EXPECT_FALSE(form.isEnabled());
    EXPECT_TRUE(form.Eeprom->toPlainText().isEmpty());
    EXPECT_TRUE(form.Uart->toPlainText().isEmpty());
    EXPECT_EQ(form.Clock->text(), "No simulated module");
    form.Pins[8]->click();
    EXPECT_FALSE(view->Applied(8)) << "a detached window drives nothing";
}

using BoardWindow = BuildFixture;

TEST_F(BoardWindow, TheSimulatedModuleKeepsRealTimeAsTheOptionsSayExceptInTestMode)
{
    struct Case {
        bool option, testMode, realTime;
    } const cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Case& c : cases) {
        Options.SimRealTime = c.option;
        Options.testMode = c.testMode;
        TEditorForm::ApplySimRealTime();
        EXPECT_EQ(SharedSimulatedBoard()->RealTime(), c.realTime) << c.option << c.testMode;
    }
    Options.testMode = false;
}

TEST_F(BoardWindow, ProgramOnTheSimulatedModuleShowsItsBoard)
{
    Trigger("ShowBoard");
    EXPECT_TRUE(forms.BoardForm->isVisible());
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
    Trigger("Program");
    ASSERT_TRUE(Until([&] { return Terminal().contains("lit"); })) << Terminal().toStdString();
    EXPECT_TRUE(forms.BoardForm->isVisible());
    EXPECT_TRUE(forms.BoardForm->Attached());
    EXPECT_TRUE(Until([&] { return forms.BoardForm->Pins[6]->property("level").toBool(); }));
    EXPECT_TRUE(forms.BoardForm->isEnabled());
}

} // namespace
