// The command set against a fake module: the exact bytes of every command, the answers,
// the reset, the download, the terminal queue and the module's messages.
#include "DeviceTestSupport.h"

#include "CVOKLinker.h"
#include "ProgramFit.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Each test runs a real TSXComm against a FakeModule on the base fixture's line, with the port
// opened before the test body.
class Commands : public DeviceTest {
protected:
    void SetUp() override { OpenPort(); }
    // Built from the base fixture's line while the fixture is constructed, so it is already
    // attached when SetUp opens the port.
    FakeModule module{*line};
};

struct StatusCase {
    const char* name;
    Bytes wire;
    int error;   // IDE code; 0 for a good answer
    // For IDE-10, the value the message must show as "$" and two hex digits: the answer's length
    // counted with its checksum (7 in SevenBytes) or the wrong type byte ($88).
    int errorValue;
};

class QueryStatusTable : public Commands, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(QueryStatusTable, Answers)
{
    const StatusCase& c = GetParam();
    // AnswerAfter's count matches the bytes the command sends: 1 for the status query here, 5 for
    // the heap query further on.
    line->AnswerAfter(1, c.wire);
    int pc = 0, activity = 0, opcode = 0;
    if (!c.error) {
        comm->QueryStatus(pc, activity, opcode);
        EXPECT_EQ(pc, 4095);
        EXPECT_EQ(activity, 1);
        EXPECT_EQ(opcode, 0x0F);
        return;
    }
    EError e = ErrorOf([&] { comm->QueryStatus(pc, activity, opcode); });
    EXPECT_TRUE(e.Is(IDE, c.error)) << e.Text();
    if (c.error == 10) {
        char value[8];
        // For example 0x88 gives "$88", the form the message must contain.
        std::snprintf(value, sizeof value, "$%2.2X", c.errorValue);
        EXPECT_NE(std::string(e.Message()).find(value), std::string::npos) << e.Message();
    }
}

// The checksums here make payload plus checksum sum to zero modulo 256: 0x81+0x00+0x10+0x01+0x0F
// is 0xA1, so 0x5F. WrongChecksum's 0x5E is one off. WrongType's 0x58 is right for 0x88, so only
// its type is wrong.
INSTANTIATE_TEST_SUITE_P(
    Status, QueryStatusTable,
    ::testing::Values(StatusCase{"Good", {0x7E, 0x81, 0x00, 0x10, 0x01, 0x0F, 0x5F, 0x7E}, 0, 0},
                      StatusCase{"SevenBytes", {0x7E, 0x81, 0x00, 0x10, 0x01, 0x0F, 0x00, 0x5F, 0x7E}, 10, 7},
                      StatusCase{"WrongChecksum", {0x7E, 0x81, 0x00, 0x10, 0x01, 0x0F, 0x5E, 0x7E}, 9, 0},
                      StatusCase{"WrongType", {0x7E, 0x88, 0x00, 0x10, 0x01, 0x0F, 0x58, 0x7E}, 10, 0x88}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, QueriesSendTheirBytesAndDecodeTheAnswers)
{
    int a = 0, b = 0, c = 0;
    comm->QueryConfig(a, b, c);
    EXPECT_EQ(Written(), (Bytes{0x08}));
    // 0x8000 is the 32 768 bytes of memory that the refusal test at the end relies on.
    EXPECT_EQ(a, 0x8000);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);

    TStackAnswer stack;
    comm->QueryStack(stack);
    EXPECT_EQ(Written(), (Bytes{0x07}));
    // 0x7E, the frame flag, must come back as an ordinary data byte.
    EXPECT_EQ(stack.bytes, (Bytes{0xAA, 0x7E, 0xBB}));
    EXPECT_EQ(stack.words, (std::array<int, 3>{0x10, 0x20, 0x30}));

    std::uint8_t memory[4] = {};
    int heap = 0;
    comm->QueryHeap(0x7E01, 4, heap, memory);
    // The address 0x7E01 and the length 4 go out high byte first. The address's 0x7E travels as
    // the escape pair 0x7D 0x5E.
    EXPECT_EQ(Written(), (Bytes{0x09, 0x7D, 0x5E, 0x01, 0x00, 0x04}));
    EXPECT_EQ(heap, 0x1234);
    EXPECT_EQ(Bytes(memory, memory + 4), (Bytes{1, 2, 3, 4}));
}

TEST_F(Commands, ShortOrWrongAnswers)
{
    TStackAnswer stack;
    line->AnswerAfter(1, FakeModule::Packet({0x87, 0x01}));   // a head too short to hold the words
    EXPECT_ERROR(comm->QueryStack(stack), IDE, 10);
    // A packet built with false carries a wrong checksum, and the stack query reports IDE-9.
    line->AnswerAfter(1, FakeModule::Packet({0x87, 1, 2, 3, 4, 5, 6, 7}, false));
    EXPECT_ERROR(comm->QueryStack(stack), IDE, 9);
    std::uint8_t memory[4];
    int heap = 0;
    // For the heap query, a short answer or one of the wrong type (0x88) is expected to give
    // IDE-10.
    line->AnswerAfter(5, FakeModule::Packet({0x89, 0, 0, 1, 2, 3}, false));
    EXPECT_ERROR(comm->QueryHeap(0, 4, heap, memory), IDE, 10);
    line->AnswerAfter(5, FakeModule::Packet({0x88, 0, 0, 1, 2, 3, 4, 0}, false));
    EXPECT_ERROR(comm->QueryHeap(0, 4, heap, memory), IDE, 10);
}

TEST_F(Commands, Breakpoints)
{
    struct Case { std::vector<std::int32_t> addresses; int extra; Bytes block; };
    // Each block is command 0x0C, then 0x0A, the count, each address low byte first, and a
    // checksum over everything but the command: 0x0A+0x02+0x23+0x01+0x56+0x04 is 0x8A, so 0x76. A
    // nonzero extra goes out as one more address, making a count of 3.
    const Case cases[] = {
        {{0x0123, 0x0456}, 0, {0x0C, 0x0A, 0x02, 0x23, 0x01, 0x56, 0x04, 0x76}},
        {{0x0123, 0x0456}, 0x0200, {0x0C, 0x0A, 0x03, 0x23, 0x01, 0x56, 0x04, 0x00, 0x02, 0x73}},
        {{}, 0, {0x0C, 0x0A, 0x00, 0xF6}},
    };
    for (const Case& c : cases) {
        comm->DownloadBreakpoints(c.addresses, c.extra);
        EXPECT_EQ(Written(), c.block);
    }
    // 127 addresses are refused with IDE-11 before any byte is written.
    std::vector<std::int32_t> tooMany(127, 0x10);
    EXPECT_ERROR(comm->DownloadBreakpoints(tooMany, 0), IDE, 11);
    EXPECT_TRUE(Written().empty());
}

TEST_F(Commands, DownloadSendsMarkedBlocksAndReportsProgress)
{
    host.worker = true;
    // 33 bytes make three 16-byte blocks. The last holds only image[32] (value 33), then zero
    // padding. image[20] is set to the frame flag 0x7E to make its block need escaping.
    Bytes image(33);
    for (int i = 0; i < 33; ++i) image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    image[20] = 0x7E;
    comm->DownloadVokFile(image, true);
    // The image is changed in place, and its first byte afterwards depends on the second argument:
    // 0x1D after true, 0xA4 after false.
    EXPECT_EQ(image[0], 0x1D);
    ASSERT_EQ(module.blocksReceived.size(), 3u);
    // Byte 1 marks the first block and data starts at byte 2, so byte 6 of the second block is
    // image[16 + 4].
    EXPECT_EQ(module.blocksReceived[0][1], 1);
    EXPECT_EQ(module.blocksReceived[1][1], 0);
    EXPECT_EQ(module.blocksReceived[2][1], 0);
    EXPECT_EQ(module.blocksReceived[1][2 + 4], 0x7E);
    EXPECT_EQ(module.blocksReceived[2][2], 33);
    EXPECT_EQ(module.blocksReceived[2][3], 0) << "padding after the image's end";
    EXPECT_TRUE(TSXComm::VerifyChecksum(module.blocksReceived[2]));
    const Bytes wire = Written();
    // Each block is 19 bytes on the wire, after a single leading byte, which is all an empty image
    // writes. The escaped 0x7E adds one byte.
    EXPECT_EQ(wire.size(), 1u + 19 + 20 + 19) << "the block holding 0x7E takes 20 bytes";
    // Three blocks get one progress step each.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"max 3", "position 0", "position 1", "position 2"}));

    comm->DownloadVokFile(image, false);
    EXPECT_EQ(image[0], 0xA4);
}

TEST_F(Commands, DownloadProgressStepsAndEmptyImage)
{
    host.worker = true;
    Bytes image(16 * 45, 0x00);
    comm->DownloadVokFile(image, false);
    std::vector<std::string> expected{"max 45"};
    // With 45 blocks, progress is reported every second block: 0, 2, ..., 44.
    for (int i = 0; i < 45; i += 2) expected.push_back("position " + std::to_string(i));
    EXPECT_EQ(host.calls, expected);

    // Drops what the first download wrote, so the check below sees only the empty image's bytes.
    Written();
    Bytes none;
    comm->DownloadVokFile(none, false);
    EXPECT_EQ(Written(), (Bytes{0x0C}));
}

TEST_F(Commands, DownloadCanBeCancelled)
{
    host.worker = true;
    // A cancelled download fails with IDE-45 before any block reaches the module.
    host.cancelled = true;
    Bytes image(64);
    EXPECT_ERROR(comm->DownloadVokFile(image, false), IDE, 45);
    EXPECT_TRUE(module.blocksReceived.empty());
}

struct ResetCase {
    const char* name;
    // The bytes the module sends after the reset. version is what VersionText must return
    // afterwards.
    Bytes startup;
    bool runOnly;
    int error;
    const char* version;
};

class ResetTable : public Commands, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetTable, StartsUp)
{
    const ResetCase& c = GetParam();
    module.startup = c.startup;
    if (c.error)
        EXPECT_ERROR(comm->Reset(c.runOnly), IDE, c.error);
    else
        comm->Reset(c.runOnly);
    EXPECT_EQ(comm->VersionText(), c.version);
    const Bytes written = Written();
    // The debug request 0x0E is written only by a full reset that heard the start byte. A silent
    // module fails with IDE-22 before that point.
    EXPECT_EQ(written, c.runOnly || c.error == 22 ? Bytes{} : Bytes{0x0E});
    // DTR must end low whether the reset worked or failed.
    EXPECT_FALSE(line->dtr);
}

// Bytes before the start byte 0x0F are skipped, and the byte after it is the version, shown as
// "$53". A run-only reset passes over a 0x0E in between. Version $41 is refused with IDE-52,
// though its text is still kept.
INSTANTIATE_TEST_SUITE_P(
    Reset, ResetTable,
    ::testing::Values(ResetCase{"RequestThenEndLoad", {0x0F, 0x53}, false, 0, "$53"},
                      ResetCase{"NoiseBeforeStartLoad", {0x00, 0x42, 0x0F, 0x5F}, false, 0, "$5F"},
                      ResetCase{"RunOnly", {0x0F, 0x50}, true, 0, "$50"},
                      ResetCase{"RunOnlyAcceptsARequestByte", {0x0F, 0x0E, 0x51}, true, 0, "$51"},
                      ResetCase{"IncompatibleFirmware", {0x0F, 0x41}, false, 52, "$41"},
                      ResetCase{"Silent", {}, false, 22, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, ResetAcceptsEitherOrderAfterStartLoad)
{
    // The echo of the debug request may come after the start-up byte.
    line->echo = false;
    // With echo off, the module itself sends the 0x0E after the version. PendingEchoes at 0 shows
    // that this late byte was taken as the request's echo.
    module.startup = {0x0F, 0x53, 0x0E};
    comm->Reset(false);
    EXPECT_EQ(comm->VersionText(), "$53");
    EXPECT_EQ(comm->PendingEchoes(), 0);
}

TEST_F(Commands, ResetGivesUpOnAModuleThatNeverStarts)
{
    // A byte every 3 s, never 0x0F: the 10 s limit ends it with IDE-43.
    module.startup = {};
    // Bytes arrive at 0, 3 000, ..., 18 000 ms. The line never stays silent long, so only the
    // overall 10 s limit can end the wait.
    for (int t = 0; t < 20000; t += 3000) line->SendAt(t, {0x55});
    EXPECT_ERROR(comm->Reset(false), IDE, 43);
    EXPECT_GT(clock.Elapsed(), 10000);
    EXPECT_LE(clock.Elapsed(), 12002);
}

TEST_F(Commands, RunStepStop)
{
    // Run, Stop and Step write 0x04, 0x06 and 0x03.
    comm->Run();
    EXPECT_TRUE(comm->IsRunning());
    EXPECT_EQ(Written(), (Bytes{0x04}));
    comm->Stop();
    EXPECT_FALSE(comm->IsRunning());
    EXPECT_EQ(Written(), (Bytes{0x06}));
    comm->Step();
    EXPECT_EQ(Written(), (Bytes{0x03}));
    EXPECT_GE(host.stopJogs, 3) << "every SetRunning stops jogging";

    // Without an acknowledgement, Run fails with IDE-22 and the running flag stays clear.
    module.acknowledge = false;
    EXPECT_ERROR(comm->Run(), IDE, 22);
    EXPECT_FALSE(comm->IsRunning()) << "a run that was not acknowledged is not running";
}

TEST_F(Commands, TerminalQueue)
{
    line->echo = false;
    // 500 characters fill the queue, and the 501st is refused with IDE-53.
    for (int i = 0; i < 500; ++i) comm->QueueTerminalChar(static_cast<char>('a' + i % 26));
    EXPECT_ERROR(comm->QueueTerminalChar('!'), IDE, 53);
    comm->SendTerminalChar();
    comm->SendTerminalChar();
    // Each send writes 0x12 and then the oldest queued character. Two sends leave 498 queued,
    // making room for the '!' again.
    EXPECT_EQ(Written(), (Bytes{0x12, 'a', 0x12, 'b'}));
    EXPECT_EQ(comm->TerminalQueueCount(), 498);
    comm->QueueTerminalChar('!');
}

// Uncaught exceptions need a linked program: Hello from the examples.
class Exceptions : public Commands {
protected:
    // Links Hello from CORVANE_DATA with its lib folder. It takes main's code offset in class 0 as
    // pc, and the linker's file and line for that pc as what the report must name.
    void SetUp() override
    {
        Commands::SetUp();
        const char* data = std::getenv("CORVANE_DATA");
        ASSERT_TRUE(data);
        const std::string hello = std::string(data) + "/Projects/Hello";
        linker.Link("Hello", hello + ";" + std::string(data) + "/lib");
        host.linker = &linker;
        CJavaClass& c = linker.ClassAt(0);
        classOffset = linker.ClassOffset(c);
        for (int m = 0; m < c.MethodCount(); ++m)
            if (c.MethodName(m) == "main") pc = c.CodeOffset(m);
        expectedFile = linker.TranslatePc(pc, expectedLine, jpc);
        className = c.DottedName();
    }
    Bytes Message() const
    {
        // 0x05, 0x04, the class offset and pc + 1, each high byte first, then the 0x7E flag.
        return {0x05, 0x04, std::uint8_t(classOffset >> 8), std::uint8_t(classOffset), std::uint8_t((pc + 1) >> 8),
                std::uint8_t(pc + 1), 0x7E};
    }
    CVOKLinker linker;
    int classOffset = 0, pc = 0, jpc = 0, expectedLine = 0;
    std::string expectedFile, className;
};

TEST_F(Exceptions, ReportedWithTheSourceLineAndDebuggingEnds)
{
    // With host.owned set, the fake host's EndDebug destroys comm, which the test then sees as
    // null.
    host.owned = &comm;
    comm->ProcessReceivedData(Message(), &linker);
    EXPECT_FALSE(comm) << "EndDebug destroyed the connection after the handling returned";
    EXPECT_EQ(host.calls, (std::vector<std::string>{"EndDebug"}));
    ASSERT_GE(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[sink.lines.size() - 2], "[Error IDE-0028] Unhandled exception in JVM: " + className);
    EXPECT_EQ(sink.lines.back(), "Exception thrown in file '" + expectedFile + "' at line " +
                                     std::to_string(expectedLine));
}

TEST_F(Exceptions, InsideAWaitTheWaitGivesUpAndTheConnectionEndsAfterwards)
{
    host.owned = &comm;
    Bytes chunk = Message();
    chunk.push_back(0x83);   // the acknowledgement never read
    line->AnswerAfter(1, chunk);
    EError e = ErrorOf([&] { comm->Step(); });
    EXPECT_TRUE(e.Is(IDE, 28)) << e.Text();
    EXPECT_FALSE(comm);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"EndDebug"}));
    EXPECT_EQ(CountLines(sink, "[Error IDE-0028] Unhandled exception in JVM: " + className), 0)
        << "the waiting operation's caller reports it, once";
}

TEST_F(Exceptions, RestOfTheChunkIsDropped)
{
    Bytes chunk = Message();
    // A terminal message in the same chunk after the exception. Its 'x' must not reach the
    // terminal.
    for (std::uint8_t b : Bytes{0x05, 0x03, 'x', 0x7E}) chunk.push_back(b);
    comm->ProcessReceivedData(chunk, &linker);
    EXPECT_EQ(host.terminal, "");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"EndDebug"}));
}

// The program is over on the module whether or not its exception can be named: IDE-42,
// told once, and debugging ends (as the test mode ends), instead of waiting for a stop
// that will never come.
TEST_F(Exceptions, UnresolvableGivesIDE42AndDebuggingEnds)
{
    const struct {
        const char* name;
        int classOffset;
        Bytes message;   // empty: Message() with that class offset
        const char* reported;
    } cases[] = {
        {"no class there", 1, {}, "[ Error IDE-0042] Unknown unhandled exception in JVM (1)."},
        {"too short to name one", 0, {0x05, 0x04, 0x00, 0x7E}, "[ Error IDE-0042] Unknown unhandled exception in JVM (0)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh connection with the host's calls and the sink cleared, so only
        // that case's report and EndDebug are counted.
        comm = std::make_unique<TSXComm>(port, &host, clock);
        host.calls.clear();
        sink.lines.clear();
        classOffset = c.classOffset;
        // An empty message in the case stands for Message() built with the case's class offset.
        comm->ProcessReceivedData(c.message.empty() ? Message() : c.message, &linker);
        EXPECT_EQ(sink.lines, std::vector<std::string>{c.reported});
        EXPECT_EQ(host.calls, (std::vector<std::string>{"EndDebug"}));
    }

    // Inside a wait, the wait gives up with it and its caller tells it.
    comm = std::make_unique<TSXComm>(port, &host, clock);
    port.Open();
    host.calls.clear();
    sink.lines.clear();
    classOffset = 1;
    // The exception comes as Step's answer. Step fails with IDE-42 and the sink stays empty,
    // because reporting is left to Step's caller.
    line->AnswerAfter(1, Message());
    EXPECT_ERROR(comm->Step(), IDE, 42);
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"EndDebug"}));
}

TEST_F(Exceptions, TestModeEndsWithTheException)
{
    TestMode(true);
    comm->ProcessReceivedData(Message(), &linker);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"TestModeEnd " + className}));
    host.calls.clear();
    // A message of type 0x02 also ends test mode, this time with no class named.
    comm->ProcessReceivedData(Bytes{0x05, 0x02, 0x7E}, &linker);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"TestModeEnd"}));
}

} // namespace

// Before a download the module's memory is asked: a program whose image and statics
// leave its stack and heap too little is refused (the fake module has 32 768 bytes).
TEST_F(Commands, AProgramThatDoesNotFitTheModuleIsRefused)
{
    struct Case {
        int room;
        bool fits;
    };
    // kMinimumStackAndHeap bytes of room still fit, and one byte fewer fails with LNK-8, as do 0
    // and a negative room. The one message line must state the room.
    for (const Case c : {Case{20000, true}, Case{CVOKLinker::kMinimumStackAndHeap, true},
                         Case{CVOKLinker::kMinimumStackAndHeap - 1, false}, Case{0, false}, Case{-27515, false}}) {
        SCOPED_TRACE(std::to_string(c.room) + " bytes of room");
        sink.lines.clear();
        if (c.fits) {
            CheckProgramFits(*comm, c.room);
            EXPECT_TRUE(sink.lines.empty());
        } else {
            EXPECT_ERROR(CheckProgramFits(*comm, c.room), LNK, 8);
            ASSERT_EQ(sink.lines.size(), 1u);
            EXPECT_NE(sink.lines[0].find("leaves " + std::to_string(c.room) + " bytes"), std::string::npos)
                << sink.lines[0];
        }
        // Each check starts by writing the configuration query, whether the program fits or not.
        EXPECT_EQ(Written().front(), 0x08) << "the configuration query";
    }
}
