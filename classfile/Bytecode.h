// The bytecode table: how every Java bytecode relates to the VOK machine.
//
// One row per JVM opcode (0 to 255) holds everything the code walker, the linker's
// translation, the instruction listing, the debugger and the simulated module need:
// mnemonic, fixed length, VOK index, how the operands are carried over, why the opcode
// is refused, and how it is listed. Nobody keeps a copy of a length or an opcode number.
//
// VOK index i is written into the image as the byte i up to 51 and 2 * i - 51 above
// (the module's dispatch table has one-word jumps first, then two-word ones).
#pragma once

#include <array>
#include <cstdint>

// The 86 VOK opcodes in index order, each named after a JVM opcode.
#define VOK_OPCODES(X)                                                                    \
    X(nop) X(iconst_m1) X(iconst_0) X(iconst_1) X(iconst_2) X(iconst_3) X(iconst_4)       \
    X(iconst_5) X(bipush) X(sipush) X(iload) X(iload_0) X(iload_1) X(iload_2) X(iload_3)  \
    X(istore) X(istore_0) X(istore_1) X(istore_2) X(istore_3) X(ifeq) X(ifne) X(iflt)     \
    X(ifle) X(ifgt) X(ifge) X(if_icmpeq) X(if_icmpne) X(if_icmplt) X(if_icmpge)           \
    X(if_icmpgt) X(if_icmple) X(if_acmpeq) X(if_acmpne) X(ireturn) X(return_)             \
    X(invokevirtual) X(invokestatic) X(getstatic) X(putstatic) X(pop) X(pop2) X(dup)      \
    X(dup_x1) X(dup_x2) X(dup2) X(dup2_x1) X(dup2_x2) X(swap) X(iadd) X(isub) X(ineg)     \
    X(ior) X(ishl) X(ishr) X(iushr) X(iand) X(ixor) X(i2b) X(goto_) X(invokeinterface)    \
    X(arraylength) X(athrow) X(checkcast) X(instanceof) X(wide) X(iinc) X(getfield)       \
    X(putfield) X(new_) X(newarray) X(anewarray) X(iaload) X(iastore) X(baload)           \
    X(bastore) X(ldc) X(ldc_w) X(ldc2_w) X(imul) X(idiv) X(irem) X(jsr) X(ret)            \
    X(tableswitch) X(lookupswitch)

constexpr int kVokOpcodeCount = 86;

// The byte that stands for VOK index i in an image.
constexpr int VokByteOfIndex(int index) { return index <= 51 ? index : 2 * index - 51; }
// The VOK index a byte encodes, or -1 when the byte is no VOK opcode.
constexpr int VokIndexOfByte(int byte)
{
    if (byte < 0 || byte > 119) return -1;
    if (byte <= 51) return byte;
    return (byte % 2 == 1) ? (byte + 51) / 2 : -1;
}

// VOK opcodes as the bytes of an image: Vok::iadd == 49, Vok::ior == 53.
namespace vok_detail {
enum class Index : std::uint8_t {
#define VOK_INDEX(name) name,
    VOK_OPCODES(VOK_INDEX)
#undef VOK_INDEX
};
} // namespace vok_detail
enum class Vok : std::uint8_t {
#define VOK_BYTE(name) name = VokByteOfIndex(static_cast<int>(vok_detail::Index::name)),
    VOK_OPCODES(VOK_BYTE)
#undef VOK_BYTE
};

// How the translation carries an instruction's operand bytes into the image.
enum class Operands : std::uint8_t { None, Copied, Rewritten };

// Why an opcode cannot be linked, and so which error it gives.
enum class Refusal : std::uint8_t {
    None,
    Long,            // the three: LNK-10 while classes are resolved
    Float,
    Double,
    Interface,       // JVM-32 while classes are resolved
    Unimplemented,   // JVM-30 when the image is written
};

// The listing line's form (see ListInstruction).
enum class Listing : std::uint8_t {
    Plain,          // "%4d %s "
    UnsignedByte,   // one operand byte, 0 to 255
    SignedShort,    // sipush
    Constant1,      // ldc: one-byte index and its constant
    Constant2,      // two-byte index and its constant
    Iinc,           // local index and signed increment
    Branch,         // pc + signed 16-bit offset
    TableSwitch,
    LookupSwitch,
    NewArray,       // element type name
    CheckCast,      // "????"
    Wide,           // wide and the instruction it widens, as one
};

struct JvmOpcodeInfo {
    const char* mnemonic;    // "" above 227
    std::uint8_t length;     // bytes for the code walker; 0 for the switches and wide
    std::int8_t vokIndex;    // -1: no VOK opcode
    Operands operands;
    Refusal refusal;
    Listing listing;
};

namespace jvm {
enum : std::uint8_t {
    nop = 0, aconst_null = 1, bipush = 16, sipush = 17, ldc = 18, ldc_w = 19, ldc2_w = 20,
    iload = 21, aload = 25, istore = 54, astore = 58, iinc = 132,
    ifeq = 153, if_acmpne = 166, goto_ = 167, jsr = 168, ret = 169,
    tableswitch = 170, lookupswitch = 171, ireturn = 172, areturn = 176, return_ = 177,
    getstatic = 178, putstatic = 179, getfield = 180, putfield = 181,
    invokevirtual = 182, invokespecial = 183, invokestatic = 184, invokeinterface = 185,
    new_ = 187, newarray = 188, anewarray = 189, arraylength = 190, athrow = 191,
    checkcast = 192, instanceof = 193, wide = 196, ifnull = 198, ifnonnull = 199,
};
}

extern const std::array<JvmOpcodeInfo, 256> JvmOpcodes;

// True for the opcodes that wide may widen on the VOK machine: iload, aload, istore,
// astore, ret, iinc.
bool IsWidenable(int jvmOpcode);
// "long", "float" or "double" for those refusals; "" for the others.
const char* RefusedTypeName(Refusal refusal);
// Mnemonic of a JVM opcode ("" for one above 227).
const char* Mnemonic(int jvmOpcode);
// Name of VOK index i ("return", not "return_").
const char* VokName(int vokIndex);
// The image byte of a JVM opcode. Throws JVM-30 ("Unimplemented bytecode (%d).").
std::uint8_t VokOpcode(int jvmOpcode);
// The JVM opcode that a VOK byte's index is named after (invokespecial reads back as
// invokestatic, aload as iload); -1 for a byte that is no VOK opcode.
int JvmOpcode(int vokByte);
