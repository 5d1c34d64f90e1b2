// The example programs, linked as the IDE links them, run on a private module.
#include "SimTestSupport.h"

#include <gtest/gtest.h>

using namespace sim_test;
using Outcome = DirectRunResult::Outcome;

TEST(ExamplePrograms, HelloGreetsAndSums)
{
    const DirectRunResult r = RunProgram("Hello", kProjectsDir + "/Hello");
    EXPECT_EQ(r.outcome, Outcome::Ended);
    EXPECT_EQ(r.text, "Hello from the Corvane Brelk!\n1 + 2 + ... + 10 = 55\n");
}

TEST(ExamplePrograms, EchoAnswersEachLineUntilAnEmptyOne)
{
    const DirectRunResult r = RunProgram("Echo", kProjectsDir + "/Echo", "abc\r\nxy\n\n");
    EXPECT_EQ(r.outcome, Outcome::Ended);
    EXPECT_EQ(r.text, "Type a line and press Enter (an empty line stops):\n"
                      "Backwards: cba\n3 characters, first one code 97\n"
                      "Backwards: yx\n2 characters, first one code 120\nBye.\n");
}

TEST(ExamplePrograms, EveryExampleRunsWithoutFault)
{
    for (const char* name : {"Blink", "Shapes", "Arrays"}) {
        DirectRunOptions options;
        options.budget = 20'000'000;
        const DirectRunResult r = RunImageDirect(LinkImage(name, kProjectsDir + "/" + name), options);
        EXPECT_NE(r.outcome, Outcome::BadOpcode) << name;
        EXPECT_NE(r.outcome, Outcome::Uncaught) << name << ": " << r.text;
        EXPECT_FALSE(r.text.empty()) << name;
    }
}

TEST(ExamplePrograms, ShapesAndArraysPrintWhatTheJdkPrints)
{
    const DirectRunResult shapes = RunProgram("Shapes", kProjectsDir + "/Shapes");
    EXPECT_EQ(shapes.outcome, Outcome::Ended);
    EXPECT_EQ(shapes.text, "Rectangle 3x4 has area 12\n  and it has corners\n"
                           "Square (a Rectangle 5x5) has area 25\n  and it has corners\n"
                           "Circle of radius 10 has area 314\n"
                           "Square (a Rectangle 2x2) has area 4\n  and it has corners\n"
                           "Total area: 355\nAverage area: 88\nAverage of none: 0\n"
                           "Refused: size must be above 0\nChecked the sizes.\n");
    const DirectRunResult arrays = RunProgram("Arrays", kProjectsDir + "/Arrays");
    EXPECT_EQ(arrays.outcome, Outcome::Ended);
    EXPECT_EQ(arrays.text, "Sorted: -7 0 3 19 42 1000\nSmallest -7, largest 1000\n"
                           "module backwards is eludom\nSame word? false\nequals: true, ==: false\n"
                           "1\t2\t3\t4\t\n2\t4\t6\t8\t\n3\t6\t9\t12\t\n"
                           "Longest name: green\nIndex 6 is outside the array.\n");
}

TEST(ExamplePrograms, BlinkTogglesItsPinOnVirtualTime)
{
    VirtualBoard board;
    const DirectRunResult r = RunImageDirect(LinkImage("Blink", kProjectsDir + "/Blink"), {}, board);
    EXPECT_EQ(r.outcome, Outcome::Ended);
    EXPECT_EQ(r.text, "Blinked 50 times.\n");
    // 100 delays of 50 ms, and no real time spent on them.
    EXPECT_GE(board.Now(), 5'000'000u);
    EXPECT_LT(board.Now(), 5'100'000u);
    EXPECT_TRUE(board.PinState(0).output);
    EXPECT_FALSE(board.PinState(0).driven);
}

TEST(ExamplePrograms, ButtonFollowsThePinsAndTheKnobAndCountsInTheEeprom)
{
    struct Case {
        const char* name;
        bool pressed;
        int storedCount;
        const char* text;
        int countAfter;
    } const cases[] = {
        {"pressed, 4 before", true, 4, "Presses so far: 4\nPressed: 5 in all\n", 5},
        {"not pressed, a new EEPROM", false, 0xFF, "Presses so far: 0\n", 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualBoard board;
        board.eeprom[30000] = static_cast<std::uint8_t>(c.storedCount);
        board.Apply(1, c.pressed);
        board.ApplyAnalog(2, 100);
        DirectRunOptions options;
        options.budget = 2'000'000;   // it loops for ever
        const DirectRunResult r = RunImageDirect(LinkImage("Button", kProjectsDir + "/Button"), options, board);
        EXPECT_EQ(r.outcome, Outcome::OutOfBudget);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(board.eeprom[30000], c.countAfter);
        EXPECT_TRUE(board.PinState(0).output);
        EXPECT_EQ(board.PinState(0).driven, c.pressed) << "the LED follows the button";
        EXPECT_FALSE(board.PinState(1).output);
        const VirtualBoard::Slot* pwm = nullptr;
        for (const VirtualBoard::Slot& slot : board.Slots())
            if (slot.kind == VirtualBoard::Kind::Pwm) pwm = &slot;
        ASSERT_NE(pwm, nullptr);
        EXPECT_EQ(pwm->pin, 3);
        EXPECT_EQ(pwm->a, 101) << "the knob's 100 sets the duty";
        EXPECT_EQ(pwm->b, 156);
    }
}
