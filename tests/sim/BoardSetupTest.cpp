// Board files: what each line means, and what a wrong line is told as.
#include "BoardSetup.h"

#include "EError.h"
#include "TestBasics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Kind = BoardSetup::Event::Kind;

TEST(BoardSetup, ReadsEveryKindOfLine)
{
    const BoardSetup s = ParseBoardSetup("# the example of the manual\n"
                                         "wire 6 7                 # output pin 6 drives input pin 7\n"
                                         "at 250 uart 1 \"ok!\\n\"\n"
                                         "at 1 pin 3 clock 200\n"
                                         "\n"
                                         "   at 150 pin 4 high\n"
                                         "at 210 adc 2 200\r\n"
                                         "at 150 pin 4 low   # same time: after the line above\n"
                                         "at 0.125 pin 9 clock 0\n",
                                         "board.txt");
    ASSERT_EQ(s.wires.size(), 1u);
    EXPECT_EQ(s.wires[0].from, 6);
    EXPECT_EQ(s.wires[0].to, 7);
    EXPECT_EQ(s.WiredFrom(7), 6);
    EXPECT_EQ(s.WiredFrom(6), -1);
    ASSERT_EQ(s.events.size(), 6u);
    struct Expected {
        std::uint64_t at;
        Kind kind;
        int pin, value;
        std::string bytes;
    };
    const Expected expected[] = {
        {125, Kind::Clock, 9, 0, ""},   {1000, Kind::Clock, 3, 200, ""}, {150000, Kind::Level, 4, 1, ""},
        {150000, Kind::Level, 4, 0, ""}, {210000, Kind::Adc, 2, 200, ""}, {250000, Kind::Uart, 1, 0, "ok!\n"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.events[i].at, expected[i].at);
        EXPECT_EQ(s.events[i].kind, expected[i].kind);
        EXPECT_EQ(s.events[i].pin, expected[i].pin);
        EXPECT_EQ(s.events[i].value, expected[i].value);
        EXPECT_EQ(s.events[i].bytes, expected[i].bytes);
    }
}

TEST(BoardSetup, UartStringsTakeCEscapes)
{
    const BoardSetup s = ParseBoardSetup(R"(at 0 uart 1 "a\tb\\c\"d\x41\x4g\101\0z\r\n#")", "b");
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].bytes, std::string("a\tb\\c\"dA\x04g" "A\0z\r\n#", 16));
}

TEST(BoardSetup, WritesWhatItReadsBack)
{
    const std::string text = "wire 1 2\nat 0.5 pin 3 high\nat 7 uart 4 \"\\x00\\\"q\\\\\\n\"\nat 9 adc 5 17\nat 10 pin 6 clock 44\n";
    const BoardSetup first = ParseBoardSetup(text, "b");
    const BoardSetup again = ParseBoardSetup(FormatBoardSetup(first), "b");
    ASSERT_EQ(again.events.size(), first.events.size());
    for (std::size_t i = 0; i < first.events.size(); ++i) {
        EXPECT_EQ(again.events[i].at, first.events[i].at);
        EXPECT_EQ(again.events[i].bytes, first.events[i].bytes);
        EXPECT_EQ(again.events[i].value, first.events[i].value);
    }
    EXPECT_EQ(FormatBoardSetup(again), FormatBoardSetup(first));
}

struct WrongLine {
    std::string text;
    int line;
    const char* expected;   // part of the message
};

class BoardSetupErrors : public testing::TestWithParam<WrongLine> {};

TEST_P(BoardSetupErrors, NameTheFileTheLineAndWhatWasExpected)
{
    const WrongLine& c = GetParam();
    const EError e = ErrorOf([&] { ParseBoardSetup(c.text, "my.board"); });
    EXPECT_TRUE(e.Is(IDE, 57)) << e.Text();
    const std::string message = e.Message();
    EXPECT_NE(message.find("`my.board', line " + std::to_string(c.line) + ":"), std::string::npos) << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoardSetupErrors,
    testing::Values(
        WrongLine{"jump 3", 1, "expected `wire' or `at', found `jump'"},
        WrongLine{"# fine\nwire 6", 2, "expected an input pin number 0 to 15"},
        WrongLine{"wire 6 16", 1, "found `16'"},
        WrongLine{"wire -1 3", 1, "an output pin number 0 to 15"},
        WrongLine{"wire 4 4", 1, "two different pins"},
        WrongLine{"wire 1 2\nwire 3 2", 2, "pin 2 is already driven by the wire from pin 1"},
        WrongLine{"wire 1 2\nwire 2 1", 2, "loop"},
        WrongLine{"wire 1 2\nat 5 pin 2 high", 2, "pin 2 is already driven by the wire from pin 1"},
        WrongLine{"at pin 3 high", 1, "a time in milliseconds"},
        WrongLine{"at 1.2345 pin 3 high", 1, "up to three decimals"},
        WrongLine{"at -4 pin 3 high", 1, "found `-4'"},
        WrongLine{"at 99999999999 pin 3 high", 1, "a time in milliseconds"},
        WrongLine{"at 1 pin 3", 1, "`high', `low' or `clock' after the pin"},
        WrongLine{"at 1 pin 3 up", 1, "found `up'"},
        WrongLine{"at 1 pin 3 clock", 1, "a frequency in Hz"},
        WrongLine{"at 1 pin 3 clock 500001", 1, "a frequency in Hz, 0 to 500000"},
        WrongLine{"at 1 pin 3 clock 2.5", 1, "found `2.5'"},
        WrongLine{"at 1 adc 2 256", 1, "an ADC reading 0 to 255"},
        WrongLine{"at 1 adc 2", 1, "an ADC reading"},
        WrongLine{"at 1 uart 1 ok", 1, "the bytes as a quoted string"},
        WrongLine{"at 1 uart 1 \"ok", 1, "closing \""},
        WrongLine{"at 1 uart 1 \"\"", 1, "at least one byte"},
        WrongLine{"at 1 uart 1 \"\\q\"", 1, "unknown escape \\q"},
        WrongLine{"at 1 uart 1 \"\\xZZ\"", 1, "hexadecimal digits"},
        WrongLine{"at 1 uart 1 \"\\777\"", 1, "above \\377"},
        WrongLine{"at 1 spi 1 2", 1, "`pin', `adc' or `uart' after the time"},
        WrongLine{"at 1 pin 3 high now", 1, "the end of the line, found `now'"},
        WrongLine{"wire 1 2 3", 1, "the end of the line"},
        WrongLine{std::string("at 1 pin 3 high\n\0", 17), 2, "zero byte"}));

TEST(BoardSetup, AFileThatCannotBeReadIsIde2)
{
    for (const char* path : {"/nonexistent/folder/x.board", "/"}) {
        const EError e = ErrorOf([&] { ReadBoardFile(path); });
        EXPECT_TRUE(e.Is(IDE, 2)) << e.Text();
    }
}

TEST(BoardSetup, AFileIsReadWhole)
{
    const TempDir dir;
    const std::string path = (dir.path / "b.board").string();
    std::ofstream(path) << "wire 0 1\nat 3 pin 2 high";
    const BoardSetup s = ReadBoardFile(path);
    EXPECT_EQ(s.wires.size(), 1u);
    EXPECT_EQ(s.events.size(), 1u);
}

} // namespace
