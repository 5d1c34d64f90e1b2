// brelk debug against modules served over RFC 2217 from this test: a module that lies,
// one lie at a time, and a seeded noisy line. Whatever it is told, brelk debug ends
// within its time limits (never hangs), with the catalogue's error for a bad answer
// (never an internal error), and never reads a wrong answer as a right one: a session on
// a noisy line ends in an error, or with the program's text changed only where the line
// hit it.
#include "BrelkProcess.h"
#include "LoopbackPorts.h"
#include "MarkedLine.h"
#include "NoisyLine.h"

#include "ModuleProtocol.h"
#include "SimulatedModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using namespace ModuleProtocol;
using Bytes = std::vector<std::uint8_t>;

const std::string kProgramsDir = DEVICE_PROGRAMS_DIR;
constexpr int kLimitSeconds = 90;   // far beyond any operation's limit: only a hang reaches it

std::string Debug(const std::string& program, const std::string& port)
{
    return "debug " + program + " --classpath " + kProgramsDir + " --port " + port;
}

// A question the module lies about: a command byte (its asking counted from 1), or the
// reset (the falling edge of DTR).
constexpr int kReset = -1;

struct Lie {
    const char* name;
    int question;   // a command byte, or kReset
    int from;       // lied about from its n-th asking on
    Bytes said;     // what is said instead, after the cable's echo
    Bytes forever;  // then said over and over, the module not heard any more; may be empty
    const char* script;
    int status;
    const char* error;   // the catalogue line on stderr
};

// The simulated module behind a proxy that answers one question falsely.
class LyingLine : public SimLine {
public:
    LyingLine(std::shared_ptr<SimLine> m, const Lie& l) : module(std::move(m)), lie(l) {}

    std::size_t Write(std::span<const std::uint8_t> bytes) override
    {
        std::lock_guard lock(mutex);
        Pull();
        if (!bytes.empty() && bytes[0] == lie.question && ++asked >= lie.from) {
            const std::size_t ahead = out.size();
            out.insert(out.end(), bytes.begin(), bytes.end());   // the cable's echo
            Say();
            return ahead;
        }
        return out.size() + module->Write(bytes);
    }
    std::size_t Available() override
    {
        std::lock_guard lock(mutex);
        Pull();
        return out.size();
    }
    int Read() override
    {
        std::lock_guard lock(mutex);
        Pull();
        if (out.empty())
            return -1;
        const int b = out.front();
        out.pop_front();
        return b;
    }
    bool WaitReadable(std::chrono::milliseconds timeout) override
    {
        if (Available() > 0)
            return true;
        return module->WaitReadable(timeout);
    }
    void SetDtr(bool on) override
    {
        module->SetDtr(on);
        std::lock_guard lock(mutex);
        if (dtr && !on && lie.question == kReset && ++asked >= lie.from)
            Say();
        dtr = on;
    }
    void SetRts(bool on) override { module->SetRts(on); }
    bool Dsr() override { return module->Dsr(); }

private:
    void Say()
    {
        out.insert(out.end(), lie.said.begin(), lie.said.end());
        lying = !lie.forever.empty();
    }
    // The module's bytes into what the PC reads; once the lie goes on for ever, it alone.
    void Pull()
    {
        for (int b; (b = module->Read()) >= 0;)
            if (!lying) out.push_back(static_cast<std::uint8_t>(b));
        while (lying && out.size() < 4096)
            out.insert(out.end(), lie.forever.begin(), lie.forever.end());
    }

    std::shared_ptr<SimLine> module;
    const Lie lie;
    std::mutex mutex;
    std::deque<std::uint8_t> out;
    int asked = 0;
    bool dtr = false;
    bool lying = false;
};

Bytes Packet(Bytes payload)
{
    payload.push_back(Checksum(payload));
    Bytes wire{kFlag};
    for (std::uint8_t b : payload) AppendEscaped(wire, b);
    wire.push_back(kFlag);
    return wire;
}

std::string RunOn(const std::string& program, const std::string& port)
{
    return "run " + program + " --classpath " + kProgramsDir + " --port " + port;
}

class BrelkDebugLies : public ::testing::TestWithParam<Lie> {};

TEST_P(BrelkDebugLies, EndInTimeWithTheErrorForABadAnswer)
{
    const Lie& lie = GetParam();
    ServedModule served(std::make_shared<LyingLine>(MakeSimulatedModule(), lie));
    const BrelkResult r = RunBrelk(Debug("Chatter", served.Name()), lie.script, {}, kLimitSeconds);
    EXPECT_EQ(r.status, lie.status) << r.out << r.err;
    EXPECT_NE(r.err.find(lie.error), std::string::npos) << r.err;
    EXPECT_EQ((r.out + r.err).find("IDE-0001"), std::string::npos) << "never an internal error:\n" << r.out << r.err;
}

const char* const kCorruptPacket = "[ Error IDE-0010] Error communicating over the serial port (corrupt packet ";

INSTANTIATE_TEST_SUITE_P(
    Lies, BrelkDebugLies,
    ::testing::Values(
        // The first status answer is the port search's; the second says where main begins.
        Lie{"APcPastEveryProgram", kComQueryStatus, 2, Packet({0x81, 0xFF, 0xFF, 0x00, 0x00}), {}, "stack\n", 2,
            "[ Error IDE-0016] Unable to do line number translation for pc = 65534."},
        // Packets of the wrong length: IDE-10 whether one is taken for the answer or all are dropped.
        Lie{"PacketsBackToBack", kComQueryStatus, 2, {}, Packet({0x81, 0x00}), "", 2, "(corrupt packet $03)"},
        // The first configuration answer is the fit check before the download.
        Lie{"AMemoryOfNoBytes", kComQueryConfig, 2, Packet({0x88, 0, 0, 0, 0, 0, 0}), {}, "memory\nquit\n", 0,
            "(corrupt packet $88)"},
        Lie{"StaticsWithNowhereToBe", kComQueryConfig, 2, Packet({0x88, 100, 0, 0, 0, 0, 0}), {}, "statics\nquit\n",
            0, "(corrupt packet $88)"},
        Lie{"AStackBelowItsBase", kComQueryStack, 1, Packet({0x87, 0x01, 0x00, 0x00, 0x00, 0x17, 0x00, 0xAB}), {},
            "stack\nquit\n", 0, "[ Error IDE-0015] Stack trace is corrupt."},
        Lie{"AMemoryAnswerCutShort", kComQueryHeap, 1, Packet({0x89, 0x12}), {}, "stack\nquit\n", 2, kCorruptPacket},
        // The second reset is the one after the download.
        Lie{"TheDebugRequestOverAndOverAfterAReset", kReset, 2, {kComStartLoad}, {kComDebugRequest}, "", 2,
            "[ Error IDE-0043] Corvane did not respond to reset."},
        Lie{"NoAcknowledgementOfAStep", kComStep, 1, {}, {}, "step\nquit\n", 2,
            "[ Error IDE-0022] Error reading from the serial port (timeout)."},
        Lie{"AnExceptionNobodyCanPlace", kComRun, 1,
            {Acknowledgement(kComRun), kComMessage, kMessageUncaught, 0x00, 0x01, 0xFF, 0xFF, kFlag}, {}, "run\n", 1,
            "[ Error IDE-0042] Unknown unhandled exception in JVM (1)."},
        Lie{"AMessageOfNoKnownType", kComRun, 1, {Acknowledgement(kComRun), kComMessage, 0x09, kFlag}, {}, "run\n", 2,
            "(corrupt packet $09)"},
        Lie{"AStopThatCarriesNothing", kComRun, 1, {Acknowledgement(kComRun), kComMessage, kMessageNone, kFlag}, {},
            "run\n", 2, "(corrupt packet $00)"}),
    [](const ::testing::TestParamInfo<Lie>& info) { return std::string(info.param.name); });

// A start byte, then one no firmware sends: IDE-52, told once.
TEST(BrelkRunLies, AnIncompatibleStartUpIsToldOnce)
{
    const Lie lie{"", kReset, 1, {kComStartLoad, 0x41}, {}, "", 2, ""};
    ServedModule served(std::make_shared<LyingLine>(MakeSimulatedModule(), lie));
    const BrelkResult r = RunBrelk(RunOn("Chatter", served.Name()), "", {}, kLimitSeconds);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    const std::string error = "[ Error IDE-0052] Incompatible firmware revision ($41).";
    const std::size_t first = r.err.find(error);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("IDE-0052", first + error.size()), std::string::npos) << r.err;
}

// The module's bytes on their way to the PC, one acknowledgement of an image block turned
// into a byte no module sends while `spoil` holds.
class SpoiledAcknowledgement : public SimLine {
public:
    explicit SpoiledAcknowledgement(std::shared_ptr<SimLine> m) : module(std::move(m)) {}
    std::size_t Write(std::span<const std::uint8_t> bytes) override { return module->Write(bytes); }
    std::size_t Available() override { return module->Available(); }
    int Read() override
    {
        const int b = module->Read();
        if (spoil && b == Acknowledgement(kComDownloadBlock) && ++acknowledgements == 3)
            return 0x42;
        return b;
    }
    bool WaitReadable(std::chrono::milliseconds timeout) override { return module->WaitReadable(timeout); }
    void SetDtr(bool on) override { module->SetDtr(on); }
    void SetRts(bool on) override { module->SetRts(on); }
    bool Dsr() override { return module->Dsr(); }

    std::atomic<bool> spoil{true};

private:
    std::shared_ptr<SimLine> module;
    int acknowledgements = 0;
};

// A download that fails on a bad line stops sending at once, so the line carries nothing
// of it into the next run: the next run on a clean line works, with no error told.
TEST(BrelkRunLies, AfterADownloadThatFailedTheNextRunWorks)
{
    SimulatedModuleOptions options;
    options.baud = 28800;   // the cable's pace: what is sent takes its time to come back
    auto line = std::make_shared<SpoiledAcknowledgement>(MakeSimulatedModule(options));
    ServedModule served(line);
    BrelkResult r = RunBrelk(RunOn("Chatter", served.Name()), "", {}, kLimitSeconds);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("[ Error IDE-"), std::string::npos) << r.err;
    line->spoil = false;
    r = RunBrelk(RunOn("Chatter", served.Name()), "", {}, kLimitSeconds);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("line 119 of what the module says"), std::string::npos) << r.out;
}

// brelk debug on a noisy line, as brelk run's is tested: seeded, a breakpoint, a step into
// a call, a step over a line and a run through the program's text to its end. Each run
// ends in time; one that ends well shows what a clean line shows, changed at most where
// bytes were hit; one that does not names a catalogue error and exits 2.
TEST(BrelkDebugNoise, ANoisyLineNeverEndsInSuccessWithAnythingLost)
{
    const std::string script = "break Chatter.java:" +
                               std::to_string(MarkedLine("Chatter", "call")) +
                               "\nrun\nstep\nnext\nclear\nrun\n";
    const BrelkResult clean = [&] {
        ServedModule served(MakeSimulatedModule());
        return RunBrelk(Debug("Chatter", served.Name()), script, {}, kLimitSeconds);
    }();
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_NE(clean.out.find("line 119 of what the module says\nProgram ended\n"), std::string::npos) << clean.out;

    struct Run {
        BrelkResult result;
        int faults = 0;
    };
    constexpr unsigned kSeeds = 12, kAtOnce = 6;
    std::vector<Run> runs(kSeeds);
    for (unsigned first = 0; first < kSeeds; first += kAtOnce) {
        std::vector<std::thread> threads;
        for (unsigned seed = first; seed < std::min(kSeeds, first + kAtOnce); ++seed)
            threads.emplace_back([&, seed] {
                auto noisy = std::make_shared<NoisyLine>(MakeSimulatedModule(), seed + 1, 0.0004);
                ServedModule served(noisy);
                runs[seed].result = RunBrelk(Debug("Chatter", served.Name()), script, {}, kLimitSeconds);
                runs[seed].faults = noisy->faults;
            });
        for (std::thread& t : threads) t.join();
    }
    int failed = 0;
    for (unsigned seed = 0; seed < kSeeds; ++seed) {
        const BrelkResult& r = runs[seed].result;
        SCOPED_TRACE("seed " + std::to_string(seed + 1) + ", " + std::to_string(runs[seed].faults) + " faults");
        ASSERT_TRUE(r.status == 0 || r.status == 2) << "status " << r.status << "\n" << r.out << r.err;
        if (r.status == 2) {
            ++failed;
            EXPECT_NE(r.err.find("[ Error IDE-"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("IDE-0001"), std::string::npos) << r.err;
            continue;
        }
        const std::size_t allowed = 3 * static_cast<std::size_t>(runs[seed].faults);
        EXPECT_LE(DistanceWithin(r.out, clean.out, allowed), allowed) << r.out;
    }
    EXPECT_GT(failed, 0) << "the noise must show";
}

} // namespace
