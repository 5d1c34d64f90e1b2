// CVOKLinker: where everything goes in the image, and how JVM code becomes VOK code.
//
// Every instruction keeps its JVM length, so branch offsets, local indexes and the pcs
// of the line and local variable tables stay valid; only operands that name constant
// pool entries become image addresses, slots or numbers of the same width.
#include "CVOKLinker.h"

#include "Bytecode.h"
#include "EError.h"
#include "Status.h"
#include "VokImageFormat.h"

#include <cstdint>

namespace {

int U16At(const CJavaClass& c, int method, int pc)
{
    return c.CodeByte(method, pc) << 8 | c.CodeByte(method, pc + 1);
}

std::int32_t S32At(const CJavaClass& c, int method, std::int64_t pc)
{
    const int at = static_cast<int>(pc);
    return static_cast<std::int32_t>(std::uint32_t(c.CodeByte(method, at)) << 24 |
                                     std::uint32_t(c.CodeByte(method, at + 1)) << 16 |
                                     std::uint32_t(c.CodeByte(method, at + 2)) << 8 |
                                     c.CodeByte(method, at + 3));
}

MemberRef ReferenceOfKind(const CJavaClass& c, int index, std::uint8_t tag)
{
    if (c.ConstantTag(index) != tag) throw EError(JVM, 7);
    return c.MemberRefAt(index);
}

std::string DottedForm(std::string name)
{
    for (char& ch : name)
        if (ch == '/') ch = '.';
    return name;
}

// Operand bytes the translation rewrites into something else are listed like this.
constexpr const char* kRewrittenByte = "\tdw\t$%2.2X\t;      %d\n";
constexpr const char* kCopiedByte = "\tdw\t$%2.2X\t; \n";

} // namespace

int CVOKLinker::CallBytes(const CJavaClass& c, int method) const
{
    constexpr int kCallBytes = 3;   // invokestatic and the initializer's record address
    return !c.IsNativeMethod(method) && c.MethodName(method) == "main" ? kCallBytes * clinitCount : 0;
}

// A native method takes no room, whatever its class file says.
int CVOKLinker::HandlerCount(const CJavaClass& c, int method)
{
    return c.IsNativeMethod(method) ? 0 : c.ExceptionCount(method);
}

int CVOKLinker::CodeBytes(const CJavaClass& c, int method)
{
    return c.IsNativeMethod(method) ? 0 : c.CodeLength(method);
}

// ---- Layout ----

void CVOKLinker::ComputeOffsets()
{
    if (options.debugLinker) DebugMessage("Linker: Computing offsets.");
    laidOutCount = ClassCount();
    // 64 bits: a hostile program may add up to far more than an image can hold, and
    // only the final figure is checked (LNK-8).
    std::int64_t address = VokImage::kHeaderSize;
    for (int i = 0; i < laidOutCount; ++i) {
        CJavaClass& c = *classes[i];
        layouts[i].offset = static_cast<int>(address);
        address += VokImage::kClassRecordHead;
        std::int64_t size = VokImage::kClassRecordHead;
        for (int k = 0; k < c.MethodTableCount(); ++k) {
            c.SetRecordOffset(k, static_cast<std::uint16_t>(address));
            const int slot = VokImage::kClassRecordHead + VokImage::kMethodRecordSize * k;
            c.SetSlotOffset(k, static_cast<std::uint16_t>(slot));
            address += VokImage::kMethodRecordSize;
            size += VokImage::kMethodRecordSize;
        }
        layouts[i].codeSize = static_cast<int>(size);
        if (address > kMaxImageSize) address = kMaxImageSize + 1;   // stays far from overflow
    }
    for (int i = 0; i < laidOutCount; ++i) {
        CJavaClass& c = *classes[i];
        std::int64_t size = layouts[i].codeSize;
        for (int m = 0; m < c.MethodCount(); ++m) {
            if (options.debugLinker)
                DebugMessage("Offset of %s is %d", c.MethodName(m).c_str(), static_cast<int>(address));
            c.SetCodeOffset(m, static_cast<int>(address));
            std::int64_t bytes = CodeBytes(c, m) + CallBytes(c, m);
            if (HandlerCount(c, m) > 0) bytes += 1 + VokImage::kHandlerSize * std::int64_t(HandlerCount(c, m));
            address += bytes;
            size += bytes;
            if (address > kMaxImageSize) address = kMaxImageSize + 1;
        }
        layouts[i].codeSize = static_cast<int>(std::min<std::int64_t>(size, kMaxImageSize + 1));
    }
    LayOutStrings(address);
}

void CVOKLinker::LayOutStrings(std::int64_t address)
{
    stringTableOffset = static_cast<int>(address);
    std::int64_t p = address + 2 * std::int64_t(resolvedStrings.size());
    strings.clear();
    stringNumbers.clear();
    for (int i = 0; i < laidOutCount; ++i) {
        CJavaClass& c = *classes[i];
        layouts[i].stringsSize = 0;
        for (int m = 0; m < c.MethodCount(); ++m) {
            for (int pc = 0; pc < c.CodeLength(m);) {
                const int at = pc;
                const std::uint8_t op = c.NextInstruction(m, pc);
                if (op != jvm::ldc && op != jvm::ldc_w) continue;
                const int index = op == jvm::ldc ? c.CodeByte(m, at + 1) : U16At(c, m, at + 1);
                const std::string& text = c.StringAt(index);
                if (stringNumbers.contains(text)) continue;
                const int number = StringCount();
                strings.push_back({static_cast<int>(std::min<std::int64_t>(p, kMaxImageSize + 1)),
                                   &text, &c, index, number});
                stringNumbers.emplace(text, number);
                const std::int64_t bytes = std::int64_t(text.size()) + 10;
                p += bytes;
                layouts[i].stringsSize += static_cast<int>(std::min<std::int64_t>(bytes, kMaxImageSize + 1));
                if (p > kMaxImageSize) p = kMaxImageSize + 1;
            }
        }
    }
    if (StringCount() >= kMaxStrings) throw EError(IDE, 31, kMaxStrings);
    if (p > kMaxImageSize) throw EError(LNK, 8);
    imageSize = static_cast<int>(p);
}

int CVOKLinker::StringNumber(const CJavaClass& c, int constantIndex) const
{
    auto found = stringNumbers.find(c.StringAt(constantIndex));
    if (found == stringNumbers.end()) throw EError(IDE, 30);
    return found->second;
}

int CVOKLinker::ClassOffset(const CJavaClass& c) const
{
    auto found = classIndexByName.find(c.ClassName());
    if (found == classIndexByName.end() || found->second >= laidOutCount ||
        classes[found->second].get() != &c)
        throw EError(IDE, 19, c.DottedName());
    return layouts[found->second].offset;
}

// The image can only name classes that the layout gave a place; one that resolution
// never loaded (named only by instanceof, say) is not loaded now.
CJavaClass& CVOKLinker::LaidOutClass(const std::string& className) const
{
    auto found = classIndexByName.find(className);
    if (found == classIndexByName.end() || found->second >= laidOutCount)
        throw EError(IDE, 19, DottedForm(className));
    return *classes[found->second];
}

// ---- Code translation ----

void CVOKLinker::TranslateMethodCode(CJavaClass& c, int m)
{
    if (c.IsNativeMethod(m)) return;
    if (CallBytes(c, m) > 0) {
        for (int offset : clinitOffsets) {
            const int v = static_cast<int>(Vok::invokestatic);
            EmitByte(v, "\tdw\t%d\t;      invokestatic <??.<clinit>>\n", v);
            EmitWord(offset, "\tdw\t%d\t;      Offset hi = %d\n", "\tdw\t%d\t;      Offset lo = %d\n");
        }
    }
    std::string text;
    for (int pc = 0; pc < c.CodeLength(m);) {
        const int length = c.InstructionLength(m, pc);
        text.clear();
        // The listing only needs the text; without one it is not built at all.
        if (listingFile) c.ListInstruction(m, pc, text, 1020);
        TranslateInstruction(c, m, pc, c.CodeByte(m, pc), text);
        pc += length;
    }
}

void CVOKLinker::TranslateInstruction(CJavaClass& c, int m, int pc, std::uint8_t op,
                                      const std::string& text)
{
    const int length = c.InstructionLength(m, pc);
    if (op == jvm::tableswitch || op == jvm::lookupswitch) {
        TranslateSwitch(c, m, pc, op, text);
        return;
    }
    if (op == jvm::wide) {
        // wide and the instruction it widens are one: both opcodes become VOK bytes,
        // the 16-bit index (and iinc's 16-bit constant) follow unchanged.
        const std::uint8_t widened = c.CodeByte(m, pc + 1);
        if (!IsWidenable(widened))
            throw EError(JVM, 30, widened);
        const int vWide = VokOpcode(op);
        const int vWidened = VokOpcode(widened);
        EmitByte(vWide, "\tdw\t$%2.2X\t; %s\n", vWide, text.c_str());
        EmitByte(vWidened, kRewrittenByte, vWidened, vWidened);
        for (int k = 2; k < length; ++k) EmitByte(c.CodeByte(m, pc + k), kCopiedByte, c.CodeByte(m, pc + k));
        return;
    }

    const int v = VokOpcode(op);
    EmitByte(v, "\tdw\t$%2.2X\t; %s\n", v, text.c_str());
    auto rewrittenWord = [&](int value) {
        const int hi = (value >> 8) & 0xFF, lo = value & 0xFF;
        EmitByte(hi, kRewrittenByte, hi, hi);
        EmitByte(lo, kRewrittenByte, lo, lo);
    };
    switch (op) {
    case jvm::ldc: {
        const int n = StringNumber(c, c.CodeByte(m, pc + 1));
        EmitByte(n, "\tdw\t$%2.2X\t;      index = %d\n", n, n);
        break;
    }
    case jvm::ldc_w: {
        const int n = StringNumber(c, U16At(c, m, pc + 1));
        EmitByte(0, "\tdw\t$%2.2X\t; \n", 0);
        EmitByte(n, "\tdw\t$%2.2X\t;      index = %d\n", n, n);
        break;
    }
    case jvm::getstatic:
    case jvm::putstatic: {
        MemberRef ref = ReferenceOfKind(c, U16At(c, m, pc + 1), cp::Fieldref);
        CJavaClass& owner = LaidOutClass(ref.className);
        const int field = owner.FindField(ref.name);
        // A field without a static slot (an instance field, a true constant) cannot be
        // read or written as a static: slot 0 would be another class's variable.
        if (!TakesStaticSlot(owner, field)) throw EError(JVM, 28, ref.className, ref.name);
        rewrittenWord(2 * owner.FieldSlot(field));
        break;
    }
    case jvm::getfield:
    case jvm::putfield: {
        MemberRef ref = ReferenceOfKind(c, U16At(c, m, pc + 1), cp::Fieldref);
        CJavaClass& owner = LaidOutClass(ref.className);
        rewrittenWord(VokMemory::FieldAt(0, owner.FieldWordOffset(ref.className, ref.name, ref.descriptor)));
        break;
    }
    case jvm::invokevirtual: {
        MemberRef ref = ReferenceOfKind(c, U16At(c, m, pc + 1), cp::Methodref);
        CJavaClass& owner = LaidOutClass(ref.className);
        const int parameterBytes = 2 * owner.ParameterWords(owner.FindMethod(ref.name, ref.descriptor));
        const int slot = owner.SlotOffset(ref.name, ref.descriptor);
        if (slot > 255) throw EError(LNK, 9, owner.ClassName());
        if (parameterBytes > 255) throw EError(LNK, 5);
        EmitByte(parameterBytes, "\tdw\t$%2.2X\t;      Object offset = -%d\n", parameterBytes, parameterBytes);
        EmitByte(slot, kRewrittenByte, slot, slot);
        break;
    }
    case jvm::invokespecial:
    case jvm::invokestatic: {
        MemberRef ref = ReferenceOfKind(c, U16At(c, m, pc + 1), cp::Methodref);
        rewrittenWord(LaidOutClass(ref.className).RecordOffset(ref.name, ref.descriptor));
        break;
    }
    case jvm::new_:
    case jvm::instanceof:
        rewrittenWord(ClassOffset(LaidOutClass(c.ClassNameAt(U16At(c, m, pc + 1)))));
        break;
    case jvm::checkcast:
    case jvm::anewarray:
        rewrittenWord(0);
        break;
    case jvm::newarray: {
        const int type = c.CodeByte(m, pc + 1);
        const int bytes = type == 4 || type == 5 || type == 8 ? 1 : 0;   // boolean, char, byte
        EmitByte(bytes, kRewrittenByte, bytes, bytes);
        break;
    }
    default:
        for (int k = 1; k < length; ++k) EmitByte(c.CodeByte(m, pc + k), kCopiedByte, c.CodeByte(m, pc + k));
        break;
    }
}

// The switches keep their JVM length: 16-bit fields, offsets made relative to the byte
// after the opcode, then zero bytes up to the JVM instruction's end.
void CVOKLinker::TranslateSwitch(CJavaClass& c, int m, int pc, std::uint8_t op, const std::string& text)
{
    const int length = c.InstructionLength(m, pc);
    const std::int64_t a = (pc & ~3) + 4;
    const int v = VokOpcode(op);
    const int end = writePosition + length;
    EmitByte(v, "\tdw\t$%2.2X\t; %s\n", v, text.c_str());
    auto word = [&](std::int64_t value) {
        const int hi = static_cast<int>((value >> 8) & 0xFF), lo = static_cast<int>(value & 0xFF);
        EmitByte(hi, "\tdw\t$%2.2X\t;\n", hi);
        EmitByte(lo, "\tdw\t$%2.2X\t;\n", lo);
    };
    word(std::int64_t(S32At(c, m, a)) - 1);
    if (op == jvm::tableswitch) {
        const std::int64_t low = S32At(c, m, a + 4), high = S32At(c, m, a + 8);
        word(low);
        word(high - low);
        for (std::int64_t k = 0; k <= high - low; ++k) word(std::int64_t(S32At(c, m, a + 12 + 4 * k)) - 1);
    } else {
        const std::int64_t pairs = S32At(c, m, a + 4);
        word(pairs);
        for (std::int64_t k = 0; k < pairs; ++k) {
            word(S32At(c, m, a + 8 + 8 * k));
            word(std::int64_t(S32At(c, m, a + 12 + 8 * k)) - 1);
        }
    }
    while (writePosition < end) EmitByte(0, "\tdw\t$%2.2X\t;\n", 0);
}
