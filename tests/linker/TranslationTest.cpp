// Code translation and the parts of the image it feeds: static-initializer calls in
// front of main, exception tables, switches, wide, fields and calls through the class
// hierarchy, strings and native methods. Expected bytes come from the programs'
// bytecode and the image format's tables.
#include "LinkerTestSupport.h"

#include "Bytecode.h"

#include <map>

namespace linker_test {
namespace {

using Translation = LinkerTest;

std::vector<std::uint8_t> Slice(const CVOKLinker& linker, int at, int length)
{
    auto image = linker.ImageBytes();
    EXPECT_LE(at + length, static_cast<int>(image.size()));
    return {image.begin() + at, image.begin() + at + length};
}

// The image bytes of a method's code (with the calls in front of a main).
std::vector<std::uint8_t> CodeOf(CVOKLinker& linker, const std::string& className, const std::string& method,
                                 const std::string& descriptor, int length)
{
    CJavaClass& c = linker.FindOrLoadClass(className);
    return Slice(linker, c.CodeOffset(c.FindMethod(method, descriptor)), length);
}

// The 7-byte record of a method table entry, found through the class's table.
std::vector<std::uint8_t> RecordOf(CVOKLinker& linker, const std::string& className, const std::string& method,
                                   const std::string& descriptor)
{
    return Slice(linker, linker.FindOrLoadClass(className).RecordOffset(method, descriptor), 7);
}

// Clinits and ClinitsOther both have static initializers. Their records: Clinits at 20
// (main 23, <clinit> 30, <init> 37), Throwable 44, Object 61, ClinitsOther 71 (main
// 74, <clinit> 81, <init> 88), OutOfMemoryError 95; code from 112.
TEST_F(Translation, StaticInitializerCallsInFrontOfEveryMain)
{
    auto linker = Link("Clinits");
    EXPECT_EQ(linker->ClinitCount(), 2);
    // main()V at 122: two calls, then getstatic second (slot 1), putstatic first, return
    EXPECT_EQ(Slice(*linker, 122, 13), (std::vector<std::uint8_t>{37, 0, 30, 37, 0, 81, 38, 0, 2, 39, 0, 0, 35}));
    EXPECT_EQ(RecordOf(*linker, "Clinits", "main", "()V"), (std::vector<std::uint8_t>{0, 0, 0, 0, 122, 0, 0}));
    // main(I)I of the other class at 160 gets them too: iinc 0 1, iload_0, ireturn
    EXPECT_EQ(Slice(*linker, 160, 11), (std::vector<std::uint8_t>{37, 0, 30, 37, 0, 81, 132 - 51, 0, 1, 11, 34}));
    EXPECT_EQ(linker->ImageSize(), 176);
}

TEST_F(Translation, LineTablesMoveWithTheCalls)
{
    auto linker = Link("Clinits");
    const std::string source = kProgramsDir + "/Clinits.java";
    // Clinits.main: line 5 at 0, line 6 at 6 becomes line 6 at 12.
    int line = 0, jPC = 0;
    EXPECT_EQ(linker->TranslatePc(133, line, jPC), source);
    EXPECT_EQ(line, 5);
    linker->TranslatePc(134, line, jPC);
    EXPECT_EQ(line, 6);
    EXPECT_EQ(jPC, 6);
    EXPECT_EQ(linker->PcForLine(source, 6), 134);
    // ClinitsOther.main(I)I moves as well: line 7 at 3 + 6.
    EXPECT_EQ(linker->PcForLine(kProgramsDir + "/ClinitsOther.java", 7), 169);
}

TEST_F(Translation, ExceptionTables)
{
    auto linker = Link("Handlers");
    const auto image = Bytes(*linker);
    const int mainRecord = Word(image, 4);
    const int codeOffset = Word(image, mainRecord + 3);
    const int table = Word(image, mainRecord + 5);
    EXPECT_EQ(image[mainRecord] & 0x80, 0x80);
    EXPECT_EQ(table, codeOffset + 42);   // after the code; no static initializers here
    const int error = linker->ClassOffset(linker->FindOrLoadClass("HandlersError"));
    const int throwable = linker->ClassOffset(linker->FindOrLoadClass("java/lang/Throwable"));
    struct Handler {
        int start, end, handler, catchClass;
    } handlers[] = {
        {0, 3, 6, error}, {11, 14, 17, error}, {11, 22, 25, throwable}, {38, 41, 25, throwable},
    };
    EXPECT_EQ(image[table], 4);
    for (int k = 0; k < 4; ++k) {
        const int at = table + 1 + 8 * k;
        EXPECT_EQ(Word(image, at), codeOffset + handlers[k].start + 1) << k;
        EXPECT_EQ(Word(image, at + 2), codeOffset + handlers[k].end + 1) << k;
        EXPECT_EQ(Word(image, at + 4), handlers[k].catchClass) << k;
        EXPECT_EQ(Word(image, at + 6), codeOffset + handlers[k].handler) << k;
    }
}

// Switches keep their JVM length: 16-bit fields, offsets - 1, zero bytes up to the end.
TEST_F(Translation, SwitchesKeepTheirLength)
{
    auto linker = Link("Switches");
    std::vector<std::uint8_t> dense = {11, 117, 0, 35, 0, 0, 0, 2, 0, 26, 0, 29, 0, 32};
    dense.insert(dense.end(), 14, 0);
    dense.insert(dense.end(), {8, 10, 34, 8, 11, 34, 8, 12, 34, 1, 34});
    EXPECT_EQ(CodeOf(*linker, "Switches", "dense", "(I)I", 39), dense);
    std::vector<std::uint8_t> sparse = {11, 119, 0, 30, 0, 2, 0, 1, 0, 26, 0x03, 0xE8, 0, 28};
    sparse.insert(sparse.end(), 14, 0);
    sparse.insert(sparse.end(), {3, 34, 4, 34, 2, 34});
    EXPECT_EQ(CodeOf(*linker, "Switches", "sparse", "(I)I", 34), sparse);
}

// wide iinc is one instruction of six bytes: both opcodes become VOK bytes, the 16-bit
// index and constant follow unchanged.
TEST_F(Translation, WideIinc)
{
    auto linker = Link("WideInc");
    EXPECT_EQ(CodeOf(*linker, "WideInc", "main", "()V", 19),
              (std::vector<std::uint8_t>{2, 16, 79, 81, 0, 0, 0, 200, 79, 81, 0, 0, 0xFC, 0x18, 11, 39, 0, 0, 35}));
}

// InheritDerived: x, y inherited (words 0, 1), z at 2, the long at 3 and 4, c at 5.
TEST_F(Translation, FieldsAndCallsThroughTheHierarchy)
{
    auto linker = Link("Inherit");
    CJavaClass& base = linker->FindOrLoadClass("InheritBase");
    CJavaClass& derived = linker->FindOrLoadClass("InheritDerived");
    const auto image = Bytes(*linker);
    // Byte 2 of the class record: twice the words of the fields, the long counting two.
    EXPECT_EQ(image[linker->ClassOffset(base) + 2], 4);
    EXPECT_EQ(image[linker->ClassOffset(derived) + 2], 12);
    // The inherited get() repeats the superclass's record; the overriding run() has its own.
    EXPECT_EQ(RecordOf(*linker, "InheritDerived", "get", "()I"), RecordOf(*linker, "InheritBase", "get", "()I"));
    EXPECT_NE(RecordOf(*linker, "InheritDerived", "run", "()I"), RecordOf(*linker, "InheritBase", "run", "()I"));
    EXPECT_EQ(Word(image, base.RecordOffset("get", "()I") + 3), base.CodeOffset(base.FindMethod("get", "()I")));
    // main: putfield z writes 2 * 2 + 2, putfield c 2 * 5 + 2; get() sits at record
    // slot 3 + 7 * 1 of InheritBase, run() at 3 + 7 * 0 of InheritDerived.
    const std::vector<std::uint8_t> main = CodeOf(*linker, "Inherit", "main", "()V", 31);
    EXPECT_EQ(std::vector<std::uint8_t>(main.begin() + 10, main.begin() + 13), (std::vector<std::uint8_t>{85, 0, 6}));
    EXPECT_EQ(std::vector<std::uint8_t>(main.begin() + 15, main.begin() + 18), (std::vector<std::uint8_t>{85, 0, 12}));
    EXPECT_EQ(std::vector<std::uint8_t>(main.begin() + 19, main.begin() + 22), (std::vector<std::uint8_t>{36, 2, 10}));
    EXPECT_EQ(std::vector<std::uint8_t>(main.begin() + 23, main.begin() + 26), (std::vector<std::uint8_t>{36, 2, 3}));
    // new InheritDerived names its class record.
    EXPECT_EQ(main[0], 87);
    EXPECT_EQ(main[1] << 8 | main[2], linker->ClassOffset(derived));
}

// "abc" in two classes is one string; its number is the same in both.
TEST_F(Translation, StringsAreSharedByText)
{
    auto linker = Link("Strings");
    ASSERT_EQ(linker->StringCount(), 2);
    EXPECT_EQ(*linker->StringAt(0).text, "abc");
    EXPECT_EQ(*linker->StringAt(1).text, "Hi");
    EXPECT_EQ(linker->StringAt(0).owner->ClassName(), "Strings");
    EXPECT_EQ(linker->ClassAt(4).ClassName(), "StringsOther");
    EXPECT_EQ(linker->ClassStringsSize(0), 13 + 12);
    EXPECT_EQ(linker->ClassStringsSize(4), 0);
    EXPECT_EQ(CodeOf(*linker, "Strings", "main", "()V", 7), (std::vector<std::uint8_t>{101, 0, 39, 0, 0, 101, 1}));
    EXPECT_EQ(CodeOf(*linker, "StringsOther", "use", "()V", 2), (std::vector<std::uint8_t>{101, 0}));
    // The objects follow the index table in number order.
    const auto image = Bytes(*linker);
    const int table = linker->StringTableOffset();
    EXPECT_EQ(Word(image, table), table + 4);
    EXPECT_EQ(Word(image, table + 2), table + 4 + 13);
    const int string = linker->ClassOffset(linker->FindOrLoadClass("java/lang/String"));
    const int object = linker->ClassOffset(linker->FindOrLoadClass("java/lang/Object"));
    const int hi = table + 4 + 13;
    EXPECT_EQ(Slice(*linker, hi, 12),
              (std::vector<std::uint8_t>{std::uint8_t(string >> 8), std::uint8_t(string), 0, 2,
                                         std::uint8_t((hi + 6) >> 8), std::uint8_t(hi + 6),
                                         std::uint8_t(object >> 8), std::uint8_t(object), 0, 2, 'H', 'i'}));
    EXPECT_EQ(Word(image, 8), string);
}

// With more than 255 constant pool entries the later strings come by ldc_w: opcode,
// a zero, the string's number.
TEST_F(Translation, LdcWide)
{
    auto linker = Link("Strings127");
    CJavaClass& c = linker->ClassAt(0);
    const int m = c.FindMethod("main", "()V");
    const auto image = Bytes(*linker);
    int seen = 0;
    for (int pc = 0; pc < c.CodeLength(m);) {
        const int start = pc;
        if (c.NextInstruction(m, pc) != jvm::ldc_w) continue;
        const int at = c.CodeOffset(m) + start;
        EXPECT_EQ(image[at], 103);
        EXPECT_EQ(image[at + 1], 0);
        const int constant = c.CodeByte(m, start + 1) << 8 | c.CodeByte(m, start + 2);
        EXPECT_EQ(*linker->StringAt(image[at + 2]).text, c.StringAt(constant));
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

TEST_F(Translation, NativeMethodRecords)
{
    auto linker = Link("Small");
    EXPECT_EQ(RecordOf(*linker, "brelk/core/CPU", "delay", "(I)V"), (std::vector<std::uint8_t>{2, 0, 0x80, 0, 3, 0, 0}));
    EXPECT_EQ(RecordOf(*linker, "brelk/core/CPU", "readPin", "(I)Z"),
              (std::vector<std::uint8_t>{2, 0, 0x80, 0, 10, 0, 0}));
}

// A final int set by code is written with putstatic: into its own slot, 1 here, never
// into slot 0 of another field.
TEST_F(Translation, FinalStaticSetByCode)
{
    auto linker = Link("StaticFinal");
    // Records of StaticFinal: main 23, compute 30, <clinit> 37, <init> 44.
    EXPECT_EQ(CodeOf(*linker, "StaticFinal", "<clinit>", "()V", 7),
              (std::vector<std::uint8_t>{37, 0, 30, 39, 0, 2, 35}));
}

// newarray's operand tells the module each element's size: a byte for boolean, char and
// byte (Java's array types 4, 5 and 8), a word for the others.
TEST_F(Translation, NewarrayGivesBooleanCharAndByteElementsOfOneByte)
{
    auto linker = Link("ArrayKinds");
    CJavaClass& c = linker->FindOrLoadClass("ArrayKinds");
    const int m = c.FindMethod("main", "()V");
    const auto image = Bytes(*linker);
    const int code = c.CodeOffset(m) + 3 * linker->ClinitCount();
    std::map<int, int> operands;   // Java array type -> the operand in the image
    for (int pc = 0; pc < c.CodeLength(m); pc += c.InstructionLength(m, pc))
        if (c.CodeByte(m, pc) == jvm::newarray)
            operands[c.CodeByte(m, pc + 1)] = image.at(static_cast<std::size_t>(code + pc + 1));
    EXPECT_EQ(operands, (std::map<int, int>{{4, 1}, {5, 1}, {8, 1}, {9, 0}, {10, 0}}));
}

// Checkcast and anewarray name no class in the image; their class is never loaded.
TEST_F(Translation, CheckcastAndAnewarrayNeedNoClass)
{
    auto linker = Link("CastOnly");
    for (int i = 0; i < linker->ClassCount(); ++i) EXPECT_NE(linker->ClassAt(i).ClassName(), "Marker");
    const std::vector<std::uint8_t> main = CodeOf(*linker, "CastOnly", "main", "()V", 23);
    // 9: anewarray Marker, 16: checkcast Marker
    EXPECT_EQ(std::vector<std::uint8_t>(main.begin() + 9, main.begin() + 12), (std::vector<std::uint8_t>{91, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(main.begin() + 16, main.begin() + 19), (std::vector<std::uint8_t>{75, 0, 0}));
}

} // namespace
} // namespace linker_test
