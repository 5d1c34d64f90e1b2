// The simulated cable on a paced line: where the echo of a byte the PC writes enters the
// PC's stream while the module talks, and how far behind the module's flood an answer
// may queue.
#include "ModuleWire.h"
#include "ModuleProtocol.h"
#include "SimTestSupport.h"
#include "SimulatedModule.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace sim_test;
using namespace std::chrono_literals;

namespace {

// The text of the type-3 messages in a stream of module bytes.
std::string Text(const Bytes& stream)
{
    std::string text;
    bool inMessage = false, first = false, escape = false;
    for (std::uint8_t b : stream) {
        if (!inMessage) {
            if (b == kComMessage) inMessage = first = true;
            continue;
        }
        if (b == kFlag) {
            inMessage = false;
            continue;
        }
        if (b == kEscape) {
            escape = true;
            continue;
        }
        const std::uint8_t c = escape ? b ^ kEscapeMask : b;
        escape = false;
        if (!first) text += static_cast<char>(c);
        first = false;
    }
    return text;
}

// "0\n1\n2\n..." from some number on, with a line cut at either end.
void ExpectConsecutiveLines(const std::string& text)
{
    std::vector<int> numbers;
    std::size_t from = text.find('\n') + 1, to;
    while ((to = text.find('\n', from)) != std::string::npos) {
        numbers.push_back(std::stoi(text.substr(from, to - from)));
        from = to + 1;
    }
    ASSERT_GT(numbers.size(), 10u);
    for (std::size_t i = 1; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "line " << i;
}

class PacedCable : public ::testing::Test {
protected:
    PacedCable() : wire(MakeSimulatedModule(Paced())) {}
    static SimulatedModuleOptions Paced()
    {
        SimulatedModuleOptions options;
        options.baud = ModuleProtocol::kLineSpeed;
        return options;
    }
    void StartChatter()
    {
        wire.ResetForDebugging();
        wire.Download(LinkImage("Chatter", kProgramsDir), false);
        wire.ResetToRun();
    }
    Bytes Drain(std::size_t n)
    {
        Bytes got = wire.Take(n);
        EXPECT_EQ(got.size(), n);
        return got;
    }
    ModuleWire wire;
};

// Each echo enters exactly where the line said, whatever the module is sending, and the
// module's bytes around it lose nothing.
TEST_F(PacedCable, AnEchoEntersWhereTheLineSaysAndTheModuleLosesNothing)
{
    StartChatter();
    std::mt19937 rng(7);
    Bytes module;
    const std::vector<Bytes> writes{{0x00}, {0x00, 0x13, 0x00, 0x13, 0x00}, {0x13}, {0x00, 0x00}};
    for (int round = 0; round < 24; ++round) {
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
        const Bytes& w = writes[static_cast<std::size_t>(round) % writes.size()];
        const std::size_t ahead = wire.line->Write(w);
        const Bytes before = Drain(ahead);
        module.insert(module.end(), before.begin(), before.end());
        EXPECT_EQ(Drain(w.size()), w) << "round " << round << ": the echo, right after " << ahead << " bytes";
        const Bytes after = Drain(40);
        module.insert(module.end(), after.begin(), after.end());
    }
    ExpectConsecutiveLines(Text(module));
}

// The module's UART holds a few bytes: an answer waits for the message being sent, not
// for everything the program has printed.
TEST_F(PacedCable, ACommandIsAnsweredBehindOneMessageAtMost)
{
    StartChatter();
    std::this_thread::sleep_for(300ms);   // the program would have printed far more than the line moved
    const std::size_t ahead = wire.line->Write(Bytes{0x06});
    Drain(ahead);
    EXPECT_EQ(wire.Next(), 0x06) << "echo";
    std::size_t behind = 0;
    int b;
    while ((b = wire.Next()) >= 0 && b != 0x86) ++behind;
    EXPECT_EQ(b, 0x86);
    EXPECT_LT(behind, 300u) << "bytes between the Stop and its acknowledgement";
}

} // namespace
