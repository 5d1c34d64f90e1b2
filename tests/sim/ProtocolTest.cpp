// The module's side of the serial protocol, byte by byte, as the PC sees it on the cable.
#include "ModuleWire.h"
#include "ModuleProtocol.h"
#include "SimTestSupport.h"
#include "SimulatedModule.h"

#include "Bytecode.h"

#include <gtest/gtest.h>

#include <random>

using namespace sim_test;
using namespace std::chrono_literals;

namespace {

class Protocol : public ::testing::Test {
protected:
    Protocol() : wire(MakeSimulatedModule()) {}
    // Text of type-3 messages until the stop message; other messages end it too.
    std::string TextUntilStop(Bytes* last = nullptr)
    {
        std::string text;
        for (;;) {
            const Bytes m = wire.Message();
            if (m.empty() || m[0] != 3) {
                if (last) *last = m;
                return text;
            }
            text.append(m.begin() + 1, m.end());
        }
    }
    // Answers each terminal poll with the next typed character (0x13 once they are
    // used up) and collects the terminal text until another message ends it.
    std::string AnswerPollsUntilStop(const std::string& typed, Bytes* last = nullptr)
    {
        std::size_t next = 0;
        std::string text;
        for (;;) {
            const int b = wire.Next();
            if (b < 0) return text + "(silence)";
            if (b == 0x11) {
                if (next < typed.size()) wire.Send({0x12, static_cast<std::uint8_t>(typed[next++])});
                else wire.Send({0x13});
                continue;
            }
            if (b != 0x05) return text + "(stray byte)";
            Bytes m;
            int c;
            while ((c = wire.Next()) >= 0 && c != 0x7E) m.push_back(static_cast<std::uint8_t>(c));
            if (m.empty() || m[0] != 3) {
                if (last) *last = m;
                return text;
            }
            text.append(m.begin() + 1, m.end());
        }
    }
    // Downloads Echo, runs it and takes its prompt; it then polls the terminal.
    void StartEcho()
    {
        wire.ResetForDebugging();
        wire.Download(LinkImage("Echo", kProjectsDir + "/Echo"), false);
        wire.ResetToRun();
        EXPECT_EQ(wire.Message()[0], 3);
        EXPECT_EQ(wire.Message(), (Bytes{3, '\n'}));
    }
    ModuleWire wire;
};

} // namespace

TEST_F(Protocol, CableEchoesAndLoopsRtsToDsr)
{
    wire.Send({0x41, 0x7E, 0x00});   // a module that is not started ignores them
    EXPECT_FALSE(wire.line->Dsr());
    wire.line->SetRts(true);
    EXPECT_TRUE(wire.line->Dsr());
    wire.line->SetRts(false);
    EXPECT_FALSE(wire.line->Dsr());
    EXPECT_TRUE(wire.Silent(200ms));
}

TEST_F(Protocol, ResetWithoutProgramSendsStartAndEndOnly)
{
    wire.ResetToRun();
    EXPECT_TRUE(wire.Silent(300ms));
    const auto status = wire.QueryStatus();
    EXPECT_EQ(status.activity, 3);
}

TEST_F(Protocol, DownloadedProgramRunsAfterResetAndSaysItStopped)
{
    wire.ResetForDebugging();
    wire.Download(LinkImage("Hello", kProjectsDir + "/Hello"), false);
    wire.ResetToRun();
    Bytes last;
    EXPECT_EQ(TextUntilStop(&last), "Hello from the Corvane Brelk!\n1 + 2 + ... + 10 = 55\n");
    EXPECT_EQ(last, Bytes{2});
    // The EEPROM keeps the program: another reset runs it again.
    wire.ResetToRun();
    EXPECT_EQ(TextUntilStop(), "Hello from the Corvane Brelk!\n1 + 2 + ... + 10 = 55\n");
}

TEST_F(Protocol, DebugImageWaitsAtMainForTheDebugger)
{
    wire.ResetForDebugging();
    const Bytes image = LinkImage("Hello", kProjectsDir + "/Hello");
    wire.Download(image, true);
    wire.ResetForDebugging();
    EXPECT_TRUE(wire.Silent(200ms));
    const auto status = wire.QueryStatus();
    const int mainRecord = image[4] << 8 | image[5];
    EXPECT_EQ(status.pc, image[mainRecord + 3] << 8 | image[mainRecord + 4]);
    EXPECT_EQ(status.activity, 0);
    EXPECT_EQ(status.opcode, image[status.pc]);

    // Configuration: total memory, stack base, heap pointer (nothing allocated yet).
    wire.Send({0x08});
    const Bytes config = wire.Packet();
    ASSERT_EQ(config.size(), 8u);
    EXPECT_EQ(config[0], 0x88);
    EXPECT_EQ(config[1] | config[2] << 8, 32768);
    EXPECT_EQ(config[3] | config[4] << 8, image[18] << 8 | image[19]);
    EXPECT_EQ(config[5] | config[6] << 8, 32768 - image[3] - 1);
    EXPECT_EQ(Checksum(config), 0);
}

TEST_F(Protocol, StepAcknowledgesTwiceAndMovesOneInstruction)
{
    wire.ResetForDebugging();
    wire.Download(LinkImage("Hello", kProjectsDir + "/Hello"), true);
    wire.ResetForDebugging();
    const auto before = wire.QueryStatus();
    wire.Send({0x03});
    EXPECT_EQ(wire.Next(), 0x83);
    EXPECT_EQ(wire.Next(), 0x8D);
    const auto after = wire.QueryStatus();
    EXPECT_NE(after.pc, before.pc);   // the first call of a static initializer
    EXPECT_EQ(after.activity, 0);

    // The stack answer: sp, fp and method, then the stack bytes from the base.
    wire.Send({0x07});
    const Bytes stack = wire.Packet();
    ASSERT_GE(stack.size(), 8u);
    EXPECT_EQ(stack[0], 0x87);
    EXPECT_EQ(Checksum(stack), 0);
    const int sp = stack[1] | stack[2] << 8;
    wire.Send({0x08});
    const Bytes config = wire.Packet();
    const int base = config[3] | config[4] << 8;
    EXPECT_EQ(static_cast<int>(stack.size()) - 8, sp - base);
}

TEST_F(Protocol, BreakpointStopsARunningProgramWithAStopMessage)
{
    wire.ResetForDebugging();
    const Bytes image = LinkImage("Hello", kProjectsDir + "/Hello");
    wire.Download(image, true);
    wire.ResetForDebugging();
    const auto start = wire.QueryStatus();
    // Step a few instructions to find an address ahead, then run to it from the start.
    for (int i = 0; i < 5; ++i) {
        wire.Send({0x03});
        wire.Take(2);
    }
    const int target = wire.QueryStatus().pc;
    wire.ResetForDebugging();
    EXPECT_EQ(wire.QueryStatus().pc, start.pc);
    wire.Command(0x0C);
    Bytes block{0x0A, 1, static_cast<std::uint8_t>(target), static_cast<std::uint8_t>(target >> 8)};
    block.push_back(Checksum(block));
    wire.Send(Escape(block));
    EXPECT_EQ(wire.Next(), 0x8A);
    wire.Command(0x04);
    EXPECT_EQ(wire.Message(), Bytes{2});
    EXPECT_EQ(wire.QueryStatus().pc, target);
    // Run leaves the breakpoint it stands on, and the program runs to its end.
    wire.Command(0x04);
    EXPECT_EQ(TextUntilStop(), "Hello from the Corvane Brelk!\n1 + 2 + ... + 10 = 55\n");
    EXPECT_EQ(wire.QueryStatus().activity, 2);
    // Run once more: the end was reported already, so the run is only acknowledged.
    wire.Command(0x04);
    EXPECT_TRUE(wire.Silent(300ms));
}

TEST_F(Protocol, StopHaltsARunningProgramAndMemoryShowsItsStatics)
{
    wire.ResetForDebugging();
    const Bytes image = LinkImage("Forever", kProgramsDir);
    wire.Download(image, false);
    wire.ResetToRun();
    EXPECT_EQ(wire.Message(), (Bytes{3, 's', 't', 'a', 'r', 't'}));
    EXPECT_EQ(wire.Message(), (Bytes{3, '\n'}));
    std::this_thread::sleep_for(50ms);
    wire.Send({0x06});
    EXPECT_EQ(wire.Next(), 0x86);
    EXPECT_TRUE(wire.Silent(100ms));
    EXPECT_EQ(wire.QueryStatus().activity, 0);

    // Memory: 09, address, length (BE16); answer 89, heap pointer, the bytes, one more.
    const int statics = 32768 - image[3] - 1;
    wire.Send({0x09, static_cast<std::uint8_t>(statics >> 8), static_cast<std::uint8_t>(statics), 0, 4});
    const Bytes first = wire.Packet();
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[0], 0x89);
    EXPECT_LT(first[1] << 8 | first[2], statics);   // System.out and friends are allocated
    wire.Command(0x04);
    std::this_thread::sleep_for(50ms);
    wire.Send({0x06});
    EXPECT_EQ(wire.Next(), 0x86);
    wire.Send({0x09, static_cast<std::uint8_t>(statics >> 8), static_cast<std::uint8_t>(statics), 0, 4});
    const Bytes second = wire.Packet();
    ASSERT_EQ(second.size(), 8u);
    EXPECT_NE(Bytes(first.begin() + 3, first.end() - 1), Bytes(second.begin() + 3, second.end() - 1))
        << "the counter moved on";
}

TEST_F(Protocol, MemoryAnswerEscapesFlagAndEscapeBytes)
{
    wire.ResetForDebugging();
    Bytes image = LinkImage("Hello", kProjectsDir + "/Hello");
    wire.Download(image, true);
    wire.ResetForDebugging();
    const int length = static_cast<int>(image.size());
    wire.Send({0x09, 0, 0, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    Bytes raw;
    const Bytes answer = wire.Packet(&raw);
    ASSERT_EQ(answer.size(), image.size() + 4);
    image[0] = 0x1D;
    EXPECT_EQ(Bytes(answer.begin() + 3, answer.end() - 1), image);
    for (std::uint8_t b : raw) EXPECT_NE(b, 0x7E);
}

TEST_F(Protocol, UncaughtExceptionIsReportedWithClassAndPcPlusOne)
{
    wire.ResetForDebugging();
    const Bytes image = LinkImage("Uncaught", kProgramsDir);
    wire.Download(image, false);
    wire.ResetToRun();
    Bytes last;
    EXPECT_EQ(TextUntilStop(&last), "before\n");
    ASSERT_EQ(last.size(), 5u);
    EXPECT_EQ(last[0], 4);
    const int pc = (last[3] << 8 | last[4]) - 1;
    EXPECT_EQ(image.at(pc), 109) << "idiv";   // the division, not throwVMException's athrow
    const DirectRunResult direct = RunImageDirect(image);
    EXPECT_EQ(last[1] << 8 | last[2], direct.uncaughtClass);
}

TEST_F(Protocol, TerminalPollTakesTypedCharactersAndEmptyAnswers)
{
    wire.ResetForDebugging();
    wire.Download(LinkImage("Echo", kProjectsDir + "/Echo"), false);
    wire.ResetToRun();
    EXPECT_EQ(wire.Message()[0], 3);   // the prompt, then its line end
    EXPECT_EQ(wire.Message(), (Bytes{3, '\n'}));
    const std::string typed = "hi\r\r";
    std::size_t next = 0;
    std::string text;
    for (;;) {
        const int b = wire.Next();
        ASSERT_GE(b, 0);
        if (b == 0x11) {
            // The first poll is answered "empty": the program just asks again.
            if (next == 0 && text.empty()) {
                wire.Send({0x13});
                text.push_back('\0');
                continue;
            }
            if (next < typed.size()) wire.Send({0x12, static_cast<std::uint8_t>(typed[next++])});
            else wire.Send({0x13});
            continue;
        }
        ASSERT_EQ(b, 0x05);
        Bytes m;
        int c;
        while ((c = wire.Next()) >= 0 && c != 0x7E) m.push_back(static_cast<std::uint8_t>(c));
        if (m[0] == 2) break;
        text.append(m.begin() + 1, m.end());
    }
    EXPECT_EQ(text, std::string(1, '\0') + "Backwards: ih\n2 characters, first one code 104\nBye.\n");
}

TEST_F(Protocol, UnansweredPollGivesUpAfterAQuarterSecond)
{
    wire.ResetForDebugging();
    wire.Download(LinkImage("Echo", kProjectsDir + "/Echo"), false);
    wire.ResetToRun();
    EXPECT_EQ(wire.Message()[0], 3);
    EXPECT_EQ(wire.Message(), (Bytes{3, '\n'}));
    EXPECT_EQ(wire.Next(), 0x11);
    // No answer: the program polls again after 250 ms.
    EXPECT_EQ(wire.Next(100ms), -1);
    EXPECT_EQ(wire.Next(1000ms), 0x11);
    wire.line->Write(Bytes{0x06});
    // A poll may cross the stop (before or after the echo); then comes the acknowledgement.
    int b = wire.Next();
    while (b == 0x11 || b == 0x06) b = wire.Next();
    EXPECT_EQ(b, 0x86);
}

// A Stop that comes while the program waits for its terminal poll's answer leaves the
// program at the call; after Run it reads exactly what is typed, whatever became of the
// poll the Stop cut short.
TEST_F(Protocol, StopDuringATerminalPollLosesNoInputAndInventsNone)
{
    struct Case {
        const char* name;
        Bytes lateAnswer;     // the PC's answer to the cut-short poll, after the Stop
        std::string typed;    // what the PC answers the polls after Run with
    };
    const Case cases[] = {
        {"poll never answered", {}, "hi\r\r"},
        {"answered empty after the stop", {0x13}, "hi\r\r"},
        {"answered with a character after the stop", {0x12, 'h'}, "i\r\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartEcho();
        ASSERT_EQ(wire.Next(), 0x11);
        wire.line->Write(Bytes{0x06});
        // The poll gives up after 250 ms and comes again: a slow test may see another.
        int b = wire.Next();
        while (b == 0x11 || b == 0x06) b = wire.Next();
        ASSERT_EQ(b, 0x86);
        if (!c.lateAnswer.empty()) wire.Send(c.lateAnswer);
        EXPECT_TRUE(wire.Silent(100ms));
        const auto stopped = wire.QueryStatus();
        EXPECT_EQ(stopped.activity, 0);
        EXPECT_EQ(stopped.opcode, static_cast<int>(Vok::invokestatic)) << "stopped at the call";
        wire.Command(0x04);
        Bytes last;
        EXPECT_EQ(AnswerPollsUntilStop(c.typed, &last), "Backwards: ih\n2 characters, first one code 104\nBye.\n");
        EXPECT_EQ(last, Bytes{2});
    }
}

// The end of a program is reported once; a module that never reported one (it has no
// program) says so on the first Run, so that the PC does not wait for ever.
TEST_F(Protocol, RunAfterTheEndIsOnlyAcknowledged)
{
    wire.ResetForDebugging();
    wire.Command(0x04);
    EXPECT_EQ(wire.Message(), Bytes{2}) << "no program: the first run says so";
    wire.Command(0x04);
    EXPECT_TRUE(wire.Silent(300ms));

    const Bytes uncaught = LinkImage("Uncaught", kProgramsDir);
    wire.Download(uncaught, false);
    wire.ResetToRun();
    Bytes last;
    EXPECT_EQ(TextUntilStop(&last), "before\n");
    EXPECT_EQ(last.at(0), 4);
    wire.Command(0x04);
    EXPECT_TRUE(wire.Silent(300ms)) << "the uncaught exception ended it";
    EXPECT_EQ(wire.QueryStatus().activity, 2);
}

// A program waiting for input is polled "nothing typed" again and again: the module
// waits a little between such polls instead of keeping a core busy, and still takes
// what is typed at once. (Apart at least 5 ms: about 60 polls in 300 ms; spinning
// gives thousands.)
TEST_F(Protocol, AProgramWaitingForInputDoesNotSpin)
{
    StartEcho();
    int polls = 0;
    const auto until = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < until) {
        const int b = wire.Next(300ms);
        ASSERT_EQ(b, 0x11);
        ++polls;
        wire.Send({0x13});
    }
    EXPECT_LT(polls, 150);
    EXPECT_EQ(AnswerPollsUntilStop("ok\r\r"), "Backwards: ko\n2 characters, first one code 111\nBye.\n");
}

TEST_F(Protocol, BadBlocksAreNotAcknowledged)
{
    wire.ResetForDebugging();
    wire.Command(0x0C);
    Bytes block{0x0B, 1};
    block.resize(18, 0x33);
    block.push_back(static_cast<std::uint8_t>(Checksum(block) + 1));
    wire.Send(block);
    EXPECT_TRUE(wire.Silent(300ms));
    // A breakpoint block with a wrong checksum, then a good one: only the good one is taken.
    wire.Send({0x0A, 1, 0x10, 0x00, 0x00});
    EXPECT_TRUE(wire.Silent(300ms));
    Bytes good{0x0A, 0};
    good.push_back(Checksum(good));
    wire.Send(good);
    EXPECT_EQ(wire.Next(), 0x8A);
}

TEST_F(Protocol, HalfABlockIsDroppedAfterASecond)
{
    wire.ResetForDebugging();
    wire.Send({0x0B, 1, 2, 3});
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(wire.QueryStatus().activity, 3);
}

TEST_F(Protocol, LineNoiseNeverStopsTheModuleFromAnsweringAReset)
{
    wire.ResetForDebugging();
    wire.Download(LinkImage("Hello", kProjectsDir + "/Hello"), true);
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        wire.ResetForDebugging();
        Bytes noise(3000);
        for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
        wire.line->Write(noise);
        std::this_thread::sleep_for(100ms);
        while (wire.line->Read() >= 0 || wire.line->WaitReadable(300ms)) {
        }
    }
    wire.ResetForDebugging();
    EXPECT_GE(wire.QueryStatus().pc, 20);
}

TEST(ProtocolOptions, EepromFileKeepsTheProgramForTheNextModule)
{
    TempDir folder;
    SimulatedModuleOptions options;
    options.eepromFile = (folder.path / "eeprom.bin").string();
    {
        ModuleWire wire(MakeSimulatedModule(options));
        wire.ResetForDebugging();
        wire.Download(LinkImage("Hello", kProjectsDir + "/Hello"), false);
    }
    ModuleWire wire(MakeSimulatedModule(options));
    wire.ResetToRun();
    EXPECT_EQ(wire.Message(), (Bytes{3, 'H', 'e', 'l', 'l', 'o', ' ', 'f', 'r', 'o', 'm', ' ', 't', 'h', 'e', ' ',
                                     'C', 'o', 'r', 'v', 'a', 'n', 'e', ' ', 'B', 'r', 'e', 'l', 'k', '!'}));
}

TEST(ProtocolOptions, BaudPacingGivesEachByteItsTimeOnTheWire)
{
    SimulatedModuleOptions options;
    options.baud = ModuleProtocol::kLineSpeed;   // 2880 bytes a second
    ModuleWire wire(MakeSimulatedModule(options));
    const auto start = std::chrono::steady_clock::now();
    wire.Send(Bytes(144, 0x00));   // bytes the idle module ignores; their echoes come paced
    EXPECT_GE(std::chrono::steady_clock::now() - start, 45ms);
}
