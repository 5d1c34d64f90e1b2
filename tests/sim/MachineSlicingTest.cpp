// The VOK machine gives the same result however a run is cut into slices: single steps,
// odd budgets, the loop that checks breakpoints, the loop that counts, one huge budget;
// and the same as the plain switch of ReferenceDispatch. The fast loop takes shortcuts
// that must never show. The counts themselves do not depend on the slicing either.
#include "CraftedImage.h"
#include "ReferenceDispatch.h"
#include "SimTestSupport.h"

#include "VokImageFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <span>

using namespace sim_test;

namespace {

class TextIo : public IModuleIo {
public:
    void TerminalText(std::span<const std::uint8_t> bytes) override { text.append(bytes.begin(), bytes.end()); }
    int TerminalPoll() override { return -1; }
    bool ShouldPause() override { return false; }
    std::string text;
};

// Everything the PC can see of a machine after a run.
struct Snapshot {
    std::vector<std::uint8_t> ram;
    std::vector<long long> registers;
    std::vector<long long> counted;   // instructions executed, virtual time
    std::string text;
    std::vector<std::uint64_t> counts;   // the counting loop's, instructions then entries
};

// Which loop runs the slices: the fast one, the one that checks breakpoints, each in
// turn (as when a debugger sets and clears breakpoints between runs), the one that
// counts (alone or checking breakpoints too), or the tests' own plain switch.
enum class Loop { Fast, Checking, InTurn, Counting, CountingChecking, Reference };

// Runs image to its end (or total instructions), in slices of the sizes given in turn;
// breakpoints at addresses no instruction has make the machine use its checking loop.
Snapshot RunSliced(const std::vector<std::uint8_t>& image, std::uint64_t total, const std::vector<std::uint64_t>& slices,
                   Loop loop)
{
    VirtualBoard board;
    TextIo io;
    VokMachine machine(board, io);
    machine.Load(image);
    const int unused[] = {1};   // inside the header
    if (loop == Loop::Checking || loop == Loop::CountingChecking) machine.SetBreakpoints(unused);
    if (loop == Loop::Counting || loop == Loop::CountingChecking) machine.SetCounting(true);
    std::uint64_t done = 0;
    for (std::size_t i = 0; done < total && machine.CurrentState() == VokMachine::State::Ready; ++i) {
        const std::uint64_t slice = std::min(slices[i % slices.size()], total - done);
        if (loop == Loop::InTurn) machine.SetBreakpoints(i % 2 ? std::span<const int>(unused) : std::span<const int>());
        if (loop == Loop::Reference) ReferenceDispatch::Run(machine, slice);
        else machine.Run(slice);
        done += slice;
    }
    Snapshot s;
    for (int a = 0; a < VokMachine::kMemorySize; ++a) s.ram.push_back(machine.Byte(a));
    s.registers = {machine.Pc(), machine.Sp(), machine.Fp(), machine.Method(), machine.HeapPointer(),
                   static_cast<int>(machine.CurrentState()),
                   machine.FaultOpcode(), machine.FaultPc(), machine.UncaughtClass()};
    s.counted = {static_cast<long long>(machine.Executed()), static_cast<long long>(board.Now())};
    s.text = io.text;
    if (const VokMachine::ExecutionCounts* counts = machine.Counts()) {
        s.counts = counts->instructions;
        s.counts.insert(s.counts.end(), counts->entries.begin(), counts->entries.end());
    }
    return s;
}

struct Slicing {
    const char* name;
    std::vector<std::uint64_t> slices;
    Loop loop;
};

const Slicing kSlicings[] = {
    {"one slice", {std::numeric_limits<std::uint64_t>::max()}, Loop::Fast},
    {"single steps", {1}, Loop::Fast},
    {"two and three", {2, 3}, Loop::Fast},
    {"odd sizes", {7, 1, 64, 2, 1000}, Loop::Fast},
    {"checking loop", {65536}, Loop::Checking},
    {"checking loop in steps", {1, 5}, Loop::Checking},
    {"loops in turn", {9, 4, 13}, Loop::InTurn},
    {"counting loop", {65536}, Loop::Counting},
    {"counting loop in odd sizes", {3, 1, 250}, Loop::Counting},
    {"counting and checking", {1, 6}, Loop::CountingChecking},
};

// A scan that searches exception handlers is charged to the budget only up to what is
// left of the slice, so the count of a program that throws depends on its slices.
enum class Count { Same, Charged };

// Every slicing of every loop against the plain switch run in one slice.
void ExpectSameAnySlicing(const std::vector<std::uint8_t>& image, std::uint64_t total, const std::string& what,
                          Count count)
{
    const Snapshot whole = RunSliced(image, total, {total}, Loop::Reference);
    const Snapshot counted = RunSliced(image, total, {total}, Loop::Counting);
    for (const Slicing& s : kSlicings) {
        const Snapshot sliced = RunSliced(image, total, s.slices, s.loop);
        if (!sliced.counts.empty() && count == Count::Same) {
            EXPECT_TRUE(sliced.counts == counted.counts) << what << ", " << s.name;
        }
        EXPECT_EQ(sliced.registers, whole.registers) << what << ", " << s.name;
        if (count == Count::Same || (s.slices.size() == 1 && s.slices[0] >= total)) {
            EXPECT_EQ(sliced.counted, whole.counted) << what << ", " << s.name;
        }
        EXPECT_TRUE(sliced.ram == whole.ram) << what << ", " << s.name;
        EXPECT_EQ(sliced.text, whole.text) << what << ", " << s.name;
    }
}

std::uint8_t Op(Vok v) { return static_cast<std::uint8_t>(v); }

// A program that rewrites part of a loop through a store with a forged reference, then
// runs the loop again: main adds local 1 and 2 to an accumulator twice, and between the
// turns the store (rewrite, given the address of the addition after local 1) changes
// that code. The result goes to the first static. The machine must run what the code
// says at the time, not what it was when first run.
std::vector<std::uint8_t> SelfRewritingImage(std::vector<std::uint8_t> (*rewrite)(int at))
{
    constexpr int kCode = CraftedImage::kFirstRecord + CraftedImage::kRecordSize + 1 + 8;
    std::vector<std::uint8_t> code = {
        Op(Vok::iconst_0), Op(Vok::istore_0), Op(Vok::iconst_3), Op(Vok::istore_1),
        Op(Vok::iconst_0), Op(Vok::istore_2),
        Op(Vok::iload_2), Op(Vok::iload_1), Op(Vok::iadd), Op(Vok::iconst_2), Op(Vok::iadd), Op(Vok::istore_2),
    };
    const std::vector<std::uint8_t> store = rewrite(kCode + 8);
    code.insert(code.end(), store.begin(), store.end());
    code.resize(20, Op(Vok::nop));
    const auto back = static_cast<std::uint16_t>(6 - 25);   // from the branch to the loop
    const std::vector<std::uint8_t> rest = {
        Op(Vok::iinc), 0, 1, Op(Vok::iload_0), Op(Vok::iconst_2),
        Op(Vok::if_icmplt), static_cast<std::uint8_t>(back >> 8), static_cast<std::uint8_t>(back),
        Op(Vok::iload_2), Op(Vok::putstatic), 0, 0, Op(Vok::return_),
    };
    code.insert(code.end(), rest.begin(), rest.end());
    // One record (main, four locals), no handlers, two static words, the code above.
    std::vector<std::uint8_t> input = {0, 0, static_cast<std::uint8_t>(code.size() - 8), 4, 1, 0, 0, 0, 8, 0, 0};
    input.resize(input.size() + 8, 0);   // the string table
    input.insert(input.end(), code.begin(), code.end());
    std::vector<std::uint8_t> image = CraftedImage(input).bytes;
    EXPECT_EQ(image.size(), static_cast<std::size_t>(kCode) + code.size());
    return image;
}

std::uint8_t High(int v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t Low(int v) { return static_cast<std::uint8_t>(v); }

// Code made of the statements the fast loop runs as fused groups (pushes of locals and
// constants with what takes them, and the pairs it knows), over six locals that now and
// then get arrays, with loops back to earlier statements and a stray byte here and
// there: its groups run whole, get cut by budgets, raise their errors at each part, and
// store over code through the fields of numbers.
std::vector<std::uint8_t> FusableImage(std::mt19937& random)
{
    std::vector<std::uint8_t> code;
    std::vector<int> starts;
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto op = [&](Vok v) { code.push_back(Op(v)); };
    auto local = [&] {
        const int i = pick(6);
        if (i < 4) code.push_back(static_cast<std::uint8_t>(Op(Vok::iload_0) + i));
        else code.insert(code.end(), {Op(Vok::iload), static_cast<std::uint8_t>(i)});
    };
    auto constant = [&] {
        const int v = pick(10) - 2;
        if (v <= 5 && pick(2)) code.push_back(static_cast<std::uint8_t>(Op(Vok::iconst_0) + v));
        else if (pick(3)) code.insert(code.end(), {Op(Vok::bipush), Low(v)});
        else code.insert(code.end(), {Op(Vok::sipush), High(v), Low(v)});
    };
    auto store = [&] {
        const int i = pick(6);
        if (i < 4) code.push_back(static_cast<std::uint8_t>(Op(Vok::istore_0) + i));
        else code.insert(code.end(), {Op(Vok::istore), static_cast<std::uint8_t>(i)});
    };
    auto branch = [&](Vok v) {
        // Back to an earlier statement, or over the next three bytes.
        const int here = static_cast<int>(code.size());
        const int back = starts.empty() ? 0 : starts[static_cast<std::size_t>(pick(static_cast<int>(starts.size())))];
        const int offset = !starts.empty() && pick(3) ? back - here : 6;
        code.insert(code.end(), {Op(v), High(offset), Low(offset)});
    };
    const Vok arithmetic[] = {Vok::iadd, Vok::isub, Vok::imul, Vok::iand};
    const Vok compares[] = {Vok::if_icmpeq, Vok::if_icmpne, Vok::if_icmplt, Vok::if_icmpge, Vok::if_icmpgt, Vok::if_icmple};
    while (code.size() < 230) {
        starts.push_back(static_cast<int>(code.size()));
        switch (pick(14)) {
        case 0: local(); pick(2) ? local() : constant(); op(arithmetic[pick(4)]); store(); break;
        case 1: local(); pick(2) ? local() : constant(); branch(compares[pick(6)]); break;
        case 2: local(); local(); pick(2) ? local() : constant(); op(pick(2) ? Vok::iastore : Vok::bastore); break;
        case 3: local(); pick(2) ? local() : constant(); op(pick(2) ? Vok::iaload : Vok::baload); store(); break;
        case 4: local(); local(); constant(); op(Vok::iadd); op(Vok::iaload); store(); break;
        case 5: local(); local(); op(Vok::baload); branch(pick(2) ? Vok::ifeq : Vok::ifne); break;
        case 6: local(); local(); constant(); op(Vok::isub); local(); op(Vok::isub); branch(Vok::if_icmplt); break;
        case 7:
            code.insert(code.end(), {Op(Vok::bipush), Low(pick(12) - 1), Op(Vok::newarray), Low(pick(2) ? 1 : 10)});
            store();
            break;
        case 8: code.insert(code.end(), {Op(Vok::iinc), Low(pick(6)), Low(pick(5) - 2)}); break;
        case 9: local(); constant(); op(Vok::iadd); op(Vok::istore); code.push_back(Low(pick(6))); break;
        case 10: local(); local(); op(Vok::arraylength); branch(Vok::if_icmplt); break;
        case 12: local(); local(); local(); op(arithmetic[pick(4)]); op(Vok::iadd); store(); break;
        case 11:   // fields of whatever a local holds: an array, a number, null
            local();
            if (pick(2)) {
                code.insert(code.end(), {Op(Vok::getfield), 0, Low(pick(8))});
                store();
            } else {
                pick(2) ? local() : constant();
                code.insert(code.end(), {Op(Vok::putfield), 0, Low(pick(8))});
            }
            break;
        default: code.push_back(static_cast<std::uint8_t>(random())); break;
        }
    }
    op(Vok::return_);
    // One record (main, six locals), no handlers, two static words, the code above.
    std::vector<std::uint8_t> input = {0, 0, static_cast<std::uint8_t>(code.size() - 8), 4, 1, 0, 0, 0, 12, 0, 0};
    input.resize(input.size() + 8, 0);   // the string table
    input.insert(input.end(), code.begin(), code.end());
    return CraftedImage(input).bytes;
}

} // namespace

TEST(MachineSlicing, FusedGroupsStopTheSameInAnySlices)
{
    std::mt19937 random(977);
    for (int round = 0; round < 300; ++round)
        ExpectSameAnySlicing(FusableImage(random), 3000, "round " + std::to_string(round), Count::Charged);
}

// Code that a program stores over (with forged references) runs as stored, in the fast
// loop as in the checking one, however the run is sliced.
TEST(MachineSlicing, CodeRewrittenByTheProgramRunsAsRewritten)
{
    // The word stores write isub and iconst_5 over the addition and the 2 after it; an
    // array's length word, 2 before its first element, is code here: large enough.
    // at is the addition's address.
    const struct {
        const char* name;
        std::vector<std::uint8_t> (*rewrite)(int at);
        int result;
    } cases[] = {
        {"putfield",
         [](int at) -> std::vector<std::uint8_t> {
             return {Op(Vok::iconst_1), Op(Vok::sipush), Op(Vok::isub), Op(Vok::iconst_5),
                     Op(Vok::putfield), High(at - 1), Low(at - 1)};
         },
         5 - 3 + 5},
        {"iastore",
         [](int at) -> std::vector<std::uint8_t> {
             return {Op(Vok::sipush), High(at - 4), Low(at - 4), Op(Vok::iconst_0),
                     Op(Vok::sipush), Op(Vok::isub), Op(Vok::iconst_5), Op(Vok::iastore)};
         },
         5 - 3 + 5},
        {"bastore",
         [](int at) -> std::vector<std::uint8_t> {
             return {Op(Vok::sipush), High(at - 4), Low(at - 4), Op(Vok::iconst_0),
                     Op(Vok::bipush), Op(Vok::isub), Op(Vok::bastore)};
         },
         5 - 3 + 2},
        {"iastore of a pushed constant",   // nop and iconst_5: local 1 + 5 is stored instead
         [](int at) -> std::vector<std::uint8_t> {
             return {Op(Vok::sipush), High(at - 4), Low(at - 4), Op(Vok::iconst_0),
                     Op(Vok::bipush), Op(Vok::iconst_5), Op(Vok::iastore)};
         },
         3 + 5},
        {"bastore over a load",   // iload_1 before the addition becomes iconst_4
         [](int at) -> std::vector<std::uint8_t> {
             return {Op(Vok::sipush), High(at - 5), Low(at - 5), Op(Vok::iconst_0),
                     Op(Vok::bipush), Op(Vok::iconst_4), Op(Vok::bastore)};
         },
         5 + 4 + 2},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> image = SelfRewritingImage(c.rewrite);
        VirtualBoard board;
        TextIo io;
        VokMachine machine(board, io);
        machine.Load(image);
        EXPECT_EQ(machine.Run(10000), VokMachine::Halt::Ended) << c.name;
        EXPECT_EQ(machine.Word(machine.StaticBase()), c.result) << c.name;
        ExpectSameAnySlicing(image, 10000, c.name, Count::Same);
        // The fast loop runs the first turn, the checking loop a stretch that may hold the
        // store, the fast loop the rest: what the checking loop stored is run as stored.
        const Snapshot whole = RunSliced(image, 10000, {10000}, Loop::Fast);
        for (std::uint64_t fast = 1; fast < 40; ++fast) {
            for (std::uint64_t checking = 1; checking < 12; ++checking) {
                const Snapshot s = RunSliced(image, 10000, {fast, checking, 10000}, Loop::InTurn);
                EXPECT_TRUE(s.ram == whole.ram && s.registers == whole.registers)
                    << c.name << ", checking loop from " << fast << " for " << checking;
            }
        }
    }
    // One machine loading each in turn runs each as loaded, not as the last one ran.
    VirtualBoard board;
    TextIo io;
    VokMachine machine(board, io);
    for (const auto& c : cases) {
        machine.Load(SelfRewritingImage(c.rewrite));
        machine.Run(10000);
        EXPECT_EQ(machine.Word(machine.StaticBase()), c.result) << c.name << ", loaded after another";
    }
}

TEST(MachineSlicing, ProgramsEndTheSameInAnySlices)
{
    const struct {
        const char* name;
        const std::string& folder;
        Count count;
    } programs[] = {
        {"Arithmetic", kDifferentialDir, Count::Same}, {"ArrayKinds", kDifferentialDir, Count::Same},
        {"Recursion", kDifferentialDir, Count::Same},  {"Switches", kDifferentialDir, Count::Same},
        {"UncaughtEnd", kDifferentialDir, Count::Same}, {"Exceptions", kDifferentialDir, Count::Charged},
        {"Exhaust", kProgramsDir, Count::Charged},
    };
    for (const auto& p : programs) ExpectSameAnySlicing(LinkImage(p.name, p.folder), 2'000'000, p.name, p.count);
}

// Made-up images fault, raise errors and run off their code at every kind of instruction.
// Their natives are taken out: a native that reads the clock sees it move by slices.
TEST(MachineSlicing, CraftedImagesStopTheSameInAnySlices)
{
    std::mt19937 random(4242);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> input(16 + random() % 300);
        for (std::uint8_t& b : input) b = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> image = CraftedImage(input).bytes;
        for (int r = CraftedImage::kFirstRecord; r + CraftedImage::kRecordSize <= static_cast<int>(image.size()) &&
                                                 r < CraftedImage::kFirstRecord + 8 * CraftedImage::kRecordSize;
             r += CraftedImage::kRecordSize)
            image[static_cast<std::size_t>(r + VokImage::kFlagsAt)] &= static_cast<std::uint8_t>(~VokImage::kNativeFlag);
        ExpectSameAnySlicing(image, 3000, "round " + std::to_string(round), Count::Charged);
    }
}

// The counting loop counts each instruction it executes once, at its address, and each
// call at the code it enters: the counts add up to the instructions executed when no scan
// was charged, and a method's entries are its calls.
TEST(MachineSlicing, CountsAreTheInstructionsExecutedAndTheCalls)
{
    for (const char* name : {"Arithmetic", "ArrayKinds", "Recursion", "UncaughtEnd"}) {
        const Snapshot s = RunSliced(LinkImage(name, kDifferentialDir), 2'000'000, {777}, Loop::Counting);
        std::uint64_t sum = 0;
        for (std::size_t a = 0; a < VokMachine::ExecutionCounts::kAddresses; ++a) sum += s.counts[a];
        EXPECT_EQ(static_cast<long long>(sum), s.counted[0]) << name;
    }
    // Recursion's fib(n) calls itself: main once, and more entries than main's one.
    const Snapshot r = RunSliced(LinkImage("Recursion", kDifferentialDir), 2'000'000, {2'000'000}, Loop::Counting);
    const auto entries = std::span(r.counts).subspan(VokMachine::ExecutionCounts::kAddresses);
    EXPECT_GT(*std::max_element(entries.begin(), entries.end()), 1u);
}

TEST(MachineSlicing, CountingStartsAfreshWithEachLoadAndStopsWhenTurnedOff)
{
    const std::vector<std::uint8_t> image = LinkImage("Arithmetic", kDifferentialDir);
    VirtualBoard board;
    TextIo io;
    VokMachine machine(board, io);
    EXPECT_EQ(machine.Counts(), nullptr);
    machine.SetCounting(true);
    machine.Load(image);
    machine.Run(2'000'000);
    const std::vector<std::uint64_t> first = machine.Counts()->instructions;
    machine.Load(image);
    const auto& fresh = machine.Counts()->instructions;
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), 0u), static_cast<long>(fresh.size()));
    machine.Run(2'000'000);
    EXPECT_TRUE(machine.Counts()->instructions == first);
    machine.SetCounting(false);
    EXPECT_EQ(machine.Counts(), nullptr);
}

TEST(MachineSlicing, TheLargestBudgetRunsToTheEnd)
{
    const std::vector<std::uint8_t> image = LinkImage("Recursion", kDifferentialDir);
    VirtualBoard board;
    TextIo io;
    VokMachine machine(board, io);
    machine.Load(image);
    EXPECT_EQ(machine.Run(std::numeric_limits<std::uint64_t>::max()), VokMachine::Halt::Ended);
    const Snapshot whole = RunSliced(image, 2'000'000, {2'000'000}, Loop::Fast);
    EXPECT_EQ(static_cast<long long>(machine.Executed()), whole.counted[0]);
    EXPECT_EQ(io.text, whole.text);
}
