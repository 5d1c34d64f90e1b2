// CJavaClass: the code walker, constant descriptions and the instruction listing.
#include "CJavaClass.h"

#include "Bytecode.h"
#include "EError.h"
#include "FormatText.h"

namespace {

// Reads four bytes at `at` as a big-endian signed 32-bit value, so the caller must already know
// that at+3 lies inside `code`; for example, the bytes FF FF FF FE give -2.
std::int32_t S32(const std::vector<std::uint8_t>& code, std::int64_t at)
{
    return static_cast<std::int32_t>(std::uint32_t(code[at]) << 24 | std::uint32_t(code[at + 1]) << 16 |
                                     std::uint32_t(code[at + 2]) << 8 | code[at + 3]);
}

// Where a switch's 32-bit default offset sits: after the opcode, aligned to 4.
std::int64_t SwitchOperands(int pc) { return (pc & ~3) + 4; }

} // namespace

// Takes the length from the opcode table, except for the two switches, whose length depends on
// padding and their table sizes, and for wide, whose length depends on the opcode it modifies.
// Throws JVM 23 when pc is outside the code, when the operands run past the end, or when the
// length comes out as zero or less.
int CJavaClass::InstructionLength(int i, int pc) const
{
    const std::vector<std::uint8_t>& code = methods.at(i).code;
    const std::int64_t size = static_cast<std::int64_t>(code.size());
    if (pc < 0 || pc >= size) throw EError(JVM, 23);
    const std::uint8_t op = code[pc];
    std::int64_t length = JvmOpcodes[op].length;
    if (op == jvm::tableswitch || op == jvm::lookupswitch) {
        const std::int64_t a = SwitchOperands(pc);
        // Example: a tableswitch at pc 5 gives a = (5 & ~3) + 4 = 8, so default, low and high sit
        // at 8, 12 and 16; those 12 bytes must lie inside the code before they are read.
        if (a + (op == jvm::tableswitch ? 12 : 8) > size) throw EError(JVM, 23);
        if (op == jvm::tableswitch) {
            const std::int64_t low = S32(code, a + 4), high = S32(code, a + 8);
            // The 64-bit arithmetic keeps 4*(high-low+1) from overflowing even when low is INT_MIN
            // and high is INT_MAX. If high is below low, the length becomes -1, which the check
            // further down rejects. Example: pc 5, low 0, high 2 gives 8+12+12-5 = 27.
            length = high < low ? -1 : a + 12 + 4 * (high - low + 1) - pc;
        } else {
            const std::int64_t pairs = S32(code, a + 4);
            // Each lookupswitch pair takes 8 bytes, a match value and then an offset; a negative
            // pair count becomes -1 and is rejected.
            length = pairs < 0 ? -1 : a + 8 + 8 * pairs - pc;
        }
    } else if (op == jvm::wide) {
        if (pc + 1 >= size) throw EError(JVM, 23);
        // A wide iinc carries a 16-bit index and a 16-bit constant, 6 bytes in all; every other
        // wide form carries only a 16-bit index, 4 bytes in all.
        length = code[pc + 1] == jvm::iinc ? 6 : 4;
    }
    if (length <= 0 || pc + length > size) throw EError(JVM, 23);
    return static_cast<int>(length);
}

// Returns the opcode at pc and moves pc past the whole instruction; pc changes only after
// InstructionLength has checked the instruction, so a throw leaves it where it was.
std::uint8_t CJavaClass::NextInstruction(int i, int& pc) const
{
    const std::uint8_t op = CodeByte(i, pc);
    pc += InstructionLength(i, pc);
    return op;
}

// Gives a one-line description of a constant pool entry. The text is cut to `size` characters when
// `size` is not negative; a negative `size` means no limit.
std::string CJavaClass::DescribeConstant(int index, int size) const
{
    std::string text;
    switch (ConstantTag(index)) {
    case cp::Utf8: text = FormatText("\"%s\"", ConstantText(index).c_str()); break;
    case cp::Integer: text = FormatText("Integer %d", IntegerAt(index)); break;
    case cp::Float: {
        // A Float entry keeps its raw 32-bit pattern in `high`; memcpy reuses those bits as a
        // float without converting the value.
        std::uint32_t bits = constantPool[index].high;
        float value;
        static_assert(sizeof value == sizeof bits);
        __builtin_memcpy(&value, &bits, sizeof value);
        text = FormatText("Float %f", static_cast<double>(value));
        break;
    }
    case cp::Long:
        // Long and Double entries print their two stored 32-bit halves as signed integers, not the
        // value they make together.
        text = FormatText("Long %d %d", static_cast<int>(constantPool[index].high),
                      static_cast<int>(constantPool[index].low));
        break;
    case cp::Double:
        text = FormatText("Double %d %d", static_cast<int>(constantPool[index].high),
                      static_cast<int>(constantPool[index].low));
        break;
    case cp::Class: text = FormatText("Class %s", ClassNameAt(index).c_str()); break;
    case cp::String: text = FormatText("\"%s\"", StringAt(index).c_str()); break;
    case cp::Fieldref:
    case cp::Methodref:
    case cp::InterfaceMethodref: {
        MemberRef ref = MemberRefAt(index);
        const char* kind = constantPool[index].tag == cp::Fieldref    ? "Field"
                           : constantPool[index].tag == cp::Methodref ? "Method"
                                                                      : "Interface";
        text = FormatText("%s %s.%s", kind, ref.className.c_str(), ref.name.c_str());
        break;
    }
    case cp::NameAndType: {
        const Constant& c = constantPool[index];
        text = FormatText("NameAndType %s %s", ConstantText(c.a).c_str(), ConstantText(c.b).c_str());
        break;
    }
    default: break;   // index 0 or the second half of a Long or Double: nothing to say
    }
    if (size >= 0 && static_cast<int>(text.size()) > size) text.resize(size);
    return text;
}

// Meant to be called once for each code byte, in order. It returns true with text for an opcode
// byte, and false with empty text for each operand byte of the instruction just listed. The skip
// count is carried between calls and is reset whenever the call is not for the same method and the
// next pc. Example: sipush at pc 10 (3 bytes) sets the skip count to 2, calls for 11 and 12 return
// false, and the call for 13 lists again.
bool CJavaClass::ListInstruction(int i, int pc, std::string& text, int size)
{
    if (i != lastListedMethod || pc != lastListedPc + 1) {
        operandBytesToSkip = 0;
        lastListedMethod = i;
    }
    lastListedPc = pc;
    const std::vector<std::uint8_t>& code = methods.at(i).code;
    if (pc < 0 || pc >= static_cast<int>(code.size())) throw EError(JVM, 23);
    text.clear();
    if (operandBytesToSkip > 0) {
        --operandBytesToSkip;
        return false;
    }

    const std::uint8_t op = code[pc];
    const char* name = Mnemonic(op);
    const int length = InstructionLength(i, pc);
    // These helpers read operands relative to pc; InstructionLength has already checked that every
    // operand byte lies inside the code.
    auto u8 = [&](int at) { return int(code[pc + at]); };
    auto s16 = [&](int at) { return int(std::int16_t(code[pc + at] << 8 | code[pc + at + 1])); };
    auto u16 = [&](int at) { return int(code[pc + at] << 8 | code[pc + at + 1]); };

    switch (JvmOpcodes[op].listing) {
    case Listing::UnsignedByte: text = FormatText("%4d %s %d", pc, name, u8(1)); break;
    case Listing::SignedShort: text = FormatText("%4d %s %d", pc, name, s16(1)); break;
    case Listing::Constant1:
        // Constant1 takes a one-byte pool index and Constant2 a two-byte one; each description is
        // capped at 1000 characters before the final cut to `size`.
        text = FormatText("%4d %s #%d <%s>", pc, name, u8(1), DescribeConstant(u8(1), 1000).c_str());
        break;
    case Listing::Constant2:
        text = FormatText("%4d %s #%d <%s>", pc, name, u16(1), DescribeConstant(u16(1), 1000).c_str());
        break;
    // iinc takes an unsigned local index, then a signed byte increment: 0xFF prints as -1.
    case Listing::Iinc: text = FormatText("%4d %s %d %d", pc, name, u8(1), int(std::int8_t(u8(2)))); break;
    // The branch target is printed as an absolute pc: at pc 20, an offset of -8 prints 12.
    case Listing::Branch: text = FormatText("%4d %s %d", pc, name, pc + s16(1)); break;
    case Listing::NewArray: {
        static const char* const types[] = {"boolean", "char", "float", "double",
                                            "byte", "short", "int", "long"};
        int type = u8(1);
        // newarray type codes 4 to 11 index the table (4 is boolean, 11 is long); any other code
        // prints as unknown.
        text = FormatText("%4d %s %s", pc, name, type >= 4 && type <= 11 ? types[type - 4] : "**unknown**");
        break;
    }
    case Listing::CheckCast: text = FormatText("%4d %s ????", pc, name); break;
    case Listing::Wide:
        // The listing shows the mnemonic of the opcode that wide modifies, the 16-bit index and,
        // for iinc only, the signed 16-bit increment.
        if (u8(1) == jvm::iinc)
            text = FormatText("%4d %s %s %d %d", pc, name, Mnemonic(u8(1)), u16(2), s16(4));
        else
            text = FormatText("%4d %s %s %d", pc, name, Mnemonic(u8(1)), u16(2));
        break;
    case Listing::TableSwitch:
    case Listing::LookupSwitch: {
        const std::int64_t a = SwitchOperands(pc);
        const int def = S32(code, a);
        std::vector<std::string> lines;
        if (op == jvm::tableswitch) {
            const int low = S32(code, a + 4), high = S32(code, a + 8);
            text = FormatText("%4d %s %d to %d: default=%d", pc, name, low, high, pc + def);
            // One line is added per case value until the text would reach `size`. The loop
            // variable is 64-bit, so the loop ends even when high is INT_MAX. A negative `size`
            // makes the first test false, so no case lines are added.
            for (std::int64_t v = low; v <= high && static_cast<int>(text.size()) < size; ++v) {
                // The jump offset for case v sits at a+12+4*(v-low) and is printed as an absolute
                // target.
                std::string line = FormatText("\n      %d: %d", int(v), pc + S32(code, a + 12 + 4 * (v - low)));
                if (static_cast<int>(text.size() + line.size()) >= size) break;
                text += line;
            }
        } else {
            const int pairs = S32(code, a + 4);
            text = FormatText("%4d %s %d pairs default=%d", pc, name, pairs, pc + def);
            for (int k = 0; k < pairs; ++k) {
                // Pair k keeps its match value at a+8+8k and its offset at a+12+8k.
                std::string line = FormatText("\n      %d: %d", S32(code, a + 8 + 8 * k),
                                          pc + S32(code, a + 12 + 8 * k));
                if (static_cast<int>(text.size() + line.size()) >= size) break;
                text += line;
            }
        }
        break;
    }
    case Listing::Plain: text = FormatText("%4d %s ", pc, name); break;
    }
    // Every byte of the instruction after the opcode is an operand byte.
    operandBytesToSkip = length - 1;
    if (size >= 0 && static_cast<int>(text.size()) > size) text.resize(size);
    return true;
}
