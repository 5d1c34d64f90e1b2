// The natives on the virtual board, driven by a board file: each watches, clocks and
// samples its pins on virtual time as the module would, and a trace records every edge.
#include "BoardSetup.h"
#include "SimTestSupport.h"
#include "VirtualBoard.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sim_test;
using Outcome = DirectRunResult::Outcome;

namespace {

// Every change the board reports, in order.
class RecordingTrace : public VirtualBoard::ITrace {
public:
    struct Change {
        std::uint64_t micros;
        int pin;
        bool level;
    };
    void Start(std::uint64_t, const std::array<bool, VirtualBoard::kPinCount>&) override { ++starts; }
    void PinChanged(std::uint64_t micros, int pin, bool level) override { changes.push_back({micros, pin, level}); }
    void Flush(std::uint64_t) override {}

    std::vector<Change> On(int pin) const
    {
        std::vector<Change> out;
        for (const Change& c : changes)
            if (c.pin == pin)
                out.push_back(c);
        return out;
    }
    int starts = 0;
    std::vector<Change> changes;
};

DirectRunResult RunOnBoard(const std::string& program, const std::string& boardFile, VirtualBoard& board,
                           VirtualBoard::ITrace* trace = nullptr)
{
    board.SetSetup(std::make_shared<const BoardSetup>(ParseBoardSetup(boardFile, program + ".board")));
    board.Reset();
    board.AttachTrace(trace);
    DirectRunOptions options;
    options.budget = 50'000'000;
    return RunImageDirect(LinkImage(program, kProgramsDir), options, board);
}

struct BoardCase {
    const char* program;
    const char* board;
    const char* text;
};

class BoardNatives : public testing::TestWithParam<BoardCase> {};

TEST_P(BoardNatives, SeeWhatTheBoardFileAndTheWiresDo)
{
    const BoardCase& c = GetParam();
    VirtualBoard board;
    const DirectRunResult r = RunOnBoard(c.program, c.board, board);
    EXPECT_EQ(r.outcome, Outcome::Ended) << r.text;
    EXPECT_EQ(r.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoardNatives,
    testing::Values(
        BoardCase{"BoardCount", "at 0 pin 7 clock 200\nwire 6 5\n",
                  "clock rising 20\nclock falling 20\npwm rising 100\nquiet 0\n"},
        BoardCase{"BoardPulse", "at 0 pin 7 clock 200\nwire 6 5\nat 50 pin 4 high\n",
                  "clock high 250\nclock low 250\npwm high 30\npwm low 70\ntoo long -1\nnever -1\n"
                  "rc reached 50 ms true\nrc already changed 0\nrc timeout -1\n"},
        BoardCase{"BoardShift", "wire 9 8\nat 10 pin 7 clock 25000\nat 30 pin 7 clock 12500\n",
                  "high msb 001F\nhigh lsb post FFFF\nlow 0000\nevery bit alternates true\npairs alternate true\n"},
        BoardCase{"BoardDac", "wire 6 7\nwire 6 5\nat 400 adc 2 200\n",
                  "dac 64 high 64\ndac 64 low 192\ndac 200 high 200\nperiods in 256 ms 100\n"
                  "adc through wire 200\nadc clamped 255\nadc before 0\nadc after 200\n"},
        BoardCase{"BoardUart", "at 5 uart 1 \"ok!\\n\"\nwire 6 7\n",
                  "from outside: ok! then 10\nnothing more -1\nthrough the wire: wired\n"
                  "ten bytes at 9600 in their time true\n"}),
    [](const testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.program); });

TEST(BoardNatives, RegistersTheBoardDoesNotHaveEndTheProgramNamingThem)
{
    VirtualBoard board;
    const DirectRunResult r = RunOnBoard("BoardRegister", "", board);
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.text, "nothing written is fine\nregister 256: illegal\n");
    EXPECT_EQ(r.refusal, "CPU.readRegister: the simulated module has no hardware register 59 (0x3B)");
}

TEST(BoardTrace, RecordsShiftOutPulsesUartBitsAndPwmEdgesAtTheirTimes)
{
    VirtualBoard board;
    RecordingTrace trace;
    const DirectRunResult r = RunOnBoard("BoardTrace", "", board, &trace);
    ASSERT_EQ(r.outcome, Outcome::Ended) << r.text;
    EXPECT_EQ(trace.starts, 1);

    // shiftOut 0xA5, MSB first: the data is set, then the clock pulses 5 to 15 µs into each
    // 20 µs bit; the clock rises eight times and data is read at those rises.
    const auto clock = trace.On(3);
    ASSERT_EQ(clock.size(), 16u);
    int value = 0;
    for (std::size_t i = 0; i < 16; i += 2) {
        EXPECT_TRUE(clock[i].level);
        EXPECT_FALSE(clock[i + 1].level);
        EXPECT_EQ(clock[i + 1].micros - clock[i].micros, 10u);
        if (i > 0) {
            EXPECT_EQ(clock[i].micros - clock[i - 2].micros, 20u);
        }
        bool data = false;
        for (const auto& c : trace.On(2))
            if (c.micros <= clock[i].micros)
                data = c.level;
        value = value << 1 | (data ? 1 : 0);
    }
    EXPECT_EQ(value, 0xA5);

    const auto pulse = trace.On(4);
    ASSERT_EQ(pulse.size(), 2u);
    EXPECT_EQ(pulse[1].micros - pulse[0].micros, 1000u);

    // "Hi!\n" at 9600 bit/s: per byte a start bit, eight data bits LSB first, a stop bit;
    // a bit lasts 104 or 105 µs. Decoded from the edges at the middles of the bits.
    const auto uart = trace.On(0);
    ASSERT_FALSE(uart.empty());
    EXPECT_TRUE(uart.front().level);   // made an output, idle high
    const auto levelAt = [&](double t) {
        bool level = false;
        for (const auto& c : uart)
            if (static_cast<double>(c.micros) <= t)
                level = c.level;
        return level;
    };
    std::string decoded;
    const double bit = 1e6 / 9600;
    std::size_t at = 1;
    while (at < uart.size()) {
        const double start = static_cast<double>(uart[at].micros);   // a falling edge: the start bit
        ASSERT_FALSE(uart[at].level);
        int byte = 0;
        for (int k = 0; k < 8; ++k)
            byte |= (levelAt(start + (k + 1.5) * bit) ? 1 : 0) << k;
        EXPECT_TRUE(levelAt(start + 9.5 * bit)) << "stop bit";
        decoded.push_back(static_cast<char>(byte));
        while (at < uart.size() && static_cast<double>(uart[at].micros) < start + 9.5 * bit)
            ++at;
        while (at < uart.size() && uart[at].level)
            ++at;
    }
    EXPECT_EQ(decoded, "Hi!\n");

    // PWM 10 ticks high, 30 low for a millisecond: 100 µs high in each 400 µs period.
    const auto pwm = trace.On(5);
    ASSERT_GE(pwm.size(), 6u);
    for (std::size_t i = 0; i + 1 < pwm.size(); ++i)
        EXPECT_EQ(pwm[i + 1].micros - pwm[i].micros, pwm[i].level ? 100u : 300u) << i;
}

TEST(BoardTrace, NothingRecordedWithoutATraceAndNoEventsWithoutAWorld)
{
    VirtualBoard board;
    EXPECT_EQ(board.NextMemoryEvent(), VirtualBoard::kNever);
    board.Advance(1'000'000);
    EXPECT_EQ(board.Now(), 1'000'000u);
    EXPECT_EQ(board.RisingEdges(0), 0u);
}

TEST(BoardWorld, ClocksWiresAndLevelsActAtTheirTimesAndStartAgainAfterAReset)
{
    VirtualBoard board;
    board.SetSetup(std::make_shared<const BoardSetup>(
        ParseBoardSetup("at 1 pin 3 clock 1000\nat 5 pin 3 clock 0\nat 2 pin 4 high\nwire 4 9\n", "w")));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        board.Reset();
        const std::uint64_t start = board.Now();
        board.AdvanceTo(start + 999);
        EXPECT_FALSE(board.ReadPin(3));
        board.AdvanceTo(start + 1000);
        EXPECT_TRUE(board.ReadPin(3));
        board.AdvanceTo(start + 1499);
        EXPECT_TRUE(board.ReadPin(3));
        board.AdvanceTo(start + 1500);
        EXPECT_FALSE(board.ReadPin(3));
        EXPECT_FALSE(board.ReadPin(9));
        board.AdvanceTo(start + 2000);
        EXPECT_TRUE(board.ReadPin(4));
        EXPECT_TRUE(board.ReadPin(9)) << "the wire carries pin 4's level";
        board.AdvanceTo(start + 10'000);
        EXPECT_EQ(board.RisingEdges(3), 4u) << "1, 2, 3 and 4 ms: stopped at 5";
        board.Drive(9, false);
        EXPECT_FALSE(board.ReadPin(9)) << "an output drives its own level";
        board.MakeInput(9);
        EXPECT_TRUE(board.ReadPin(9));
    }
}

} // namespace
