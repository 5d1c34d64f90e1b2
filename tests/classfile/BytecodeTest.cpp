#include "Bytecode.h"
#include "EError.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

struct VokCase {
    int jvm;
    int vokByte;
};

// Rows of the translation map, including the opcodes that share a VOK opcode.
const VokCase kVokCases[] = {
    {0, 0},      // nop
    {1, 2},      // aconst_null as iconst_0
    {2, 1},      // iconst_m1
    {16, 8},     // bipush
    {18, 101},   // ldc
    {19, 103},   // ldc_w
    {25, 10},    // aload as iload
    {46, 93},    // iaload
    {52, 97},    // caload as baload
    {53, 93},    // saload as iaload
    {85, 99},    // castore as bastore
    {86, 95},    // sastore as iastore
    {104, 107},  // imul
    {116, 51},   // ineg: the last one-word index
    {128, 53},   // ior: index 52
    {120, 55},   // ishl
    {132, 81},   // iinc
    {146, 65},   // i2c as i2b
    {147, 0},    // i2s as nop
    {156, 25},   // ifge
    {158, 23},   // ifle
    {167, 67},   // goto
    {170, 117},  // tableswitch
    {171, 119},  // lookupswitch
    {176, 34},   // areturn as ireturn
    {183, 37},   // invokespecial as invokestatic
    {188, 89},   // newarray
    {196, 79},   // wide
    {198, 20},   // ifnull as ifeq
    {199, 21},   // ifnonnull as ifne
};

TEST(BytecodeTable, VokOpcodeOfSupportedOpcodes)
{
    for (const VokCase& c : kVokCases)
        EXPECT_EQ(VokOpcode(c.jvm), c.vokByte) << Mnemonic(c.jvm);
}

TEST(BytecodeTable, UnimplementedOpcodesThrowJvm30WithTheOpcode)
{
    for (int op : {11, 22, 30, 47, 55, 98, 134, 173, 186, 194, 197, 200, 201, 202, 227, 255}) {
        try {
            VokOpcode(op);
            ADD_FAILURE() << op;
        } catch (const EError& e) {
            EXPECT_TRUE(e.Is(JVM, 30));
            EXPECT_EQ(std::string(e.Message()), "Unimplemented bytecode (" + std::to_string(op) + ").");
        }
    }
}

TEST(BytecodeTable, RefusalsFollowTheirLists)
{
    // Every opcode whose mnemonic names a long, float or double (l..., f..., d..., x2l,
    // x2f, x2d, lcmp, fcmpl...), by the type its mnemonic begins with or makes.
    const auto typed = [](const std::string& m) -> Refusal {
        const bool conversion = m.size() == 3 && m[1] == '2';
        const char type = conversion && m[0] == 'i' ? m[2] : m[0];
        if (m.rfind("dup", 0) == 0 || m.rfind("ldc", 0) == 0 || m == "lookupswitch") return Refusal::None;
        switch (type) {
        case 'l': return Refusal::Long;
        case 'f': return Refusal::Float;
        case 'd': return Refusal::Double;
        default: return Refusal::None;
        }
    };
    for (int op = 0; op < 256; ++op) {
        const JvmOpcodeInfo& row = JvmOpcodes[op];
        const Refusal type = op < 202 ? typed(Mnemonic(op)) : Refusal::None;
        if (type != Refusal::None)
            EXPECT_EQ(row.refusal, type) << Mnemonic(op);
        else if (op == 185)
            EXPECT_EQ(row.refusal, Refusal::Interface);
        else if (row.vokIndex < 0)
            EXPECT_EQ(row.refusal, Refusal::Unimplemented) << op;
        else
            EXPECT_EQ(row.refusal, Refusal::None) << op;
        // Refused opcodes walk at their class-file length, operands included, so the
        // link stops at them rather than at an operand byte read as an opcode.
        static const std::map<int, int> withOperands{{22, 2},  {23, 2},  {24, 2},  {55, 2},
                                                     {56, 2},  {57, 2},  {185, 5}, {186, 5},
                                                     {197, 4}, {200, 5}, {201, 5}};
        if (row.refusal != Refusal::None) {
            const auto found = withOperands.find(op);
            EXPECT_EQ(row.length, found == withOperands.end() ? 1 : found->second) << op;
        }
    }
}

TEST(BytecodeTable, JvmOpcodeOfVokBytes)
{
    EXPECT_EQ(JvmOpcode(53), 128);    // ior
    EXPECT_EQ(JvmOpcode(119), 171);   // lookupswitch
    EXPECT_EQ(JvmOpcode(37), 184);    // invokestatic, also for invokespecial code
    EXPECT_EQ(JvmOpcode(10), 21);     // iload, also for aload code
    EXPECT_EQ(JvmOpcode(51), 116);    // ineg
    EXPECT_EQ(JvmOpcode(52), -1);     // the filler, no opcode
    EXPECT_EQ(JvmOpcode(54), -1);
    EXPECT_EQ(JvmOpcode(120), -1);
    EXPECT_EQ(JvmOpcode(255), -1);
}

TEST(BytecodeTable, VokByteEncodingRoundTrips)
{
    for (int i = 0; i < kVokOpcodeCount; ++i) {
        int byte = VokByteOfIndex(i);
        EXPECT_EQ(VokIndexOfByte(byte), i);
        int jvm = JvmOpcode(byte);
        ASSERT_GE(jvm, 0) << i;
        EXPECT_STREQ(Mnemonic(jvm), VokName(i));
    }
    EXPECT_EQ(static_cast<int>(Vok::return_), 35);
    EXPECT_EQ(static_cast<int>(Vok::goto_), 67);
    EXPECT_STREQ(VokName(35), "return");
}

TEST(BytecodeTable, MnemonicsAtTheEdges)
{
    EXPECT_STREQ(Mnemonic(186), "xxxunusedxxx");
    EXPECT_STREQ(Mnemonic(202), "breakpoint");
    EXPECT_STREQ(Mnemonic(203), "ldc_quick");
    EXPECT_STREQ(Mnemonic(227), "putfield_quick_w");
    EXPECT_STREQ(Mnemonic(228), "");
}

} // namespace
