// The transport: escaping, packets, checksums, time limits, echoes and the collection of
// module messages, byte for byte.
#include "DeviceTestSupport.h"

namespace {

// Each test in this group starts with the port opened by OpenPort, so the transport can write and
// read at once.
class Transport : public DeviceTest {
protected:
    void SetUp() override { OpenPort(); }
};

TEST_F(Transport, EscapesFlagAndEscapeBytesAndCountsEchoes)
{
    // With echo off the line returns nothing by itself, so the pending echo count can only drop
    // when a test sends the echo bytes.
    line->echo = false;
    // 0x7E goes out as 7D 5E and 0x7D as 7D 5D, each the byte XOR 0x20 after an escape. 0x20 is
    // sent as is, and no flag bytes are added around the data.
    comm->TransmitPacket(Bytes{0x01, 0x7E, 0x02, 0x7D, 0x20});
    EXPECT_EQ(Written(), (Bytes{0x01, 0x7D, 0x5E, 0x02, 0x7D, 0x5D, 0x20}));
    // Seven, not five: one echo is expected for every byte put on the wire, escapes included.
    EXPECT_EQ(comm->PendingEchoes(), 7);
    comm->SendByte(0x7E);   // a single byte is never escaped
    EXPECT_EQ(Written(), (Bytes{0x7E}));
    // The single byte adds one echo to the seven already pending, giving 8.
    EXPECT_EQ(comm->PendingEchoes(), 8);
}

// One received-packet case: the raw wire bytes, the size of the buffer handed to ReceivePacket,
// and either the expected payload or the IDE code that must be thrown.
struct PacketCase {
    const char* name;
    Bytes wire;
    // The payload must be shorter than this: five bytes fit in six, while six bytes in six fail
    // with IDE 11.
    std::size_t capacity;
    Bytes payload;   // expected, when no error
    int error;       // IDE code, 0 for none
};

class ReceivePacketTable : public Transport, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(ReceivePacketTable, Decodes)
{
    const PacketCase& c = GetParam();
    line->Send(c.wire);
    std::vector<std::uint8_t> buffer(c.capacity);
    if (c.error) {
        // Error cases check only the thrown code; the buffer's contents are not looked at.
        EXPECT_ERROR(comm->ReceivePacket(buffer), IDE, c.error);
        return;
    }
    const std::size_t size = comm->ReceivePacket(buffer);
    // Trimmed to the returned size so the bytes past the payload take no part in the comparison.
    buffer.resize(size);
    EXPECT_EQ(buffer, c.payload);
}

// Opening flags may repeat, and an escape cut short by the closing flag is dropped rather than
// applied to it.
INSTANTIATE_TEST_SUITE_P(
    Packets, ReceivePacketTable,
    ::testing::Values(
        PacketCase{"Plain", {0x7E, 0x81, 0x00, 0x10, 0x01, 0x0F, 0x5F, 0x7E}, 100, {0x81, 0x00, 0x10, 0x01, 0x0F, 0x5F}, 0},
        PacketCase{"RepeatedOpeningFlags", {0x7E, 0x7E, 0x7E, 0x81, 0x00, 0x10, 0x01, 0x0F, 0x5F, 0x7E}, 100,
                   {0x81, 0x00, 0x10, 0x01, 0x0F, 0x5F}, 0},
        PacketCase{"EscapedFlagAndEscape", {0x7E, 0x7D, 0x5E, 0x7D, 0x5D, 0x7E}, 100, {0x7E, 0x7D}, 0},
        PacketCase{"EscapeThenFlagClosesThePacket", {0x7E, 0x41, 0x7D, 0x7E}, 100, {0x41}, 0},
        PacketCase{"FiveBytesInCapacitySix", {0x7E, 1, 2, 3, 4, 5, 0x7E}, 6, {1, 2, 3, 4, 5}, 0},
        PacketCase{"SixBytesInCapacitySix", {0x7E, 1, 2, 3, 4, 5, 6, 0x7E}, 6, {}, 11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transport, DropsAPacketWhenAnotherByteAlreadyWaits)
{
    // Two packets arrive back to back: 01 alone, then 02 03.
    line->Send({0x7E, 0x01, 0x7E, 0x7E, 0x02, 0x03, 0x7E});
    std::uint8_t buffer[10];
    // ASSERT so the buffer indices below are not read when the size is wrong.
    ASSERT_EQ(comm->ReceivePacket(buffer), 2u);
    EXPECT_EQ(buffer[0], 0x02);
    EXPECT_EQ(buffer[1], 0x03);
    EXPECT_EQ(CountLines(sink, "[Debug] Discarding packet"), 1);
}

TEST_F(Transport, PacketTimeLimitsFollowTheRunningState)
{
    struct Case { bool running; long long byteLimit; };
    // A silent line must fail with IDE 22 just after the byte limit: 1000 ms when not running,
    // 5000 ms when running, with 25 ms of slack.
    for (Case c : {Case{false, 1000}, Case{true, 5000}}) {
        comm->SetRunning(c.running);
        const long long start = clock.Elapsed();
        std::uint8_t buffer[10];
        EXPECT_ERROR(comm->ReceivePacket(buffer), IDE, 22);
        const long long took = clock.Elapsed() - start;
        EXPECT_GT(took, c.byteLimit) << "running " << c.running;
        EXPECT_LE(took, c.byteLimit + 25) << "the byte limit ends a silent wait, not the packet limit";
    }
}

TEST_F(Transport, PacketLimitEndsATrickle)
{
    // One byte every 900 ms keeps the byte limit happy; the packet limit ends it.
    line->Send({0x7E});
    // Bytes arrive at 900, 1800, 2700, 3600 and 4500 ms.
    for (int t = 900; t < 5000; t += 900) line->SendAt(t, {0x41});
    std::uint8_t buffer[100];
    EXPECT_ERROR(comm->ReceivePacket(buffer), IDE, 22);
    // The wait must end past 2000 ms and no later than 2725 ms, that is by 25 ms after the byte
    // sent at 2700 ms.
    EXPECT_GT(clock.Elapsed(), 2000);
    EXPECT_LE(clock.Elapsed(), 2725);
}

TEST_F(Transport, Checksums)
{
    // 0x0B + 0x01 = 0x0C, and 0x100 - 0x0C = 0xF4. The checksum makes the sum of all bytes 0
    // modulo 256, so an empty input gives 0.
    EXPECT_EQ(TSXComm::MakeChecksum(Bytes{0x0B, 0x01}), 0xF4);
    EXPECT_EQ(TSXComm::MakeChecksum(Bytes{}), 0x00);
    EXPECT_TRUE(TSXComm::VerifyChecksum(Bytes{0x0B, 0x01, 0xF4}));
    EXPECT_FALSE(TSXComm::VerifyChecksum(Bytes{0x0B, 0x01, 0xF5}));
    // 81+00+10+01+0F+5F = 0x100, so the Plain packet of the table carries a valid checksum.
    EXPECT_TRUE(TSXComm::VerifyChecksum(Bytes{0x81, 0x00, 0x10, 0x01, 0x0F, 0x5F}));
}

TEST_F(Transport, ReadByteDiscardsEchoesUnlessTheyAreToBeRead)
{
    comm->SendByte(0x33);
    line->Send({0x44});
    // With echo on, the line returns 0x33 first. ReadByte drops it as the echo and returns the
    // module's 0x44.
    EXPECT_EQ(comm->ReadByte(100), 0x44);
    EXPECT_EQ(comm->PendingEchoes(), 0);

    // Echoes are now delivered as data, so the echo 0x33 is read before 0x44.
    IgnoreEchoes(true);
    comm->SendByte(0x33);
    line->Send({0x44});
    EXPECT_EQ(comm->ReadByte(100), 0x33);
    EXPECT_EQ(comm->ReadByte(100), 0x44);
    EXPECT_EQ(comm->PendingEchoes(), 0) << "no echo is waited for when echoes are read as data";
}

TEST_F(Transport, ReadByteTimesOutAndTheEchoCountSurvives)
{
    line->echo = false;
    // Two bytes are written, so two echoes are pending.
    comm->SendByte(0x01);
    comm->SendByte(0x02);
    line->Send({0x01});   // the first echo; the second never comes
    // The one echo that arrives is consumed. The read then times out after 300 ms, leaving one
    // echo still counted.
    EXPECT_ERROR(comm->ReadByte(300), IDE, 22);
    EXPECT_EQ(comm->PendingEchoes(), 1);
    EXPECT_LE(clock.Elapsed(), 325);
}

TEST_F(Transport, AModuleByteBeforeTheEchoIsNotLost)
{
    // The module began a message while the PC was writing: its bytes come first.
    line->echo = false;
    comm->SendByte(0x04);
    // The module message 05 03 'T' 7E comes before the echo 04, and 0x84 is the acknowledge of
    // command 0x04.
    line->Send({0x05, 0x03, 'T', 0x7E, 0x04, 0x84});
    comm->WaitAcknowledge(0x04, 5000);
    EXPECT_EQ(host.terminal, "T");
    EXPECT_EQ(comm->PendingEchoes(), 0);
}

TEST_F(Transport, WaitsAskForCancelOnlyWithAWorker)
{
    host.cancelled = true;
    // Without a worker the cancel flag is not asked: the read waits out its 200 ms and ends with
    // IDE 22.
    EXPECT_ERROR(comm->ReadByte(200), IDE, 22);
    host.worker = true;
    const long long start = clock.Elapsed();
    // With a worker the cancel is seen at once, giving IDE 45 with no time passing.
    EXPECT_ERROR(comm->ReadByte(5000), IDE, 45);
    EXPECT_EQ(clock.Elapsed(), start);
}

TEST_F(Transport, WaitAcknowledgeAnswersATerminalPollAndGoesOn)
{
    // The module polls, takes the character, polls again, is told the queue is
    // empty, and only then acknowledges.
    comm->QueueTerminalChar('x');
    // Called for each byte the PC writes. It polls again after the character and acknowledges
    // after the 0x13 that says the queue is empty.
    line->module = [this](std::uint8_t b) {
        if (b == 'x') line->Send({0x11});
        if (b == 0x13) line->Send({0x84});
    };
    line->Send({0x11});
    comm->WaitAcknowledge(0x04, 5000);
    // 0x12 answers the first poll and is followed by the queued character; 0x13 answers the second
    // poll.
    EXPECT_EQ(Written(), (Bytes{0x12, 'x', 0x13}));
    EXPECT_EQ(comm->PendingEchoes(), 0);
}

TEST_F(Transport, WaitAcknowledgeWithIgnoredEchoesTakesTheEchoAsModuleTraffic)
{
    IgnoreEchoes(true);
    Trace(3);
    line->module = [this](std::uint8_t b) {
        // The module acknowledges command 0x0C with 0x8C, its value with the top bit set.
        if (b == 0x0C) line->Send({0x8C});
    };
    comm->SendSimpleCommand(0x0C);
    // At trace level 3 the echo 0C is traced as a received byte like the acknowledge, with its
    // wait time.
    EXPECT_TRUE(sink.Has("[Debug] TSXComm::received byte $0C '.' in 0ms"));
    EXPECT_TRUE(sink.Has("[Debug] TSXComm::received byte $8C '.' in 0ms"));
}

TEST_F(Transport, WaitAcknowledgeKeepsItsOwnLimit)
{
    // Terminal polls every 400 ms keep each read short; the 2000 ms limit still ends it.
    line->echo = false;
    // Polls arrive every 400 ms, so no single read reaches its own limit.
    for (int t = 400; t < 10000; t += 400) line->SendAt(t, {0x11});
    EXPECT_ERROR(comm->WaitAcknowledge(0x0B, 2000), IDE, 22);
    EXPECT_GT(clock.Elapsed(), 2000);
    // The 2000 ms limit ends the wait at most 420 ms late, about one poll interval.
    EXPECT_LE(clock.Elapsed(), 2420);
}

// Received chunks outside a blocking operation.
// Bytes already waiting when the PC writes came before its echo, even one that equals
// the byte written: here the type 04 of an exception message, and the Run command.
TEST_F(Transport, AWaitingModuleByteEqualToTheByteWrittenIsNotItsEcho)
{
    line->echo = false;
    // 05 04 is already waiting when 04 is written; the echo is sent only after the write.
    line->Send({0x05, 0x04});
    comm->SendByte(0x04);
    line->Send({0x04});   // the echo
    // The waiting 05 04 is returned as data, and the echo that arrived last is consumed rather
    // than returned.
    EXPECT_EQ(comm->ReadByte(100), 0x05);
    EXPECT_EQ(comm->ReadByte(100), 0x04);
    EXPECT_ERROR(comm->ReadByte(100), IDE, 22);
    EXPECT_EQ(comm->PendingEchoes(), 0) << "the echo came last";
}

TEST_F(Transport, AChunkOfTheReceiveEventKeepsWhatWaitedBeforeAWrite)
{
    line->echo = false;
    // A whole message, 05 03 'A' 7E, waits before a 0x05 is written. Its echo then arrives in the
    // same chunk.
    line->Send({0x05, 0x03, 'A', 0x7E});
    comm->SendByte(0x05);   // a terminal character, say
    line->Send({0x05});
    // The final 05 of the chunk is taken as the echo, not as the start of a new message. Nothing
    // is logged.
    HandleReceivedChunk(port.TakeWaitingChunk(), comm.get(), nullptr, comm->Options());
    EXPECT_EQ(host.terminal, "A");
    EXPECT_EQ(comm->PendingEchoes(), 0);
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
}

class Messages : public Transport {};

TEST_F(Messages, EchoesAtTheChunkStartAreSkipped)
{
    line->echo = false;
    comm->SendByte(0x0C);
    comm->SendByte(0x0C);
    comm->SendByte(0x0C);
    // The three leading 0C bytes match the three pending echoes and are skipped; the message after
    // them gives "AB".
    comm->ProcessReceivedData(Bytes{0x0C, 0x0C, 0x0C, 0x05, 0x03, 0x41, 0x42, 0x7E}, nullptr);
    EXPECT_EQ(host.terminal, "AB");
    EXPECT_EQ(comm->PendingEchoes(), 0);
}

TEST_F(Messages, AMessageGoesOnInTheNextChunk)
{
    comm->ProcessReceivedData(Bytes{0x05, 0x03, 'H', 'e'}, nullptr);
    EXPECT_EQ(host.terminal, "");
    // 7D 4C unescapes to 0x6C, 'l'. The second message after the flag is read from the same chunk.
    comm->ProcessReceivedData(Bytes{'l', 0x7D, 0x4C, 'o', 0x7E, 0x05, 0x03, '!', 0x7E}, nullptr);
    EXPECT_EQ(host.terminal, "Hello!") << "escape inside a message, and the bytes after the flag scanned";
}

TEST_F(Messages, AnEscapeLeftPendingByAFlagDoesNotReachTheNextMessage)
{
    // 7D 7E: the flag ends the message whatever came before it; the escape it cut short
    // must not change the first byte of the next message.
    comm->ProcessReceivedData(Bytes{0x05, 0x03, 'a', 0x7D, 0x7E, 0x05, 0x03, 'b', 0x7E}, nullptr);
    // Had the escape carried over, 'b' (0x62) would have become 0x42, 'B'.
    EXPECT_EQ(host.terminal, "ab");
}

TEST_F(Messages, TextKeepsAZeroByte)
{
    comm->ProcessReceivedData(Bytes{0x05, 0x03, 'a', 0x00, 'b', 0x7E}, nullptr);
    // A std::string of length 3, so the embedded zero is compared too.
    EXPECT_EQ(host.terminal, std::string("a\0b", 3));
}

TEST_F(Messages, AnOverlongMessageKeepsItsFirst3048Bytes)
{
    Bytes chunk{0x05, 0x03};
    chunk.insert(chunk.end(), 3999, 'z');   // 4000 bytes with the type
    chunk.push_back(0x7E);
    comm->ProcessReceivedData(chunk, nullptr);
    // The type byte counts among the 3048 kept bytes, leaving 3047 'z'.
    EXPECT_EQ(host.terminal, std::string(3047, 'z'));
    // 4000 - 3048 = 952: one log line for each byte dropped.
    EXPECT_EQ(CountLines(sink, "[Debug] Message buffer length exceeded"), 952);
}

TEST_F(Messages, TypesThatChangeLittleOrNothing)
{
    comm->ProcessReceivedData(Bytes{0x05, 0x09, 0x7E}, nullptr);
    EXPECT_TRUE(sink.Has("[Debug] Unknown message from Corvane"));
    // Type 02, type 00 and a message with no type byte make no host calls while not running.
    comm->ProcessReceivedData(Bytes{0x05, 0x02, 0x7E, 0x05, 0x00, 0x7E, 0x05, 0x7E}, nullptr);
    EXPECT_TRUE(host.calls.empty()) << "a stop while not running changes nothing";
    comm->SetRunning(true);
    // Type 05 while running clears the running state and calls UpdateDebug exactly once.
    comm->ProcessReceivedData(Bytes{0x05, 0x05, 0x7E}, nullptr);
    EXPECT_FALSE(comm->IsRunning());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"UpdateDebug"}));
}

TEST_F(Messages, ControlBytesAndTheTerminalPoll)
{
    Trace(1);
    line->echo = false;
    // Bytes outside a 05 message are control bytes, traced at level 1. The poll 0x11 is answered
    // by 0x13 alone, since no terminal character is queued.
    comm->ProcessReceivedData(Bytes{0x0F, 0x53, 0x11, 0x42}, nullptr);
    EXPECT_TRUE(sink.Has("[Debug] TSXComm::Got kComStartLoad"));
    EXPECT_TRUE(sink.Has("[Debug] TSXComm::Got kComEndLoad"));
    EXPECT_EQ(Written(), (Bytes{0x13}));
}

TEST_F(Messages, AnUnknownBytecodeIsReportedAndTheRestOfTheChunkDropped)
{
    comm->SetRunning(true);
    // Type 01 with bytecode 00 is an unknown bytecode: running stops and UpdateDebug is called
    // once.
    comm->ProcessReceivedData(Bytes{0x05, 0x01, 0x00, 0x7E, 0x05, 0x03, 'x', 0x7E}, nullptr);
    EXPECT_FALSE(comm->IsRunning());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"UpdateDebug"}));
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_NE(sink.lines.back().find("IDE-0024"), std::string::npos) << sink.lines.back();
    EXPECT_NE(sink.lines.back().find("(nop)"), std::string::npos) << sink.lines.back();
    // The 'x' message after it in the same chunk is dropped.
    EXPECT_EQ(host.terminal, "");
}

TEST_F(Messages, ReceiveEventTracesTheChunk)
{
    Trace(2);
    // At trace level 2 the 30 bytes are logged 21 to a line, giving a line of 21 and a line of 9.
    Bytes chunk(30, 0xAB);
    HandleReceivedChunk(chunk, comm.get(), nullptr, comm->Options());
    std::string first = "[Debug] Data on serial port: ";
    for (int i = 0; i < 21; ++i) first += "0xAB ";
    std::string rest = "[Debug] Data on serial port: ";
    for (int i = 0; i < 9; ++i) rest += "0xAB ";
    EXPECT_TRUE(sink.Has("[Debug] Received data on serial port"));
    EXPECT_TRUE(sink.Has(first));
    EXPECT_TRUE(sink.Has(rest));
    // Even an empty chunk with a null transport writes the header line with no bytes after it.
    HandleReceivedChunk({}, nullptr, nullptr, comm->Options());
    EXPECT_TRUE(sink.Has("[Debug] Data on serial port: ")) << "the remainder is written even when empty";
}

} // namespace
