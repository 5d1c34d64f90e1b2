#include "Bytecode.h"

#include "EError.h"

#include <string_view>
#include <utility>

namespace {

constexpr const char* kMnemonics[228] = {
    "nop", "aconst_null", "iconst_m1", "iconst_0", "iconst_1", "iconst_2", "iconst_3",
    "iconst_4", "iconst_5", "lconst_0", "lconst_1", "fconst_0", "fconst_1", "fconst_2",
    "dconst_0", "dconst_1", "bipush", "sipush", "ldc", "ldc_w", "ldc2_w", "iload", "lload",
    "fload", "dload", "aload", "iload_0", "iload_1", "iload_2", "iload_3", "lload_0",
    "lload_1", "lload_2", "lload_3", "fload_0", "fload_1", "fload_2", "fload_3", "dload_0",
    "dload_1", "dload_2", "dload_3", "aload_0", "aload_1", "aload_2", "aload_3", "iaload",
    "laload", "faload", "daload", "aaload", "baload", "caload", "saload", "istore", "lstore",
    "fstore", "dstore", "astore", "istore_0", "istore_1", "istore_2", "istore_3", "lstore_0",
    "lstore_1", "lstore_2", "lstore_3", "fstore_0", "fstore_1", "fstore_2", "fstore_3",
    "dstore_0", "dstore_1", "dstore_2", "dstore_3", "astore_0", "astore_1", "astore_2",
    "astore_3", "iastore", "lastore", "fastore", "dastore", "aastore", "bastore", "castore",
    "sastore", "pop", "pop2", "dup", "dup_x1", "dup_x2", "dup2", "dup2_x1", "dup2_x2", "swap",
    "iadd", "ladd", "fadd", "dadd", "isub", "lsub", "fsub", "dsub", "imul", "lmul", "fmul",
    "dmul", "idiv", "ldiv", "fdiv", "ddiv", "irem", "lrem", "frem", "drem", "ineg", "lneg",
    "fneg", "dneg", "ishl", "lshl", "ishr", "lshr", "iushr", "lushr", "iand", "land", "ior",
    "lor", "ixor", "lxor", "iinc", "i2l", "i2f", "i2d", "l2i", "l2f", "l2d", "f2i", "f2l",
    "f2d", "d2i", "d2l", "d2f", "i2b", "i2c", "i2s", "lcmp", "fcmpl", "fcmpg", "dcmpl",
    "dcmpg", "ifeq", "ifne", "iflt", "ifge", "ifgt", "ifle", "if_icmpeq", "if_icmpne",
    "if_icmplt", "if_icmpge", "if_icmpgt", "if_icmple", "if_acmpeq", "if_acmpne", "goto",
    "jsr", "ret", "tableswitch", "lookupswitch", "ireturn", "lreturn", "freturn", "dreturn",
    "areturn", "return", "getstatic", "putstatic", "getfield", "putfield", "invokevirtual",
    "invokespecial", "invokestatic", "invokeinterface", "xxxunusedxxx", "new", "newarray",
    "anewarray", "arraylength", "athrow", "checkcast", "instanceof", "monitorenter",
    "monitorexit", "wide", "multianewarray", "ifnull", "ifnonnull", "goto_w", "jsr_w",
    "breakpoint", "ldc_quick", "ldc_w_quick", "ldc2_w_quick", "getfield_quick",
    "putfield_quick", "getfield2_quick", "putfield2_quick", "getstatic_quick",
    "putstatic_quick", "getstatic2_quick", "putstatic2_quick", "invokevirtual_quick",
    "invokenonvirtual_quick", "invokesuper_quick", "invokestatic_quick",
    "invokeinterface_quick", "invokevirtualobject_quick", "new_quick", "anewarray_quick",
    "multianewarray_quick", "checkcast_quick", "instanceof_quick", "invokevirtual_quick_w",
    "getfield_quick_w", "putfield_quick_w",
};

constexpr const char* kVokNames[kVokOpcodeCount] = {
#define VOK_NAME(name) #name,
    VOK_OPCODES(VOK_NAME)
#undef VOK_NAME
};

// The VOK index of a VOK opcode name ("return_" stands for "return").
constexpr int VokIndexNamed(std::string_view name)
{
    for (int i = 0; i < kVokOpcodeCount; ++i)
        if (std::string_view(kVokNames[i]) == name) return i;
    return -1;
}

struct Supported {
    int opcode;
    int length;             // 0: the switches
    const char* vokName;    // name in the VOK opcode list
    Operands operands;
    Listing listing;
};

using O = Operands;
using L = Listing;

constexpr Supported kSupported[] = {
    {0, 1, "nop", O::None, L::Plain},
    {1, 1, "iconst_0", O::None, L::Plain},
    {2, 1, "iconst_m1", O::None, L::Plain},
    {3, 1, "iconst_0", O::None, L::Plain},
    {4, 1, "iconst_1", O::None, L::Plain},
    {5, 1, "iconst_2", O::None, L::Plain},
    {6, 1, "iconst_3", O::None, L::Plain},
    {7, 1, "iconst_4", O::None, L::Plain},
    {8, 1, "iconst_5", O::None, L::Plain},
    {16, 2, "bipush", O::Copied, L::UnsignedByte},
    {17, 3, "sipush", O::Copied, L::SignedShort},
    {18, 2, "ldc", O::Rewritten, L::Constant1},
    {19, 3, "ldc_w", O::Rewritten, L::Constant2},
    {20, 3, "ldc2_w", O::Copied, L::Constant2},
    {21, 2, "iload", O::Copied, L::UnsignedByte},
    {25, 2, "iload", O::Copied, L::UnsignedByte},
    {26, 1, "iload_0", O::None, L::Plain},
    {27, 1, "iload_1", O::None, L::Plain},
    {28, 1, "iload_2", O::None, L::Plain},
    {29, 1, "iload_3", O::None, L::Plain},
    {42, 1, "iload_0", O::None, L::Plain},
    {43, 1, "iload_1", O::None, L::Plain},
    {44, 1, "iload_2", O::None, L::Plain},
    {45, 1, "iload_3", O::None, L::Plain},
    {46, 1, "iaload", O::None, L::Plain},
    {50, 1, "iaload", O::None, L::Plain},
    {51, 1, "baload", O::None, L::Plain},
    {52, 1, "baload", O::None, L::Plain},
    {53, 1, "iaload", O::None, L::Plain},
    {54, 2, "istore", O::Copied, L::UnsignedByte},
    {58, 2, "istore", O::Copied, L::UnsignedByte},
    {59, 1, "istore_0", O::None, L::Plain},
    {60, 1, "istore_1", O::None, L::Plain},
    {61, 1, "istore_2", O::None, L::Plain},
    {62, 1, "istore_3", O::None, L::Plain},
    {75, 1, "istore_0", O::None, L::Plain},
    {76, 1, "istore_1", O::None, L::Plain},
    {77, 1, "istore_2", O::None, L::Plain},
    {78, 1, "istore_3", O::None, L::Plain},
    {79, 1, "iastore", O::None, L::Plain},
    {83, 1, "iastore", O::None, L::Plain},
    {84, 1, "bastore", O::None, L::Plain},
    {85, 1, "bastore", O::None, L::Plain},
    {86, 1, "iastore", O::None, L::Plain},
    {87, 1, "pop", O::None, L::Plain},
    {88, 1, "pop2", O::None, L::Plain},
    {89, 1, "dup", O::None, L::Plain},
    {90, 1, "dup_x1", O::None, L::Plain},
    {91, 1, "dup_x2", O::None, L::Plain},
    {92, 1, "dup2", O::None, L::Plain},
    {93, 1, "dup2_x1", O::None, L::Plain},
    {94, 1, "dup2_x2", O::None, L::Plain},
    {95, 1, "swap", O::None, L::Plain},
    {96, 1, "iadd", O::None, L::Plain},
    {100, 1, "isub", O::None, L::Plain},
    {104, 1, "imul", O::None, L::Plain},
    {108, 1, "idiv", O::None, L::Plain},
    {112, 1, "irem", O::None, L::Plain},
    {116, 1, "ineg", O::None, L::Plain},
    {120, 1, "ishl", O::None, L::Plain},
    {122, 1, "ishr", O::None, L::Plain},
    {124, 1, "iushr", O::None, L::Plain},
    {126, 1, "iand", O::None, L::Plain},
    {128, 1, "ior", O::None, L::Plain},
    {130, 1, "ixor", O::None, L::Plain},
    {132, 3, "iinc", O::Copied, L::Iinc},
    {145, 1, "i2b", O::None, L::Plain},
    {146, 1, "i2b", O::None, L::Plain},
    {147, 1, "nop", O::None, L::Plain},
    {153, 3, "ifeq", O::Copied, L::Branch},
    {154, 3, "ifne", O::Copied, L::Branch},
    {155, 3, "iflt", O::Copied, L::Branch},
    {156, 3, "ifge", O::Copied, L::Branch},
    {157, 3, "ifgt", O::Copied, L::Branch},
    {158, 3, "ifle", O::Copied, L::Branch},
    {159, 3, "if_icmpeq", O::Copied, L::Branch},
    {160, 3, "if_icmpne", O::Copied, L::Branch},
    {161, 3, "if_icmplt", O::Copied, L::Branch},
    {162, 3, "if_icmpge", O::Copied, L::Branch},
    {163, 3, "if_icmpgt", O::Copied, L::Branch},
    {164, 3, "if_icmple", O::Copied, L::Branch},
    {165, 3, "if_acmpeq", O::Copied, L::Branch},
    {166, 3, "if_acmpne", O::Copied, L::Branch},
    {167, 3, "goto_", O::Copied, L::Branch},
    {168, 3, "jsr", O::Copied, L::Branch},
    {169, 2, "ret", O::Copied, L::UnsignedByte},
    {170, 0, "tableswitch", O::Rewritten, L::TableSwitch},
    {171, 0, "lookupswitch", O::Rewritten, L::LookupSwitch},
    {172, 1, "ireturn", O::None, L::Plain},
    {176, 1, "ireturn", O::None, L::Plain},
    {177, 1, "return_", O::None, L::Plain},
    {178, 3, "getstatic", O::Rewritten, L::Constant2},
    {179, 3, "putstatic", O::Rewritten, L::Constant2},
    {180, 3, "getfield", O::Rewritten, L::Constant2},
    {181, 3, "putfield", O::Rewritten, L::Constant2},
    {182, 3, "invokevirtual", O::Rewritten, L::Constant2},
    {183, 3, "invokestatic", O::Rewritten, L::Constant2},
    {184, 3, "invokestatic", O::Rewritten, L::Constant2},
    {187, 3, "new_", O::Rewritten, L::Constant2},
    {188, 2, "newarray", O::Rewritten, L::NewArray},
    {189, 3, "anewarray", O::Rewritten, L::Constant2},
    {190, 1, "arraylength", O::None, L::Plain},
    {191, 1, "athrow", O::None, L::Plain},
    {192, 3, "checkcast", O::Rewritten, L::CheckCast},
    {193, 3, "instanceof", O::Rewritten, L::Constant2},
    // wide and the instruction it widens walk, list and translate as one.
    {196, 0, "wide", O::Copied, L::Wide},
    {198, 3, "ifeq", O::Copied, L::Branch},
    {199, 3, "ifne", O::Copied, L::Branch},
};

// Every opcode that works on a long, a float or a double, by the type it names (a
// conversion by the type it converts from, i2x by the type it makes).
constexpr int kLong[] = {9,   10,  22,  30,  31,  32,  33,  47,  55,  63,  64,  65,  66,  80, 97, 101,
                         105, 109, 113, 117, 121, 123, 125, 127, 129, 131, 133, 136, 137, 138, 148, 173};
constexpr int kFloat[] = {11, 12, 13, 23, 34, 35, 36, 37, 48,  56,  67,  68,  69,  70,  81,
                          98, 102, 106, 110, 114, 118, 134, 139, 140, 141, 149, 150, 174};
constexpr int kDouble[] = {14, 15, 24, 38, 39, 40, 41, 49,  57,  71,  72,  73,  74,  82,
                           99, 103, 107, 111, 115, 119, 135, 142, 143, 144, 151, 152, 175};

// Refused instructions that carry operands: the walk steps over them whole, so that the
// link stops at the instruction itself and not at one of its operand bytes.
constexpr std::pair<int, int> kRefusedLengths[] = {{22, 2},  {23, 2},  {24, 2},  {55, 2},
                                                   {56, 2},  {57, 2},  {185, 5}, {186, 5},
                                                   {197, 4}, {200, 5}, {201, 5}};

constexpr std::array<JvmOpcodeInfo, 256> BuildTable()
{
    std::array<JvmOpcodeInfo, 256> table{};
    for (int op = 0; op < 256; ++op)
        table[op] = {op < 228 ? kMnemonics[op] : "", 1, -1, O::None, Refusal::Unimplemented,
                     L::Plain};
    for (const auto& [op, length] : kRefusedLengths) table[op].length = static_cast<std::uint8_t>(length);
    for (const Supported& s : kSupported) {
        JvmOpcodeInfo& row = table[s.opcode];
        row.length = static_cast<std::uint8_t>(s.length);
        row.vokIndex = static_cast<std::int8_t>(VokIndexNamed(s.vokName));
        row.operands = s.operands;
        row.refusal = Refusal::None;
        row.listing = s.listing;
    }
    for (int op : kLong) table[op].refusal = Refusal::Long;
    for (int op : kFloat) table[op].refusal = Refusal::Float;
    for (int op : kDouble) table[op].refusal = Refusal::Double;
    // Listed among the VOK opcodes but never written: the link stops first.
    table[jvm::invokeinterface].vokIndex = static_cast<std::int8_t>(VokIndexNamed("invokeinterface"));
    table[jvm::invokeinterface].refusal = Refusal::Interface;
    return table;
}

} // namespace

constinit const std::array<JvmOpcodeInfo, 256> JvmOpcodes = BuildTable();

static_assert(VokByteOfIndex(51) == 51 && VokByteOfIndex(52) == 53 && VokByteOfIndex(85) == 119);
static_assert(static_cast<int>(Vok::lookupswitch) == 119 && static_cast<int>(Vok::ior) == 53);

bool IsWidenable(int op)
{
    return op == jvm::iload || op == jvm::aload || op == jvm::istore || op == jvm::astore || op == jvm::ret ||
           op == jvm::iinc;
}

const char* RefusedTypeName(Refusal refusal)
{
    switch (refusal) {
    case Refusal::Long: return "long";
    case Refusal::Float: return "float";
    case Refusal::Double: return "double";
    default: return "";
    }
}

const char* Mnemonic(int jvmOpcode)
{
    return (jvmOpcode >= 0 && jvmOpcode < 256) ? JvmOpcodes[jvmOpcode].mnemonic : "";
}

const char* VokName(int vokIndex)
{
    if (vokIndex < 0 || vokIndex >= kVokOpcodeCount) return "";
    std::string_view name = kVokNames[vokIndex];
    // "return_", "goto_" and "new_" avoid C++ keywords; their VOK names have no underscore.
    if (name == "return_") return "return";
    if (name == "goto_") return "goto";
    if (name == "new_") return "new";
    return kVokNames[vokIndex];
}

std::uint8_t VokOpcode(int jvmOpcode)
{
    if (jvmOpcode < 0 || jvmOpcode > 255 || JvmOpcodes[jvmOpcode].vokIndex < 0)
        throw EError(JVM, 30, jvmOpcode);
    return static_cast<std::uint8_t>(VokByteOfIndex(JvmOpcodes[jvmOpcode].vokIndex));
}

int JvmOpcode(int vokByte)
{
    int index = VokIndexOfByte(vokByte);
    if (index < 0) return -1;
    std::string_view name = VokName(index);
    for (int op = 0; op < 228; ++op)
        if (name == kMnemonics[op]) return op;
    return -1;
}
