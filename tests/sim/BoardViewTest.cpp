// The board as a program leaves it, seen through the published view of an in-process
// module, the world's levels reaching the program, and real time against virtual time.
#include "BoardView.h"
#include "ModuleWire.h"
#include "SimTestSupport.h"
#include "SimulatedModule.h"
#include "WallClock.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace sim_test;
using namespace std::chrono_literals;

namespace {

// A wall clock that only counts: a wait moves it to the wait's end at once, and the
// time waited is kept.
class CountingClock : public IWallClock {
public:
    Clock::time_point Now() override { return Clock::time_point(Clock::duration(now.load())); }
    void WaitUntil(IModuleSide&, Clock::time_point until) override
    {
        const auto to = until.time_since_epoch().count();
        if (to > now.load()) {
            waited += to - now.load();
            now = to;
        }
    }
    Clock::duration Waited() const { return Clock::duration(waited.load()); }

private:
    std::atomic<Clock::rep> now{0};
    std::atomic<Clock::rep> waited{0};
};

struct ViewedModule {
    explicit ViewedModule(bool realTime)
        : view(std::make_shared<BoardView>(realTime)), clock(std::make_shared<CountingClock>()), wire(Make(view, clock))
    {
    }
    static std::shared_ptr<SimLine> Make(const std::shared_ptr<BoardView>& view,
                                         const std::shared_ptr<CountingClock>& clock)
    {
        SimulatedModuleOptions options;
        options.view = view;
        options.wallClock = clock;
        return MakeSimulatedModule(options);
    }
    // Downloads the program and starts it.
    void Start(const std::string& mainClass)
    {
        wire.ResetForDebugging();
        wire.Download(LinkImage(mainClass, kProgramsDir), false);
        wire.ResetToRun();
    }
    // Terminal text up to the stop message.
    std::string TextUntilStop()
    {
        std::string text;
        for (Bytes m = wire.Message(); !m.empty() && m[0] == 3; m = wire.Message()) text.append(m.begin() + 1, m.end());
        return text;
    }
    // A command answered after the program stopped: the module published the board
    // before it read it.
    BoardSnapshot SampleAfterStop()
    {
        wire.QueryStatus();
        return view->Sample();
    }
    std::shared_ptr<BoardView> view;
    std::shared_ptr<CountingClock> clock;
    ModuleWire wire;
};

TEST(BoardView, ShowsTheBoardAProgramLeavesAndGivesItTheLevelsAppliedOutside)
{
    ViewedModule module(false);
    module.view->Apply(8, true);
    module.view->ApplyAnalog(7, 200);
    module.Start("BoardSetter");
    EXPECT_EQ(module.TextUntilStop(), "adc 200 pin8 true\n");
    const BoardSnapshot s = module.SampleAfterStop();

    EXPECT_TRUE(s.pins[3].output && s.pins[3].level);
    EXPECT_TRUE(s.pins[4].output && !s.pins[4].level);
    EXPECT_TRUE(!s.pins[8].output && s.pins[8].level && s.pins[8].applied);
    EXPECT_EQ(s.pins[7].analog, 200);
    EXPECT_EQ(s.eeprom[30000], 0x5A);
    EXPECT_GE(s.micros, 5000u) << "the delay passed on the board's clock";

    int adcs = 0, pwms = 0;
    for (const BoardSnapshot::Slot& slot : s.peripherals) {
        if (slot.kind == VirtualBoard::Kind::Adc) {
            ++adcs;
            EXPECT_EQ(slot.pin, 7);
            EXPECT_EQ(slot.level, 200);
        } else if (slot.kind == VirtualBoard::Kind::Pwm) {
            ++pwms;
            EXPECT_EQ(slot.pin, 5);
            EXPECT_EQ(slot.a, 10);
            EXPECT_EQ(slot.b, 30);
        }
    }
    EXPECT_EQ(adcs, 1);
    EXPECT_EQ(pwms, 1);
}

TEST(BoardView, LevelsAppliedOutsideSurviveAReset)
{
    ViewedModule module(false);
    module.view->Apply(8, true);
    module.view->ApplyAnalog(7, 17);
    module.Start("BoardSetter");
    EXPECT_EQ(module.TextUntilStop(), "adc 17 pin8 true\n");
    module.view->Apply(8, false);
    module.wire.ResetToRun();
    EXPECT_EQ(module.TextUntilStop(), "adc 17 pin8 false\n");
}

TEST(BoardView, InputsOutsideTheBoardAreIgnoredOrClamped)
{
    struct Case {
        int pin, value, applied;
    } const cases[] = {{-1, 100, 0}, {16, 100, 0}, {0, -5, 0}, {15, 300, 255}, {2, 99, 99}};
    BoardView view;
    for (const Case& c : cases) {
        view.ApplyAnalog(c.pin, c.value);
        view.Apply(c.pin, true);
        EXPECT_EQ(view.AppliedAnalog(c.pin), c.applied) << "pin " << c.pin;
        EXPECT_EQ(view.Applied(c.pin), c.pin >= 0 && c.pin < 16) << "pin " << c.pin;
    }
}

// The same one-second wait on a module that keeps real time and on one that does not:
// both clocks advance by the wait, only the real one waits for it on the wall clock.
TEST(BoardView, RealTimeTakesTheWaitVirtualTimeOnlyCountsIt)
{
    for (const bool realTime : {false, true}) {
        SCOPED_TRACE(realTime ? "real time" : "virtual time");
        ViewedModule module(realTime);
        module.Start("OneSecond");
        EXPECT_EQ(module.wire.Message(), (Bytes{3, 'b', 'e', 'f', 'o', 'r', 'e'}));
        EXPECT_EQ(module.wire.Message(), (Bytes{3, '\n'}));
        EXPECT_EQ(module.TextUntilStop(), "after\n");
        // A new module's clock starts at 0 and only the program moved it.
        const std::uint64_t advanced = module.SampleAfterStop().micros;
        EXPECT_GE(advanced, 1'000'000u);
        EXPECT_LT(advanced, 1'100'000u);
        if (realTime) {
            EXPECT_GE(module.clock->Waited(), 1s) << "the real-time module waited for the wall clock";
            EXPECT_LE(module.clock->Waited(), std::chrono::microseconds(advanced));
        } else {
            EXPECT_EQ(module.clock->Waited(), 0s);
        }
    }
}

// In real time the timer takes its time too, but instructions run at full speed: the
// module's clock runs ahead of the wall clock while the program only computes.
TEST(BoardView, RealTimeKeepsTheTimerButNotTheInstructionsToTheWallClock)
{
    ViewedModule module(true);
    module.Start("TimerThenCount");
    EXPECT_EQ(module.TextUntilStop(), "timed\ncounted\n");
    const auto virtualTime = std::chrono::microseconds(module.SampleAfterStop().micros);
    EXPECT_GE(module.clock->Waited(), 300ms) << "the timer's wait was taken";
    EXPECT_LT(module.clock->Waited(), virtualTime) << "the computing was not held to the wall clock";
}

} // namespace
