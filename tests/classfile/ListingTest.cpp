/*
 * Tests the code walker and lister of CJavaClass on small hand-built methods. CodeClass writes a
 * class T with one static method m whose Code attribute holds the given bytes and loads it;
 * ListAll then calls ListInstruction for each pc in order, expecting text only at instruction
 * starts and "-" for operand bytes. The cases check instruction lengths with switch padding and
 * wide, out-of-range errors, operand forms, constant descriptions and switch listings cut to the
 * buffer size, plus two switches from a compiled fixture.
 */
#include "Bytecode.h"
#include "CJavaClass.h"
#include "ClassFileBuilder.h"
#include "TestSupport.h"

namespace {

using Bytes = ClassFileBuilder::Bytes;

// Loads a class T with one static method m whose code is `code`; `pool` may add
// constants first (their indexes start at 1).
class CodeClass {
public:
    explicit CodeClass(const Bytes& code, const std::function<void(ClassFileBuilder&)>& pool = {})
    {
        ClassFileBuilder b;
        // The callback runs before T's own entries, so its constants get the low indexes the tests
        // rely on.
        if (pool) pool(b);
        int self = b.Class("T"), super = b.Class("java/lang/Object");
        int name = b.Utf8("m"), type = b.Utf8("()V"), codeName = b.Utf8("Code");
        b.U16(0x21).U16(self).U16(super).U16(0).U16(0).U16(1);
        // Attribute length is 12 plus the code: max stack and max locals (2 + 2) and code length
        // (4) before it, exception table and attribute counts (2 + 2) after it.
        b.U16(ACC_STATIC).U16(name).U16(type).U16(1).U16(codeName)
            .U32(static_cast<std::uint32_t>(12 + code.size()))
            .U16(2).U16(2).U32(static_cast<std::uint32_t>(code.size())).Raw(code).U16(0).U16(0);
        ClassFileBuilder::Write(dir.path / "T.class", b.Build());
        cls = std::make_unique<CJavaClass>("T", dir.path.string());
        cls->Load();
    }
    CJavaClass& operator*() { return *cls; }
    CJavaClass* operator->() { return cls.get(); }

    // Lists every pc in order; operand bytes give "-".
    std::vector<std::string> ListAll(int size = 1020)
    {
        std::vector<std::string> lines;
        // The pcs must go in order: a pc right after the last one listed is read as an operand
        // byte while one inside an instruction, as JumpingAroundResetsTheOperandCount shows, a
        // jump elsewhere is taken as an opcode.
        for (int pc = 0; pc < cls->CodeLength(0); ++pc) {
            std::string text;
            bool opcode = cls->ListInstruction(0, pc, text, size);
            if (!opcode) {
                // An operand byte must leave the text empty.
                EXPECT_TRUE(text.empty());
            }
            lines.push_back(opcode ? text : "-");
        }
        return lines;
    }

private:
    TempDir dir;
    std::unique_ptr<CJavaClass> cls;
};

Bytes TableSwitchAt(int pc)
{
    // pc nops come first, so the switch opcode sits at that pc.
    Bytes code(pc, 0);   // nops before it
    code.push_back(jvm::tableswitch);
    while (code.size() % 4) code.push_back(0);
    // Each value becomes a big-endian 32-bit word with only its last byte set.
    for (int v : {20, 0, 2, 30, 40, 50}) {   // default, low, high, three offsets
        code.push_back(0); code.push_back(0); code.push_back(0); code.push_back(static_cast<std::uint8_t>(v));
    }
    // 177 is return, which NextInstruction meets after the switch.
    code.push_back(177);
    return code;
}

TEST(CodeWalker, TableSwitchLengthDependsOnItsAlignment)
{
    CodeClass at1(TableSwitchAt(1));
    // At pc 1 the opcode is followed by 2 pad bytes to reach 4, then 24 table bytes: 1 + 2 + 24 =
    // 27; at pc 3 no pad is needed, so 25.
    EXPECT_EQ(at1->InstructionLength(0, 1), 27);
    CodeClass at3(TableSwitchAt(3));
    EXPECT_EQ(at3->InstructionLength(0, 3), 25);
    int pc = 3;
    EXPECT_EQ(at3->NextInstruction(0, pc), jvm::tableswitch);
    // 3 + 25 = 28, where return sits.
    EXPECT_EQ(pc, 28);
    EXPECT_EQ(at3->NextInstruction(0, pc), jvm::return_);
    // Past the end of the code NextInstruction throws JVM 23.
    EXPECT_ERROR(at3->NextInstruction(0, pc), JVM, 23);
}

TEST(CodeWalker, InstructionsThatDoNotFitTheCodeAreOutOfRange)
{
    // Each case fails on its lengths: a cut operand or header, high 1 below low 5, an npairs of
    // 0x7FFFFFFF far past the code, a wide with nothing after it and a wide iinc one byte short.
    const Bytes cases[] = {
        {jvm::sipush, 1},                                  // operand cut off
        {jvm::tableswitch, 0, 0, 0, 0, 0, 0, 0},           // table header cut off
        {jvm::tableswitch, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 1},   // high < low
        {jvm::lookupswitch, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF},   // huge npairs
        {jvm::wide},
        {jvm::wide, jvm::iinc, 0, 1, 0},
    };
    for (const Bytes& code : cases) {
        CodeClass c(code);
        // The length query and the lister both raise JVM 23 for the same bytes.
        EXPECT_ERROR(c->InstructionLength(0, 0), JVM, 23);
        std::string text;
        EXPECT_ERROR(c->ListInstruction(0, 0, text, 1020), JVM, 23);
    }
}

TEST(CodeWalker, WideTakesTheInstructionItWidens)
{
    // wide iinc 300 by -1000; wide iload 300; return
    CodeClass c({jvm::wide, jvm::iinc, 0x01, 0x2C, 0xFC, 0x18, jvm::wide, jvm::iload, 0x01, 0x2C, 177});
    // wide iinc takes 1 + 1 + 2 + 2 = 6 bytes, wide iload 1 + 1 + 2 = 4.
    EXPECT_EQ(c->InstructionLength(0, 0), 6);
    EXPECT_EQ(c->InstructionLength(0, 6), 4);
    EXPECT_EQ(c.ListAll(), (std::vector<std::string>{
                               "   0 wide iinc 300 -1000", "-", "-", "-", "-", "-",
                               "   6 wide iload 300", "-", "-", "-", "  10 return "}));
}

TEST(Listing, OperandFormsAndOperandBytes)
{
    // sipush 5; iload 2; bipush 0xFF; sipush 0xFFFF; iinc 3 -2; goto -3 (at pc 13);
    // newarray 10; newarray 99; checkcast #1; return
    CodeClass c({jvm::sipush, 0, 5, jvm::iload, 2, jvm::bipush, 0xFF, jvm::sipush, 0xFF, 0xFF,
                 jvm::iinc, 3, 0xFE, jvm::goto_, 0xFF, 0xFD, jvm::newarray, 10, jvm::newarray, 99,
                 jvm::checkcast, 0, 1, 177});
    EXPECT_EQ(c.ListAll(), (std::vector<std::string>{
                               "   0 sipush 5", "-", "-", "   3 iload 2", "-", "   5 bipush 255", "-",
                               "   7 sipush -1", "-", "-", "  10 iinc 3 -2", "-", "-", "  13 goto 10", "-", "-",
                               "  16 newarray int", "-", "  18 newarray **unknown**", "-",
                               "  20 checkcast ????", "-", "-", "  23 return "}));
}

TEST(Listing, JumpingAroundResetsTheOperandCount)
{
    CodeClass c({jvm::sipush, 0, 5, jvm::iload, 2});
    std::string text;
    EXPECT_TRUE(c->ListInstruction(0, 0, text, 1020));
    // pc 3 after pc 0 is not the next pc: it is taken as an opcode.
    EXPECT_TRUE(c->ListInstruction(0, 3, text, 1020));
    EXPECT_EQ(text, "   3 iload 2");
    // pc 5 is past the 5-byte code, so it is out of range.
    EXPECT_ERROR(c->ListInstruction(0, 5, text, 1020), JVM, 23);
}

TEST(Listing, ConstantsAreDescribed)
{
    int str = 0, integer = 0, field = 0, method = 0, cls = 0;
    // Each name comes first as its own Utf8 entry, so the indexes below are fixed.
    CodeClass c({jvm::ldc, 2, jvm::ldc_w, 0, 3, jvm::getstatic, 0, 9, jvm::invokestatic, 0, 15,
                 jvm::new_, 0, 17, jvm::ldc, 16, 177},
                [&](ClassFileBuilder& b) {
                    str = b.String("hi");
                    integer = b.Integer(70000);
                    field = b.Ref(cp::Fieldref, "a/B", "f", "I");
                    method = b.Ref(cp::Methodref, "a/B", "g", "()V");
                    cls = b.Class("a/C");
                });
    // "hi" takes Utf8 1 and String 2, the Integer 3, the field ref six entries ending at 9, the
    // method ref six ending at 15 with its NameAndType at 14, and a/C Utf8 16 and Class 17.
    ASSERT_EQ(str, 2);
    ASSERT_EQ(integer, 3);
    ASSERT_EQ(field, 9);
    ASSERT_EQ(method, 15);
    ASSERT_EQ(cls, 17);
    std::vector<std::string> lines = c.ListAll();
    EXPECT_EQ(lines[0], "   0 ldc #2 <\"hi\">");
    EXPECT_EQ(lines[2], "   2 ldc_w #3 <Integer 70000>");
    EXPECT_EQ(lines[5], "   5 getstatic #9 <Field a/B.f>");
    EXPECT_EQ(lines[8], "   8 invokestatic #15 <Method a/B.g>");
    EXPECT_EQ(lines[11], "  11 new #17 <Class a/C>");
    // ldc of a Utf8 entry prints it quoted like a String.
    EXPECT_EQ(lines[14], "  14 ldc #16 <\"a/C\">");
    EXPECT_EQ(c->DescribeConstant(14, 100), "NameAndType g ()V");
    // The second argument caps the text's length: 5 keeps "NameA".
    EXPECT_EQ(c->DescribeConstant(14, 5), "NameA");
}

TEST(Listing, SwitchesListTheirTargetsWhileTheyFit)
{
    CodeClass c(TableSwitchAt(1));
    std::string text;
    ASSERT_TRUE(c->ListInstruction(0, 1, text, 1020));
    // Targets are the switch's pc plus each offset: 1 + 20 = 21 for default, then 31, 41 and 51.
    EXPECT_EQ(text, "   1 tableswitch 0 to 2: default=21\n      0: 31\n      1: 41\n      2: 51");
    // Bytes 2 to 27 are padding and table, so none of them lists as an opcode.
    for (int pc = 2; pc < 28; ++pc) EXPECT_FALSE(c->ListInstruction(0, pc, text, 1020));
    EXPECT_TRUE(c->ListInstruction(0, 28, text, 1020));
    // A small buffer keeps the head and drops the lines that do not fit.
    ASSERT_TRUE(c->ListInstruction(0, 1, text, 50));
    // The head and first case line make 47 characters; adding the next line would reach 59, past
    // the limit of 50.
    EXPECT_EQ(text, "   1 tableswitch 0 to 2: default=21\n      0: 31");

    CJavaClass code("app/Code", FIXTURE_DIR);
    code.Load();
    int pick = code.FindMethod("pick", "(I)I");
    ASSERT_TRUE(code.ListInstruction(pick, 1, text, 1020));
    EXPECT_EQ(text, "   1 tableswitch 0 to 2: default=37\n      0: 28\n      1: 31\n      2: 34");
    int sparse = code.FindMethod("sparse", "(I)I");
    ASSERT_TRUE(code.ListInstruction(sparse, 1, text, 1020));
    // A lookupswitch lists its pair count, then one key: target line per pair.
    EXPECT_EQ(text, "   1 lookupswitch 2 pairs default=32\n      1: 28\n      1000: 30");
}

} // namespace
