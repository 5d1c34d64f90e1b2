// The VOK machine on hand-made images: one row per opcode case, then faults, stack and
// heap exhaustion, and images nobody linked.
#include "CraftedImage.h"
#include "SimTestSupport.h"
#include "Words.h"

#include "Bytecode.h"
#include "VokImageFormat.h"

#include <gtest/gtest.h>

#include <random>

using namespace sim_test;
using Outcome = DirectRunResult::Outcome;

namespace {

constexpr std::uint8_t V(Vok v) { return static_cast<std::uint8_t>(v); }

// A one-class image: Object (with two word fields) holding main (4 locals) and a helper
// twice(int) at record 30; main's code is the case's bytes followed by putstatic 0 and
// return, so the case leaves its result in static 0. String 0 names 0x4321.
struct TinyImage {
    static constexpr int kObjectClass = VokImage::kHeaderSize;
    static constexpr int kMainRecord = 23, kHelperRecord = 30, kCode = 37;
    std::vector<std::uint8_t> bytes;
    int staticBase = 0;

    explicit TinyImage(const std::vector<std::uint8_t>& code)
    {
        std::vector<std::uint8_t> main = code;
        main.insert(main.end(), {V(Vok::putstatic), 0, 0, V(Vok::return_)});
        const std::vector<std::uint8_t> helper = {V(Vok::iload_0), V(Vok::iconst_2), V(Vok::imul), V(Vok::ireturn)};
        const int helperCode = kCode + static_cast<int>(main.size());
        const int stringTable = helperCode + static_cast<int>(helper.size());
        const int size = stringTable + 2;
        const int stackBase = (size / 16 + 1) * 16;
        bytes.assign(size, 0);
        using namespace VokImage;
        bytes[kMarkAt] = kRunMark;
        bytes[kPagesAt] = kMinPages;
        bytes[kVersionAt] = kVersion;
        bytes[kStaticBytesAt] = 4;   // two static slots
        auto word = [&](int at, int v) { StoreWord(&bytes[at], static_cast<std::uint16_t>(v)); };
        word(kMainRecordAt, kMainRecord);
        word(kObjectClassAt, kObjectClass);
        word(kThrowVmRecordAt, 0xFFF0);   // no throwVMException here: built-in errors fault
        word(kStringTableAt, stringTable);
        word(kOutOfMemoryClassAt, kObjectClass);
        word(kStackBaseAt, stackBase);
        word(kObjectClass + kSuperclassAt, kNoSuperclass);
        bytes[kObjectClass + kFieldBytesAt] = 4;
        bytes[kMainRecord + kLocalsAt] = 8;   // four locals
        word(kMainRecord + kCodeAt, kCode);
        bytes[kHelperRecord + kParametersAt] = 2;   // one parameter
        word(kHelperRecord + kCodeAt, helperCode);
        std::copy(main.begin(), main.end(), bytes.begin() + kCode);
        std::copy(helper.begin(), helper.end(), bytes.begin() + helperCode);
        word(stringTable, 0x4321);
        staticBase = 32768 - 4 - 1;
    }
};

struct OpcodeCase {
    const char* name;
    std::vector<std::uint8_t> code;
    int expected;   // static 0 as a signed 16-bit value
};

std::vector<std::uint8_t> Push(int v)
{
    return {V(Vok::sipush), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<std::uint8_t> Binary(int a, int b, Vok op) { return Cat({Push(a), Push(b), {V(op)}}); }

// The three ways out of a switch below: each stores its value and returns.
std::vector<std::uint8_t> Outs()
{
    std::vector<std::uint8_t> out;
    for (std::uint8_t v : {10, 11, 12})
        out.insert(out.end(), {V(Vok::bipush), v, V(Vok::putstatic), 0, 0, V(Vok::return_)});
    return out;
}

// Keys 0 and 1, default; offsets are relative to the byte after the opcode. The switch
// takes 11 bytes, so the ways out start 10, 16 and 22 bytes after that byte.
std::vector<std::uint8_t> TableSwitch()
{
    return Cat({{V(Vok::tableswitch), 0, 22, 0, 0, 0, 1, 0, 10, 0, 16}, Outs()});
}

// Keys 7 and -300, default; 13 bytes, so the ways out start 12, 18 and 24 bytes on.
std::vector<std::uint8_t> LookupSwitch()
{
    return Cat({{V(Vok::lookupswitch), 0, 24, 0, 2, 0, 7, 0, 12, 0xFE, 0xD4, 0, 18}, Outs()});
}

class Opcodes : public ::testing::TestWithParam<OpcodeCase> {};

// A world with nothing in it, for machines the tests look into.
class QuietIo : public IModuleIo {
    void TerminalText(std::span<const std::uint8_t>) override {}
    int TerminalPoll() override { return -1; }
    bool ShouldPause() override { return false; }
};

} // namespace

TEST_P(Opcodes, LeaveTheirResultInStaticZero)
{
    const OpcodeCase& c = GetParam();
    TinyImage image(c.code);
    VirtualBoard board;
    const DirectRunResult r = RunImageDirect(image.bytes, {}, board);
    ASSERT_EQ(r.outcome, Outcome::Ended) << "opcode " << r.faultOpcode << " at " << r.faultPc;
    // Run again on a machine we can look into.
    QuietIo io;
    VokMachine machine(board, io);
    machine.Load(image.bytes);
    machine.Run(100000);
    EXPECT_EQ(static_cast<std::int16_t>(machine.Word(image.staticBase)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Opcodes, ::testing::Values(
    OpcodeCase{"iconst_m1", {V(Vok::iconst_m1)}, -1},
    OpcodeCase{"bipush_negative", {V(Vok::bipush), 0xFB}, -5},
    OpcodeCase{"sipush", Push(0x1234), 0x1234},
    OpcodeCase{"iadd_wraps", Binary(32767, 1, Vok::iadd), -32768},
    OpcodeCase{"isub_wraps", Binary(-32768, 1, Vok::isub), 32767},
    OpcodeCase{"imul_keeps_16_bits", Binary(300, 300, Vok::imul), 24464},
    OpcodeCase{"idiv_truncates", Binary(-7, 2, Vok::idiv), -3},
    OpcodeCase{"idiv_overflow", Binary(-32768, -1, Vok::idiv), -32768},
    OpcodeCase{"irem_sign_of_dividend", Binary(-7, 2, Vok::irem), -1},
    OpcodeCase{"irem_overflow", Binary(-32768, -1, Vok::irem), 0},
    OpcodeCase{"ineg_min", Cat({Push(-32768), {V(Vok::ineg)}}), -32768},
    OpcodeCase{"ishl_into_sign", Binary(1, 15, Vok::ishl), -32768},
    OpcodeCase{"ishl_out", Binary(1, 16, Vok::ishl), 0},
    OpcodeCase{"ishr_sign", Binary(-32768, 15, Vok::ishr), -1},
    OpcodeCase{"ishr_far", Binary(-2, 20, Vok::ishr), -1},
    // Counts 16 to 31 shift everything out (as 15 does), not by the count modulo 16.
    OpcodeCase{"ishr_16_keeps_only_the_sign", Binary(-32768, 16, Vok::ishr), -1},
    OpcodeCase{"ishr_17_of_a_positive", Binary(16384, 17, Vok::ishr), 0},
    OpcodeCase{"iushr_16_bits", Binary(-1, 4, Vok::iushr), 4095},
    OpcodeCase{"iushr_far", Binary(-1, 16, Vok::iushr), 0},
    OpcodeCase{"ishl_count_masked", Binary(1, 33, Vok::ishl), 2},
    OpcodeCase{"iand", Binary(0x0FF0, 0x3C3C, Vok::iand), 0x0C30},
    OpcodeCase{"ior", Binary(0x0FF0, 0x3C3C, Vok::ior), 0x3FFC},
    OpcodeCase{"ixor", Binary(0x0FF0, 0x3C3C, Vok::ixor), 0x33CC},
    OpcodeCase{"i2b_negative", Cat({Push(200), {V(Vok::i2b)}}), -56},
    OpcodeCase{"i2b_high_bits", Cat({Push(0x17F), {V(Vok::i2b)}}), 127},
    OpcodeCase{"swap", Cat({Push(1), Push(2), {V(Vok::swap), V(Vok::isub)}}), 1},
    OpcodeCase{"dup_x1", Cat({Push(5), Push(3), {V(Vok::dup_x1), V(Vok::isub), V(Vok::iadd)}}), 5},
    OpcodeCase{"dup2_pop2", Cat({Push(7), Push(9), {V(Vok::dup2), V(Vok::pop2), V(Vok::pop)}}), 7},
    OpcodeCase{"dup_x2", Cat({Push(1), Push(2), Push(3), {V(Vok::dup_x2), V(Vok::pop), V(Vok::pop), V(Vok::pop)}}), 3},
    OpcodeCase{"locals", Cat({Push(77), {V(Vok::istore_3), V(Vok::iload_3)}}), 77},
    OpcodeCase{"iinc_negative", Cat({Push(10), {V(Vok::istore_1), V(Vok::iinc), 1, 0xFF, V(Vok::iload_1)}}), 9},
    OpcodeCase{"wide_iinc_and_loads", Cat({Push(5), {V(Vok::wide), V(Vok::istore), 0, 2, V(Vok::wide), V(Vok::iinc), 0, 2, 0xFC, 0x18,
                                                     V(Vok::wide), V(Vok::iload), 0, 2}}), -995},
    OpcodeCase{"ifeq_taken", {V(Vok::iconst_0), V(Vok::ifeq), 0, 4, V(Vok::iconst_1), V(Vok::iconst_5)}, 5},
    OpcodeCase{"if_icmplt_not_taken", Cat({Push(3), Push(2), {V(Vok::if_icmplt), 0, 6, V(Vok::iconst_1), V(Vok::goto_), 0, 4, V(Vok::iconst_2)}}), 1},
    OpcodeCase{"goto_backwards_loop",   // sum 1..10 with a backward branch
               {V(Vok::iconst_0), V(Vok::istore_1), V(Vok::bipush), 10, V(Vok::istore_2),
                V(Vok::iload_1), V(Vok::iload_2), V(Vok::iadd), V(Vok::istore_1), V(Vok::iinc), 2, 0xFF,
                V(Vok::iload_2), V(Vok::ifgt), 0xFF, 0xF8, V(Vok::iload_1)}, 55},
    // tableswitch: default - 1, low, high - low, offsets - 1, relative to the byte after it.
    OpcodeCase{"tableswitch_hit", Cat({{V(Vok::iconst_1)}, TableSwitch()}), 11},
    OpcodeCase{"tableswitch_default", Cat({{V(Vok::iconst_m1)}, TableSwitch()}), 12},
    OpcodeCase{"lookupswitch_hit", Cat({Push(-300), LookupSwitch()}), 11},
    OpcodeCase{"lookupswitch_default", Cat({Push(8), LookupSwitch()}), 12},
    OpcodeCase{"jsr_ret", {V(Vok::jsr), 0, 6, V(Vok::goto_), 0, 6, V(Vok::istore_2), V(Vok::ret), 2, V(Vok::bipush), 42}, 42},
    OpcodeCase{"invokestatic_with_result", Cat({Push(-21), {V(Vok::invokestatic), 0, TinyImage::kHelperRecord}}), -42},
    OpcodeCase{"static_slot_one", Cat({Push(66), {V(Vok::putstatic), 0, 2, V(Vok::getstatic), 0, 2}}), 66},
    OpcodeCase{"ldc_string_number", {V(Vok::ldc), 0}, 0x4321},
    OpcodeCase{"ldc_w_string_number", {V(Vok::ldc_w), 0, 0}, 0x4321},
    OpcodeCase{"word_array", Cat({{V(Vok::iconst_3), V(Vok::newarray), 0, V(Vok::dup), V(Vok::iconst_2)}, Push(-1234),
                                  {V(Vok::iastore), V(Vok::iconst_2), V(Vok::iaload)}}), -1234},
    OpcodeCase{"byte_array_sign", Cat({{V(Vok::iconst_3), V(Vok::newarray), 1, V(Vok::dup), V(Vok::iconst_1)}, Push(0x1F0),
                                       {V(Vok::bastore), V(Vok::iconst_1), V(Vok::baload)}}), -16},
    OpcodeCase{"arraylength", {V(Vok::bipush), 9, V(Vok::anewarray), 0, 0, V(Vok::arraylength)}, 9},
    OpcodeCase{"object_fields", {V(Vok::new_), 0, 20, V(Vok::dup), V(Vok::bipush), 9, V(Vok::putfield), 0, 4,
                                 V(Vok::getfield), 0, 4}, 9},
    OpcodeCase{"instanceof", {V(Vok::new_), 0, 20, V(Vok::instanceof), 0, 20, V(Vok::iconst_0), V(Vok::instanceof), 0, 20,
                              V(Vok::iadd)}, 1},
    OpcodeCase{"checkcast_keeps_the_reference", {V(Vok::bipush), 5, V(Vok::checkcast), 0, 0}, 5},
    OpcodeCase{"if_acmpne", {V(Vok::iconst_1), V(Vok::iconst_1), V(Vok::if_acmpne), 0, 5, V(Vok::bipush), 8}, 8}),
    [](const ::testing::TestParamInfo<OpcodeCase>& info) { return std::string(info.param.name); });

TEST(MachineFaults, InstructionsTheMachineDoesNotCarryOutAreReported)
{
    struct { const char* name; std::uint8_t opcode; } cases[] = {
        {"not a VOK byte", 52}, {"invokeinterface", V(Vok::invokeinterface)}, {"ldc2_w", V(Vok::ldc2_w)}, {"above 119", 0xC8}};
    for (const auto& c : cases) {
        TinyImage image({V(Vok::iconst_1), c.opcode, 0, 0});
        const DirectRunResult r = RunImageDirect(image.bytes);
        EXPECT_EQ(r.outcome, Outcome::BadOpcode) << c.name;
        EXPECT_EQ(r.faultOpcode, c.opcode) << c.name;
        EXPECT_EQ(r.faultPc, TinyImage::kCode + 1) << c.name;
    }
}

// Calls whose parameter counts reach below the stack's base: the image is broken, and
// the machine must say so instead of forming a frame outside its memory.
TEST(MachineFaults, CallsReachingBelowTheStackFault)
{
    struct {
        const char* name;
        std::vector<std::uint8_t> code;
        int helperRecordByte;   // the helper's parameter count, doubled
    } cases[] = {
        {"invokestatic of 63 parameters on an empty stack", {V(Vok::invokestatic), 0, TinyImage::kHelperRecord}, 126},
        {"invokestatic of 10 parameters on an empty stack", {V(Vok::invokestatic), 0, TinyImage::kHelperRecord}, 20},
        {"invokevirtual receiver 255 bytes down", {V(Vok::invokevirtual), 255, 0}, 2},
        {"invokevirtual receiver 20 bytes down", {V(Vok::invokevirtual), 20, 0}, 2},
    };
    for (const auto& c : cases) {
        TinyImage image(c.code);
        image.bytes[TinyImage::kHelperRecord] = static_cast<std::uint8_t>(c.helperRecordByte);
        ASSERT_LT(image.bytes.size(), 126u) << "the stack starts close to address 0";
        const DirectRunResult r = RunImageDirect(image.bytes);
        EXPECT_EQ(r.outcome, Outcome::BadOpcode) << c.name;
        EXPECT_EQ(r.faultOpcode, c.code[c.code.size() - 3]) << c.name;
    }
}

// A lookupswitch of 65535 pairs in a loop: its scans are charged to the budget, so a
// slice of the module's stays short and the firmware gets to its commands.
TEST(MachineFaults, LongSwitchScansCountAgainstTheBudget)
{
    // L: iinc 1 1; sipush 0x7777; lookupswitch default L, 65535 pairs (none matches).
    TinyImage image({V(Vok::iinc), 1, 1, V(Vok::sipush), 0x77, 0x77, V(Vok::lookupswitch), 0xFF, 0xF9, 0xFF, 0xFF});
    VirtualBoard board;
    QuietIo io;
    VokMachine machine(board, io);
    machine.Load(image.bytes);
    constexpr std::uint64_t budget = 100'000;
    EXPECT_EQ(machine.Run(budget), VokMachine::Halt::Budget);
    const int rounds = machine.Word(machine.Fp() + 2);
    EXPECT_GE(rounds, 1);
    EXPECT_LE(rounds, static_cast<int>(budget * 8 / 65535 + 1)) << "a scan of 65535 pairs cost one instruction";
}

TEST(MachineFaults, CorruptHeadersAndEmptyImages)
{
    EXPECT_EQ(RunImageDirect({}).outcome, Outcome::NoProgram);
    std::vector<std::uint8_t> erased(100, 0xFF);
    EXPECT_EQ(RunImageDirect(erased).outcome, Outcome::NoProgram);
    TinyImage badVersion({});
    badVersion.bytes[2] = 7;
    EXPECT_EQ(RunImageDirect(badVersion.bytes).outcome, Outcome::BadOpcode);
    TinyImage badStack({});
    StoreWord(&badStack.bytes[18], 0x7FF0);
    EXPECT_EQ(RunImageDirect(badStack.bytes).outcome, Outcome::BadOpcode);
}

TEST(MachineFaults, EndlessPushingAndPoppingStopWithoutHarm)
{
    // Pushes for ever: the stack meets the heap's reserve (no throwVMException here, so
    // the error cannot be raised into the program).
    TinyImage pusher({V(Vok::iconst_1), V(Vok::goto_), 0xFF, 0xFF});
    EXPECT_NE(RunImageDirect(pusher.bytes).outcome, Outcome::OutOfBudget);
    TinyImage popper({V(Vok::pop), V(Vok::goto_), 0xFF, 0xFF});
    EXPECT_EQ(RunImageDirect(popper.bytes).outcome, Outcome::BadOpcode);
}

// Every instruction that only pushes or only pops, repeated without end: the stack is
// checked after each of them, so the run stops with the stack pointer just past the
// heap's reserve or just below the stack's base, never out in the heap or the image.
TEST(MachineFaults, EveryPushingOrPoppingInstructionIsStoppedAtTheStacksEnds)
{
    struct {
        const char* name;
        std::vector<std::uint8_t> op;
    } cases[] = {
        {"iconst_m1", {V(Vok::iconst_m1)}}, {"iconst_0", {V(Vok::iconst_0)}}, {"iconst_5", {V(Vok::iconst_5)}},
        {"bipush", {V(Vok::bipush), 1}}, {"sipush", {V(Vok::sipush), 0, 1}}, {"iload", {V(Vok::iload), 1}},
        {"iload_0", {V(Vok::iload_0)}}, {"iload_1", {V(Vok::iload_1)}}, {"iload_2", {V(Vok::iload_2)}},
        {"iload_3", {V(Vok::iload_3)}}, {"getstatic", {V(Vok::getstatic), 0, 0}}, {"dup", {V(Vok::dup)}},
        {"ldc", {V(Vok::ldc), 0}}, {"ldc_w", {V(Vok::ldc_w), 0, 0}}, {"dup2", {V(Vok::dup2)}},
        {"wide iload", {V(Vok::wide), V(Vok::iload), 0, 1}},
        {"istore", {V(Vok::istore), 1}}, {"istore_0", {V(Vok::istore_0)}}, {"istore_3", {V(Vok::istore_3)}},
        {"ifeq", {V(Vok::ifeq), 0, 3}}, {"ifne", {V(Vok::ifne), 0, 3}}, {"iflt", {V(Vok::iflt), 0, 3}},
        {"ifle", {V(Vok::ifle), 0, 3}}, {"ifgt", {V(Vok::ifgt), 0, 3}}, {"ifge", {V(Vok::ifge), 0, 3}},
        {"if_icmpeq", {V(Vok::if_icmpeq), 0, 3}}, {"if_icmpne", {V(Vok::if_icmpne), 0, 3}},
        {"if_icmplt", {V(Vok::if_icmplt), 0, 3}}, {"if_icmpge", {V(Vok::if_icmpge), 0, 3}},
        {"if_icmpgt", {V(Vok::if_icmpgt), 0, 3}}, {"if_icmple", {V(Vok::if_icmple), 0, 3}},
        {"if_acmpeq", {V(Vok::if_acmpeq), 0, 3}}, {"if_acmpne", {V(Vok::if_acmpne), 0, 3}},
        {"putstatic", {V(Vok::putstatic), 0, 0}}, {"pop", {V(Vok::pop)}}, {"pop2", {V(Vok::pop2)}},
        {"iadd", {V(Vok::iadd)}}, {"isub", {V(Vok::isub)}}, {"ior", {V(Vok::ior)}}, {"iand", {V(Vok::iand)}},
        {"ixor", {V(Vok::ixor)}}, {"ishl", {V(Vok::ishl)}}, {"ishr", {V(Vok::ishr)}}, {"iushr", {V(Vok::iushr)}},
        {"imul", {V(Vok::imul)}}, {"wide istore", {V(Vok::wide), V(Vok::istore), 0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> code = c.op;
        const int back = -static_cast<int>(c.op.size());
        code.insert(code.end(), {V(Vok::goto_), static_cast<std::uint8_t>(back >> 8), static_cast<std::uint8_t>(back)});
        TinyImage image(code);
        VirtualBoard board;
        QuietIo io;
        VokMachine machine(board, io);
        machine.Load(image.bytes);
        EXPECT_EQ(machine.Run(1'000'000), VokMachine::Halt::BadOpcode) << c.name;
        EXPECT_GE(machine.Sp(), machine.StackBase() - 8) << c.name;
        EXPECT_LE(machine.Sp(), machine.HeapPointer() - 16) << c.name;
    }
}

// Built-in errors and exhaustion with the real class library, caught and uncaught.
TEST(MachineErrors, StackAndHeapExhaustionRaiseOutOfMemoryError)
{
    const DirectRunResult r = RunProgram("Exhaust", kProgramsDir);
    EXPECT_EQ(r.outcome, Outcome::Ended) << r.text;
    EXPECT_EQ(r.text, "deep: OutOfMemoryError\nheap: OutOfMemoryError\nstill running\n");
}

// However often memory runs out, and however full the stack is when a built-in error
// comes, the program's handler gets the error.
TEST(MachineErrors, ExhaustionIsCaughtEveryTimeAndAtTheStacksEnd)
{
    const DirectRunResult r = RunProgram("ExhaustAgain", kProgramsDir);
    EXPECT_EQ(r.outcome, Outcome::Ended) << r.text;
    EXPECT_EQ(r.text, "deepest three times alike\n"
                      "near the stack's end: 6 arithmetic, 6 caught there, 0 other\n"
                      "heap: caught three times\n"
                      "division on a full heap: arithmetic\n"
                      "stack on a full heap: caught\n"
                      "end\n");
}

TEST(MachineErrors, NativesRefuseBadArguments)
{
    const DirectRunResult r = RunProgram("NativeChecks", kProgramsDir);
    EXPECT_EQ(r.outcome, Outcome::Ended) << r.text;
    EXPECT_EQ(r.text, "pin 16: illegal\nnull message: null\nlong message: index\n"
                      "eeprom program page: illegal\neeprom 30000: 171\nsram: 255 0\n"
                      "seventh peripheral: illegal\ncarry: true false\ntimer: 0 250\n");
}

// Images nobody linked: flipped bytes in a real one, and noise. None may crash or hang.
TEST(MachineFaults, DamagedImagesEndOrFaultButNeverCrash)
{
    const std::vector<std::uint8_t> good = LinkImage("Exceptions", kDifferentialDir);
    std::mt19937 random(12345);
    DirectRunOptions options;
    options.budget = 200'000;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> image = good;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) image[20 + random() % (image.size() - 20)] = static_cast<std::uint8_t>(random());
        if (round % 4 == 0) {
            for (std::size_t i = 20; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(random());
        }
        const DirectRunResult r = RunImageDirect(image, options);
        EXPECT_LE(r.instructions, options.budget);
    }
}

// Images whose method records are made up: calls with any parameter and local counts,
// natives, exception tables. The fuzzer explores these further.
TEST(MachineFaults, CraftedMethodRecordsEndOrFaultButNeverCrash)
{
    std::mt19937 random(2217);
    DirectRunOptions options;
    options.budget = 20'000;
    options.terminalInput = "typed";
    int ran = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> input(16 + random() % 300);
        for (std::uint8_t& b : input) b = static_cast<std::uint8_t>(random());
        const DirectRunResult r = RunImageDirect(CraftedImage(input).bytes, options);
        EXPECT_LE(r.instructions, options.budget);
        if (r.instructions > 0) ++ran;
    }
    EXPECT_GT(ran, 1000) << "most images must get past their header";
}

// A program that sends on a Uart for ever: the board keeps what a window can show.
TEST(Board, UartRecordKeepsOnlyTheLatestBytes)
{
    VirtualBoard board;
    const std::size_t total = 3 * VirtualBoard::kUartTail + 12345;
    for (std::size_t i = 0; i < total; ++i) board.RecordUartSent(5, static_cast<std::uint8_t>(i % 251));
    const std::string& sent = board.uartSent[5];
    EXPECT_LE(sent.size(), VirtualBoard::kUartTail);
    EXPECT_GE(sent.size(), VirtualBoard::kUartTail / 2);
    for (std::size_t k = 0; k < sent.size(); ++k)
        ASSERT_EQ(static_cast<std::uint8_t>(sent[k]), (total - sent.size() + k) % 251) << k;
    EXPECT_TRUE(board.uartSent[4].empty());
}
