// A line that drops, corrupts or delays bytes, and a module that vanishes mid-download:
// every operation ends, with a catalogue error or done, within its time limit, and the
// next connection works.
#include "DeviceTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

class Faults : public DeviceTest {
protected:
    void SetUp() override { OpenPort(); }
    // Runs an operation; true when it succeeded. Fails the test when it took longer
    // than `limitMs` of virtual time.
    bool Within(long long limitMs, const std::function<void()>& operation)
    {
        const long long start = clock.Elapsed();
        bool ok = true;
        try {
            operation();
        } catch (const EError& e) {
            EXPECT_EQ(e.Category(), IDE) << e.Text();
            if (std::getenv("FAULT_TRACE")) std::fprintf(stderr, "%s", e.Text());
            ok = false;
        }
        EXPECT_LE(clock.Elapsed() - start, limitMs + 25) << "a limit is over when more than it has passed";
        return ok;
    }
    // A fresh module on a clean line "B": the connection must work again.
    void NextConnectionWorks()
    {
        FakeLine& clean = *AddLine("B");
        FakeModule module(clean);
        const TCommOptions options = comm ? comm->Options() : TCommOptions{};
        comm = std::make_unique<TSXComm>(port, &host, clock, options);
        comm->OpenConnection(TPortChoice{"B", {}});
        Bytes image(100, 0x42);
        comm->DownloadVokFile(image, true);
        comm->Reset(false);
        int pc = 0, activity = 0, opcode = 0;
        comm->QueryStatus(pc, activity, opcode);
        EXPECT_EQ(pc, 4095);
    }
};

TEST_F(Faults, ANoisyLineNeverHangsNorCrashes)
{
    FakeModule module(*line);
    int succeeded = 0, failed = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        const double rate = 0.002 + 0.003 * (seed % 5);
        line->fault = [&random, rate](std::uint8_t& b) {
            std::uniform_real_distribution<double> p(0, 1);
            const double roll = p(random);
            if (roll < rate) return -1;
            if (roll < 2 * rate) {
                b ^= static_cast<std::uint8_t>(1u << (random() % 8));
                return 0;
            }
            if (roll < 3 * rate) return static_cast<int>(random() % 3000);
            return 0;
        };
        comm = std::make_unique<TSXComm>(port, &host, clock, comm->Options());   // the old one closed the port
        port.Open();
        Bytes image(1024, 0x11);
        int pc = 0, activity = 0, opcode = 0, a = 0, b = 0, c = 0;
        std::uint8_t memory[4];
        TStackAnswer stack;
        const std::vector<std::pair<long long, std::function<void()>>> operations = {
            {64 * (2000 + 5000) + 5000, [&] { comm->DownloadVokFile(image, true); }},
            {2 * 10000 + 100, [&] { comm->Reset(false); }},
            {7000, [&] { comm->QueryStatus(pc, activity, opcode); }},
            {7000, [&] { comm->QueryConfig(a, b, c); }},
            {7000, [&] { comm->QueryStack(stack); }},
            {7000, [&] { comm->QueryHeap(0x100, 4, a, memory); }},
            {10000, [&] { comm->DownloadBreakpoints(std::vector<std::int32_t>{0x7E7D, 0x10}, 0); }},
            {5000, [&] { comm->Run(); }},
            {20000, [&] { comm->Stop(); }},
        };
        for (const auto& [limit, operation] : operations)
            (Within(limit, operation) ? succeeded : failed)++;
        line->toPc.clear();
        line->later.clear();
    }
    EXPECT_GT(succeeded, 0);
    EXPECT_GT(failed, 0) << "the fault rate should hurt some operations";
    line->fault = nullptr;
    NextConnectionWorks();
}

TEST_F(Faults, AModuleThatVanishesMidDownload)
{
    FakeModule module(*line);
    module.blocksBeforeVanishing = 10;
    Bytes image(16 * 1024, 0x22);
    const long long start = clock.Elapsed();
    EXPECT_ERROR(comm->DownloadVokFile(image, true), IDE, 22);
    EXPECT_EQ(module.blocksReceived.size(), 11u);
    EXPECT_LE(clock.Elapsed() - start, 2025) << "one block's limit after the module went";
    NextConnectionWorks();
}

TEST_F(Faults, ADisappearingPortEndsWaitsWithTheirErrors)
{
    FakeModule module(*line);
    port.Close();
    EXPECT_ERROR(comm->SendByte(0x01), IDE, 7);
    EXPECT_ERROR(comm->ReadByte(100), IDE, 22);
    std::uint8_t buffer[8];
    EXPECT_ERROR(comm->ReceivePacket(buffer), IDE, 22);
    EXPECT_LE(clock.Elapsed(), 100 + 1000 + 60);
}

} // namespace

// In the test mode, a run ends: bytes no module sends there mean a corrupt line and end it
// with IDE-10; an unknown bytecode ends it with IDE-24; a healthy stream ends it normally.
struct TestModeStream {
    const char* name;
    Bytes stream;
    const char* ending;   // the host's last call
    const char* reported;
};

class TestModeEnding : public DeviceTest, public ::testing::WithParamInterface<TestModeStream> {};

TEST_P(TestModeEnding, TheRunEndsAndSaysWhy)
{
    const TestModeStream& c = GetParam();
    TestMode(true);
    OpenPort();
    line->Send(c.stream);
    while (port.BytesWaiting() > 0)
        PollReceivedData(port, comm.get(), nullptr, comm->Options());
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back(), c.ending);
    if (*c.reported) {
        ASSERT_FALSE(sink.lines.empty());
        EXPECT_EQ(sink.lines.back(), c.reported);
    } else {
        EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
    }
}

Bytes LongMessage()
{
    Bytes m{0x05, 0x03};
    m.insert(m.end(), 3100, 'x');   // its flag was lost: the next message runs into it
    m.push_back(0x7E);
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TestModeEnding,
    ::testing::Values(
        TestModeStream{"Healthy", {0x05, 0x03, 'h', 'i', 0x7E, 0x84, 0x11, 0x05, 0x02, 0x7E}, "TestModeEnd", ""},
        TestModeStream{"UnknownBytecode", {0x05, 0x01, 0xA4, 0x7E}, "TestModeFailed IDE-24",
                       "[ Error IDE-0024] Unknown bytecode in the VOK file ($A4)."},
        TestModeStream{"TextWithoutItsMessageByte", {0x03, 'h', 'i', 0x7E, 0x05, 0x02, 0x7E}, "TestModeFailed IDE-10",
                       "[ Error IDE-0010] Error communicating over the serial port (corrupt packet $03)."},
        TestModeStream{"StopWithABodyItNeverHas", {0x05, 0x02, 'h', 0x7E}, "TestModeFailed IDE-10",
                       "[ Error IDE-0010] Error communicating over the serial port (corrupt packet $02)."},
        TestModeStream{"EmptyMessage", {0x05, 0x7E}, "TestModeFailed IDE-10",
                       "[ Error IDE-0010] Error communicating over the serial port (corrupt packet $7E)."},
        TestModeStream{"UnknownType", {0x05, 0x43, 'h', 0x7E}, "TestModeFailed IDE-10",
                       "[ Error IDE-0010] Error communicating over the serial port (corrupt packet $43)."},
        TestModeStream{"MessageLongerThanAnyModuleSends", LongMessage(), "TestModeFailed IDE-10",
                       "[ Error IDE-0010] Error communicating over the serial port (corrupt packet $78)."}),
    [](const ::testing::TestParamInfo<TestModeStream>& info) { return std::string(info.param.name); });

// A message whose closing flag was lost, and then silence: the run does not wait for ever.
TEST_F(Faults, AMessageThatNeverEndsEndsTheRunAfterSeconds)
{
    TestMode(true);
    line->Send({0x05, 0x03, 'h', 'i', 0x05, 0x02});   // text, then a stop that lost its flag
    PollReceivedData(port, comm.get(), nullptr, comm->Options());
    comm->CheckStalledMessage();
    EXPECT_TRUE(host.calls.empty()) << "a message may span chunks";
    clock.Sleep(std::chrono::milliseconds(3100));
    comm->CheckStalledMessage();
    EXPECT_EQ(host.calls, std::vector<std::string>{"TestModeFailed IDE-10"});
    EXPECT_EQ(sink.lines.back(), "[ Error IDE-0010] Error communicating over the serial port (corrupt packet $7E).");
}
