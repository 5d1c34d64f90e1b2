// A module that lies, one lie at a time, on a line of virtual time: whatever it sends (a
// byte repeated without end, packets back to back, flags and nothing else, polls instead
// of an answer), every operation ends within its deadline with the catalogue's error.
// Then what a strict line makes of bytes no module sends, and what the line still carries
// after a failed download.
#include "DeviceTestSupport.h"

#include "ModuleProtocol.h"

#include <cstdio>
#include <functional>

namespace {

using namespace std::chrono;
using namespace ModuleProtocol;

struct Lie {
    const char* name;
    // What the module sends, and when (virtual ms from the operation's start).
    std::function<void(FakeLine&)> says;
    std::function<void(TSXComm&)> operation;
    int error;           // the IDE code it ends with
    long long limitMs;   // by when, at the latest
};

// bytes every `every` ms from `from` until `until`.
void Every(FakeLine& line, long long from, long long until, long long every, const Bytes& bytes)
{
    for (long long t = from; t < until; t += every) line.SendAt(t, bytes);
}

Bytes StatusPacket()
{
    return FakeModule::Packet({0x81, 0x00, 0x10, 0x01, 0x0F});
}

void QueryStatus(TSXComm& c)
{
    int pc, activity, opcode;
    c.QueryStatus(pc, activity, opcode);
}

class LyingModule : public DeviceTest, public ::testing::WithParamInterface<Lie> {};

TEST_P(LyingModule, EveryOperationEndsInTimeWithItsError)
{
    const Lie& lie = GetParam();
    OpenPort();
    lie.says(*line);
    EError e = ErrorOf([&] { lie.operation(*comm); });
    EXPECT_TRUE(e.Is(IDE, lie.error)) << e.Text();
    EXPECT_LE(clock.Elapsed(), lie.limitMs + 25) << "the deadline, and a slice of a wait";
}

INSTANTIATE_TEST_SUITE_P(
    Lies, LyingModule,
    ::testing::Values(
        // Debug requests for 30 s after the start byte: the start-up's 10 s end it.
        Lie{"RepeatsTheDebugRequestAfterAReset",
            [](FakeLine& l) {
                l.SendAt(2, {kComStartLoad});
                Every(l, 3, 30000, 1, {kComDebugRequest});
            },
            [](TSXComm& c) { c.Reset(false); }, 43, 2 + 10000},
        Lie{"TalksWithoutEverStarting", [](FakeLine& l) { Every(l, 2, 30000, 1, {0x55}); },
            [](TSXComm& c) { c.Reset(true); }, 43, 2 + 10000},
        Lie{"PacketsBackToBack",
            [](FakeLine& l) {
                for (int i = 0; i < 200; ++i) l.SendAt(0, StatusPacket());
            },
            QueryStatus, 10, 0},
        // Each packet's closing flag finds the next one's opening flag waiting, so each is
        // dropped; one comes every 900 ms, which the byte limit allows: the answer's 2 s end it.
        Lie{"APacketDroppedEvery900ms",
            [](FakeLine& l) {
                Bytes p = StatusPacket();
                p.push_back(kFlag);
                Every(l, 0, 10000, 900, p);
            },
            QueryStatus, 22, 2000},
        Lie{"FlagsAndNothingElse", [](FakeLine& l) { Every(l, 0, 30000, 1, {kFlag}); },
            [](TSXComm& c) {
                TStackAnswer stack;
                c.QueryStack(stack);
            },
            22, 2000},
        Lie{"AnAnswerLongerThanItsBuffer",
            [](FakeLine& l) {
                Bytes p{kFlag};
                p.insert(p.end(), 200, 0x88);
                l.SendAt(0, p);
            },
            [](TSXComm& c) {
                int a, b, d;
                c.QueryConfig(a, b, d);
            },
            11, 0},
        Lie{"PollsInsteadOfTheAcknowledgement", [](FakeLine& l) { Every(l, 0, 30000, 1, {kComTerminalPoll}); },
            [](TSXComm& c) { c.Step(); }, 22, 5000},
        Lie{"StopsWithoutEnd", [](FakeLine& l) { Every(l, 0, 30000, 2, {kComMessage, kMessageStopped, kFlag}); },
            [](TSXComm& c) { c.Stop(); }, 22, 20000}),
    [](const ::testing::TestParamInfo<Lie>& info) { return std::string(info.param.name); });

// On a strict line bytes no module sends end the debugging, once, and nothing more is sent.
class StrictLine : public DeviceTest {
protected:
    void SetUp() override
    {
        OpenPort();
        Change([](TCommOptions& o) { o.strictLine = true; });
    }
    FakeModule module{*line};
};

TEST_F(StrictLine, BytesNoModuleSendsEndTheDebugging)
{
    const struct {
        const char* name;
        Bytes chunk;
        std::uint8_t shown;
    } cases[] = {
        {"a byte outside a message", {0x42}, 0x42},
        {"a message of no known type", {0x05, 0x0A, 0x7E}, 0x0A},
        {"a stop with a body", {0x05, 0x02, 'h', 0x7E}, 0x02},
        {"a stop turned into nothing", {0x05, 0x00, 0x7E}, 0x00},
        {"a stop turned into empty text", {0x05, 0x03, 0x7E}, 0x03},
        {"a bare flag", {0x05, 0x7E}, 0x7E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        comm = std::make_unique<TSXComm>(port, &host, clock, comm->Options());
        port.Open();
        host.calls.clear();
        sink.lines.clear();
        comm->ProcessReceivedData(c.chunk, nullptr);
        EXPECT_EQ(host.calls, std::vector<std::string>{"EndDebug"});
        char value[8];
        std::snprintf(value, sizeof value, "$%2.2X", c.shown);
        EXPECT_EQ(sink.lines, std::vector<std::string>{"[ Error IDE-0010] Error communicating over the serial port "
                                                       "(corrupt packet " + std::string(value) + ")."});
        Written();
        EXPECT_ERROR(comm->SendCommand(kComQueryStatus), IDE, 10);
        EXPECT_TRUE(Written().empty()) << "a faulty line hears nothing more";
    }
}

TEST_F(StrictLine, AFailedOperationEndsTheDebuggingAndIsReportedByItsCaller)
{
    module.acknowledge = false;
    EXPECT_ERROR(comm->Run(), IDE, 22);
    EXPECT_EQ(host.calls, std::vector<std::string>{"EndDebug"});
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
}

TEST_F(StrictLine, AMessageThatStallsEndsTheDebugging)
{
    comm->ProcessReceivedData(Bytes{0x05, 0x03, 'h'}, nullptr);
    clock.Sleep(TSXComm::kMessageStall + milliseconds(1));
    comm->CheckStalledMessage();
    EXPECT_EQ(host.calls, std::vector<std::string>{"EndDebug"});
}

TEST_F(StrictLine, TheSearchForAModuleEndsNothing)
{
    // A silent module on the first port: its failures are the search's, not the debugging's.
    FakeLine& other = *AddLine("B");
    FakeModule found(other);
    module.silent = true;
    comm->OpenConnection(TPortChoice{"", {"A", "B"}});
    EXPECT_EQ(port.PortName(), "B");
    EXPECT_TRUE(host.calls.empty()) << host.calls.front();
}

// In the test mode, a download that meets bytes no module sends stops at once: the rest
// of the image is not sent unacknowledged, and the error is told once, by the caller.
TEST_F(StrictLine, TheTestModeStopsSendingOnceTheLineIsCorrupt)
{
    Change([](TCommOptions& o) {
        o.strictLine = false;
        o.testMode = true;
    });
    line->module = [this, blocks = 0, bytes = 0](std::uint8_t b) mutable {
        if (bytes == 0 && b == kComEnterLoad) {
            line->Send({Acknowledgement(kComEnterLoad)});
            return;
        }
        if (++bytes % kImageBlockSize == 0)
            line->Send({++blocks == 3 ? std::uint8_t(0x42) : Acknowledgement(kComDownloadBlock)});
    };
    Bytes image(16 * 10, 0x01);
    EXPECT_ERROR(comm->DownloadVokFile(image, false), IDE, 10);
    EXPECT_EQ(Written().size(), 1 + 3 * kImageBlockSize) << "nothing sent after the third block";
    EXPECT_EQ(host.calls, std::vector<std::string>{"TestModeFailed IDE-10"});
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
    EXPECT_ERROR(comm->Reset(true), IDE, 10);
    EXPECT_TRUE(Written().empty());
}

// After a download that failed, the line may still carry bytes of it (echoes, late
// acknowledgements) for a while: the next reset waits for the line to be quiet first, so
// that none of them passes for a start-up byte.
TEST_F(StrictLine, AfterAFailedDownloadTheNextResetWaitsForTheLineToBeQuiet)
{
    Change([](TCommOptions& o) { o.strictLine = false; });
    module.blocksBeforeVanishing = 2;
    Bytes image(16 * 10, 0x01);
    EXPECT_ERROR(comm->DownloadVokFile(image, true), IDE, 22);
    const long long now = clock.Elapsed();
    for (long long t = 1; t <= 30; ++t) line->SendAt(now + t, {kComDownloadBlock});
    module.blocksBeforeVanishing = -1;
    FakeModule again(*line);
    comm->Reset(false);
    EXPECT_EQ(comm->VersionText(), "$53");
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();

    // A line in step is not waited for.
    const long long before = clock.Elapsed();
    comm->Reset(false);
    EXPECT_LE(clock.Elapsed() - before, 5);
}

} // namespace
