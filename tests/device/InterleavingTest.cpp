// The module talks while the PC writes: streams of module output crossed at random
// moments with the PC's commands, packets and terminal answers on a paced line. Whatever
// the crossing, the PC must see exactly the module's messages, in order: the same as a
// PC that reads the stream with no echo in it at all.
#include "DeviceTestSupport.h"
#include "PacedLine.h"

#include "EchoFilter.h"
#include "ModuleProtocol.h"

#include <random>

namespace {

using namespace std::chrono;
using namespace ModuleProtocol;

// Bytes that collide with what the PC sends and with the framing.
constexpr std::uint8_t kAlphabet[] = {0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0A, 0x0B, 0x0C,
                                      0x0E, 0x11, 0x12, 0x13, 0x7D, 0x7E, 0x84, 0x86, 'a', 'b'};
constexpr std::uint8_t kCommands[] = {kComQueryStatus, kComStep,        kComRun,       kComStop,
                                      kComQueryStack,  kComQueryConfig, kComEnterLoad, kComDebugRequest};

std::uint8_t Pick(std::mt19937& rng, std::span<const std::uint8_t> from)
{
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

// A message of `type` with `contents`, as the module frames it.
Bytes Message(std::uint8_t type, const Bytes& contents)
{
    Bytes m{kComMessage};
    AppendEscaped(m, type);
    for (std::uint8_t b : contents) AppendEscaped(m, b);
    m.push_back(kFlag);
    return m;
}

// What a module may say on its own: text of every length, stops, empty and unknown
// types, polls, start-up bytes and stray acknowledgements. A message that ends the
// program (an unknown opcode, an uncaught exception) comes last: the bytes after it in
// its chunk are dropped, so what follows it would depend on the chunks.
Bytes ModuleOutput(std::mt19937& rng, int tokens)
{
    Bytes out;
    std::uniform_int_distribution<int> kind(0, 11);
    for (int i = 0; i < tokens; ++i) {
        switch (kind(rng)) {
        case 0: case 1: case 2: case 3: {
            static constexpr int kLengths[] = {0, 1, 2, 7, 40, 255};
            Bytes text;
            const int n = kLengths[std::uniform_int_distribution<int>(0, 5)(rng)];
            for (int k = 0; k < n; ++k) text.push_back(Pick(rng, kAlphabet));
            const Bytes m = Message(kMessageText, text);
            out.insert(out.end(), m.begin(), m.end());
            break;
        }
        case 4: { const Bytes m = Message(kMessageStopped, {}); out.insert(out.end(), m.begin(), m.end()); break; }
        case 5: { const Bytes m = Message(kMessageStoppedToo, {}); out.insert(out.end(), m.begin(), m.end()); break; }
        case 6: { const Bytes m = Message(kMessageNone, {}); out.insert(out.end(), m.begin(), m.end()); break; }
        case 7: { const Bytes m = Message(9, {0x04, 0x06}); out.insert(out.end(), m.begin(), m.end()); break; }
        case 8: case 9: out.push_back(kComTerminalPoll); break;
        case 10: out.push_back(Pick(rng, Bytes{0x0F, 0x51, 0x5F})); break;
        default: out.push_back(Pick(rng, Bytes{0x84, 0x86, 0x8B})); break;
        }
    }
    // An uncaught exception (its type byte is the Run command's value) or an unknown opcode.
    const Bytes last =
        kind(rng) % 2 ? Message(kMessageUncaught, {0x00, 0x04, 0x00, 0x06}) : Message(kMessageOpcode, {0x7E});
    out.insert(out.end(), last.begin(), last.end());
    return out;
}

// What the PC makes of the module's output: the host's calls, the terminal text, what
// the status list shows, and the terminal answers it wrote.
struct Transcript {
    std::vector<std::string> calls;
    std::string terminal;
    std::vector<std::string> status;
    Bytes answers;

    bool operator==(const Transcript&) const = default;
};

void PrintTo(const Transcript& t, std::ostream* os)
{
    *os << "calls:";
    for (const std::string& c : t.calls) *os << " [" << c << "]";
    *os << "\nterminal:";
    for (unsigned char c : t.terminal) *os << ' ' << std::hex << int(c) << std::dec;
    *os << "\nstatus:";
    for (const std::string& s : t.status) *os << "\n  " << s;
    *os << "\nanswers:";
    for (std::uint8_t b : t.answers) *os << ' ' << std::hex << int(b) << std::dec;
}

const std::string kTerminalInput = std::string("~}\x12\x13\x04\x06x", 7);

// Only what the module's messages cause; the traces of the PC's own writes differ.
std::vector<std::string> ModuleStatus(const RecordingSink& sink)
{
    std::vector<std::string> kept;
    for (const std::string& l : sink.lines)
        if (l.find("SendCommand") == std::string::npos && l.find("Received data") == std::string::npos)
            kept.push_back(l);
    return kept;
}

// Terminal answers the PC wrote: 0x12 and its character, or 0x13.
Bytes Answers(const Bytes& written, const std::vector<bool>& isAnswer)
{
    Bytes a;
    for (std::size_t i = 0; i < written.size(); ++i)
        if (isAnswer[i]) a.push_back(written[i]);
    return a;
}

// A port that records every byte written and which of them were terminal answers.
class Recorder : public TSerialPort {
public:
    explicit Recorder(std::unique_ptr<TSerialPort> p) : inner(std::move(p)) {}
    const std::string& Name() const override { return inner->Name(); }
    void Open() override { inner->Open(); }
    void Close() override { inner->Close(); }
    bool IsOpen() const override { return inner->IsOpen(); }
    std::size_t BytesWaiting() override { return inner->BytesWaiting(); }
    std::uint8_t ReadByte() override { return inner->ReadByte(); }
    std::size_t Write(std::span<const std::uint8_t> bytes) override
    {
        for (std::uint8_t b : bytes) {
            written->push_back(b);
            isAnswer->push_back(*answering);
        }
        return inner->Write(bytes);
    }
    void SetDtr(bool on) override { inner->SetDtr(on); }
    void SetRts(bool on) override { inner->SetRts(on); }
    bool Dsr() override { return inner->Dsr(); }
    bool WaitReadable(milliseconds t) override { return inner->WaitReadable(t); }

    std::unique_ptr<TSerialPort> inner;
    std::shared_ptr<Bytes> written = std::make_shared<Bytes>();
    std::shared_ptr<std::vector<bool>> isAnswer = std::make_shared<std::vector<bool>>();
    std::shared_ptr<bool> answering = std::make_shared<bool>(true);
};

class Interleaving : public ::testing::Test {
protected:
    // The module's output read with no echo on the line and no command crossing it.
    Transcript Reference(const Bytes& output)
    {
        options.debugIgnoreEchoes = true;   // the answers it writes come back as nothing
        auto line = std::make_shared<PacedLine>(nanoseconds(0));
        line->echo = false;
        for (std::uint8_t b : output) line->script.push_back({b, nanoseconds(0)});
        Transcript t = Run(line, nullptr);
        options.debugIgnoreEchoes = false;
        return t;
    }

    // Reads the line as the IDE's receive event does, writing commands and packets at
    // random moments between the chunks.
    Transcript Run(const std::shared_ptr<PacedLine>& line, std::mt19937* rng)
    {
        RecordingSink sink;
        PacedClock clock(*line);
        std::shared_ptr<Bytes> written;
        std::shared_ptr<std::vector<bool>> isAnswer;
        std::shared_ptr<bool> answering;
        TDebugPort port([&](const std::string& name) {
            auto r = std::make_unique<Recorder>(std::make_unique<PacedPort>(name, line));
            written = r->written;
            isAnswer = r->isAnswer;
            answering = r->answering;
            return r;
        });
        port.SelectPort("paced");
        port.Open();
        RecordingHost host;
        std::unique_ptr<TSXComm> comm = std::make_unique<TSXComm>(port, &host, clock, options);
        host.owned = &comm;
        comm->SetRunning(true);
        for (char c : kTerminalInput) comm->QueueTerminalChar(c);

        const PacedLine::Ns byteTime = line->byteTime;
        for (int guard = 0; comm && guard < 200000; ++guard) {
            if (line->Done() && !comm->HasReceivedBytes())
                break;
            if (rng && std::uniform_int_distribution<int>(0, 6)(*rng) == 0) {
                *answering = false;
                if (std::uniform_int_distribution<int>(0, 1)(*rng) == 0) {
                    comm->SendCommand(Pick(*rng, kCommands));
                } else {
                    Bytes block;
                    const int n = std::uniform_int_distribution<int>(1, 19)(*rng);
                    for (int k = 0; k < n; ++k) block.push_back(Pick(*rng, kAlphabet));
                    comm->TransmitPacket(block);
                }
                *answering = true;
            }
            // The next receive event comes after a few byte times, or at once.
            const long long wait = rng ? std::uniform_int_distribution<int>(0, 40)(*rng) : 1;
            line->Advance(line->now + byteTime * wait / 3 + nanoseconds(wait == 0 ? 0 : 1));
            PollReceivedData(port, comm.get(), nullptr, options);
        }
        Transcript t{host.calls, host.terminal, ModuleStatus(sink), Answers(*written, *isAnswer)};
        return t;
    }

    TCommOptions options = TracedOptions();

private:
    static TCommOptions TracedOptions()
    {
        TCommOptions traced;
        traced.debugComLevel = 1;
        return traced;
    }
};

// Thousands of crossings: module output against commands and packets, the PC's port
// telling the echo's exact place or only what it holds.
TEST_F(Interleaving, ThePcSeesExactlyTheModulesMessagesWhateverCrossesThem)
{
    constexpr int kSeeds = 2000;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        const Bytes output = ModuleOutput(rng, std::uniform_int_distribution<int>(1, 12)(rng));
        const Transcript expected = Reference(output);

        auto line = std::make_shared<PacedLine>(nanoseconds(1'000'000'000LL * 10 / ModuleProtocol::kLineSpeed));
        line->exactPlace = seed % 2 == 0;
        // The module pauses now and then, so the PC's bytes meet it at every phase.
        PacedLine::Ns at{0};
        for (std::uint8_t b : output) {
            if (std::uniform_int_distribution<int>(0, 15)(rng) == 0)
                at += nanoseconds(std::uniform_int_distribution<int>(1, 2'000'000)(rng));
            line->script.push_back({b, at});
        }
        const Transcript got = Run(line, &rng);
        ASSERT_EQ(got, expected) << "seed " << seed << (line->exactPlace ? " (exact place)" : " (held bytes)");
    }
}

// The filter alone, on hand-made crossings.
struct FilterCase {
    const char* name;
    Bytes waitingAtWrite;   // received before the write, not yet read
    Bytes written;
    Bytes stream;           // what arrives after, echo included
    Bytes module;           // what the module sent, in order
};

class EchoFilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(EchoFilterCases, LeavesTheModulesBytesInOrder)
{
    const FilterCase& c = GetParam();
    EchoFilter filter;
    filter.Written(c.written, c.waitingAtWrite.size(), {});
    Bytes got;
    for (std::uint8_t b : c.waitingAtWrite) filter.Feed(b);
    for (std::uint8_t b : c.stream) filter.Feed(b);
    while (filter.HasModuleByte()) got.push_back(filter.TakeModuleByte());
    EXPECT_EQ(got, c.module);
    EXPECT_EQ(filter.PendingEchoes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Crossings, EchoFilterCases,
    ::testing::Values(
        FilterCase{"WaitingByteEqualToTheCommand", {0x05, 0x04}, {0x04}, {0x04, 0x01}, {0x05, 0x04, 0x01}},
        FilterCase{"ByteOnTheWireArrivesFirst", {}, {0x04}, {0x05, 0x04, 0x04}, {0x05, 0x04}},
        FilterCase{"ByteOnTheWireDiffersFromTheEcho", {}, {0x06}, {0x03, 0x06, 0x41}, {0x03, 0x41}},
        FilterCase{"BlockEchoAfterAnEqualModuleByte", {}, {0x00, 0x00, 0x05}, {0x00, 0x00, 0x00, 0x05, 0x07},
                   {0x00, 0x07}},
        FilterCase{"BlockWhosePrefixTheModuleSent", {}, {0x0B, 0x01, 0x7D}, {0x0B, 0x0B, 0x01, 0x7D, 0x02},
                   {0x0B, 0x02}},
        FilterCase{"TerminalAnswerOfAFlag", {0x11}, {0x12, 0x7E}, {0x12, 0x7E, 0x05}, {0x11, 0x05}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(EchoFilter, AnEchoNeverSeenIsGivenUpAndWhatWasHeldIsTheModules)
{
    EchoFilter filter;
    const Bytes written{0x12, 0x41};
    filter.Written(written, 0, EchoFilter::TimePoint{});
    filter.Feed(0x12);   // the first echo byte; the second was lost on the line
    EXPECT_FALSE(filter.HasModuleByte());
    filter.Expire(EchoFilter::TimePoint{} + seconds(1), milliseconds(2000));
    EXPECT_FALSE(filter.HasModuleByte()) << "not yet given up";
    EXPECT_EQ(filter.PendingEchoes(), 2u);
    filter.Expire(EchoFilter::TimePoint{} + seconds(3), milliseconds(2000));
    ASSERT_TRUE(filter.HasModuleByte());
    EXPECT_EQ(filter.TakeModuleByte(), 0x12);
    EXPECT_EQ(filter.PendingEchoes(), 0u);

    // A lost one-byte echo, nothing held for it: given up once it is old, so that a later
    // byte of the same value is the module's.
    filter.Written(Bytes{0x13}, 0, EchoFilter::TimePoint{});
    filter.Expire(EchoFilter::TimePoint{} + seconds(3), milliseconds(2000));
    filter.Feed(0x13);
    ASSERT_TRUE(filter.HasModuleByte());
    EXPECT_EQ(filter.TakeModuleByte(), 0x13);

    filter.Written(written, 0, EchoFilter::TimePoint{});
    for (std::size_t i = 0; i <= EchoFilter::kSlack; ++i) filter.Feed(0x30);
    EXPECT_EQ(filter.PendingEchoes(), 0u) << "given up after the slack";
    EXPECT_EQ(filter.ModuleBytes(), EchoFilter::kSlack + 1);
}

// A network line may hide kilobytes of module output from the PC when it writes: the echo
// is found behind them and nothing of them is lost.
TEST(EchoFilter, AnEchoFarBehindWhatWasOnItsWayIsStillFound)
{
    EchoFilter filter;
    filter.Written(Bytes{0x04}, 0, EchoFilter::TimePoint{});
    for (int i = 0; i < 30000; ++i) filter.Feed('7');
    filter.Feed(0x04);
    filter.Feed('8');
    EXPECT_EQ(filter.PendingEchoes(), 0u);
    EXPECT_EQ(filter.ModuleBytes(), 30001u);
}

} // namespace
