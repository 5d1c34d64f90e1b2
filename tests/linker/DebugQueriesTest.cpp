// The debugger's queries: image pcs to source lines and back, class and method records
// by address. Lines has no static initializers; its layout, worked out by hand:
// class records Lines 20 (main 23, twice 30, <init> 37), Throwable 44, Object 61,
// OutOfMemoryError 71 (throwVMException 74, <init> 81); code Lines.<init> 88,
// main 93 (lines 5 at 0, 7 at 2, 8 at 6), twice 100 (line 11 at 0), Throwable.<init> 104.
#include "LinkerTestSupport.h"

#include <algorithm>
#include <cctype>

namespace linker_test {
namespace {

class DebugQueries : public LinkerTest {
protected:
    void SetUp() override
    {
        LinkerTest::SetUp();
        linker = Link("Lines");
    }
    std::unique_ptr<CVOKLinker> linker;
    const std::string source = kProgramsDir + "/Lines.java";
};

TEST_F(DebugQueries, TranslatePc)
{
    struct Case {
        int pc;
        std::string file;
        int line, jPC;
    } cases[] = {
        {88, source, 1, 0},
        {93, source, 5, 0},
        {94, source, 5, 1},    // inside the first line's code
        {95, source, 7, 2},    // the blank line 6 has no code
        {99, source, 8, 6},
        {100, source, 11, 0},
        {103, source, 11, 3},
        {104, kLibDir + "/java/lang/Throwable.java", 4, 0},
    };
    for (const Case& c : cases) {
        int line = -1, jPC = -1;
        EXPECT_EQ(linker->TranslatePc(c.pc, line, jPC), c.file) << c.pc;
        EXPECT_EQ(line, c.line) << c.pc;
        EXPECT_EQ(jPC, c.jPC) << c.pc;
    }
    int line = 0, jPC = 0;
    EError e = ErrorOf([&] { linker->TranslatePc(87, line, jPC); });
    EXPECT_TRUE(e.Is(IDE, 16)) << e.Text();
    EXPECT_STREQ(e.Message(), "Unable to do line number translation for pc = 87.");
    // Past the last method's code (the strings, beyond the image: a module's bad answer)
    // is no line of that method either.
    for (const int pc : {linker->ImageSize(), 0xFFFE}) {
        SCOPED_TRACE(pc);
        EXPECT_ERROR(linker->TranslatePc(pc, line, jPC), IDE, 16);
    }
}

TEST_F(DebugQueries, JavaPcFindsTheLocalVariables)
{
    int line = 0, jPC = 0;
    linker->TranslatePc(95, line, jPC);
    CJavaClass& lines = linker->ClassAt(0);
    const int main = lines.FindMethod("main", "()V");
    EXPECT_TRUE(lines.IsLocalLive(main, 0, jPC));
    EXPECT_EQ(lines.LocalName(main, 0, jPC), "a");
}

TEST_F(DebugQueries, BreakableLinesAndTheirPcs)
{
    struct Case {
        int line;
        int breakable;   // 0: IDE-20
        int pc;
    } cases[] = {
        {0, 0, 0},       // before every method
        {1, 1, 88},
        {5, 5, 93},
        {6, 7, 95},      // a blank line moves to the next line with code
        {7, 7, 95},
        {8, 8, 99},
        {9, 0, 0},       // after main's last line, before twice starts
        {10, 0, 0},      // twice starts after it
        {11, 11, 100},
        {12, 0, 0},
    };
    for (const Case& c : cases) {
        if (c.breakable == 0) {
            EXPECT_ERROR(linker->FindBreakableLine(source, c.line), IDE, 20);
            EXPECT_ERROR(linker->PcForLine(source, c.line), IDE, 20);
            continue;
        }
        EXPECT_EQ(linker->FindBreakableLine(source, c.line), c.breakable) << c.line;
        EXPECT_EQ(linker->PcForLine(source, c.line), c.pc) << c.line;
    }
}

TEST_F(DebugQueries, SourcePathsFindTheirClass)
{
    std::string upper = source;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
    EXPECT_EQ(linker->PcForLine(upper, 5), 93);
    for (const std::string& path : {std::string("a.j"), std::string(""), kProgramsDir + "/Nothing.java"}) {
        EError e = ErrorOf([&] { linker->FindBreakableLine(path, 5); });
        EXPECT_TRUE(e.Is(IDE, 19)) << path << ": " << e.Text();
        EXPECT_EQ(std::string(e.Message()), "Unable to find class (" + path + ").");
    }
}

// Twice.java must find Twice.class, not TwiceA.class or TwiceB.class loaded beside it.
TEST_F(DebugQueries, SourcePathComparesUpToTheDot)
{
    auto twice = Link("Twice");
    CJavaClass& a = twice->FindOrLoadClass("TwiceA");
    const int touch = a.FindMethod("touch", "()V");
    EXPECT_EQ(twice->PcForLine(kProgramsDir + "/TwiceA.java", 3), a.CodeOffset(touch));
    const int pc = twice->PcForLine(kProgramsDir + "/Twice.java", 3);
    int line = 0, jPC = 0;
    EXPECT_EQ(twice->TranslatePc(pc, line, jPC), kProgramsDir + "/Twice.java");
    EXPECT_EQ(line, 3);
}

// Pair.java holds a second class, Partner: its lines are found and named by that file,
// and no Partner.java is asked for.
TEST_F(DebugQueries, ASecondClassOfAFileIsFoundByThatFile)
{
    auto pair = Link("Pair");
    const std::string path = kProgramsDir + "/Pair.java";
    CJavaClass& partner = pair->FindOrLoadClass("Partner");
    EXPECT_EQ(partner.SourceFileName(), path);
    const int touch = partner.CodeOffset(partner.FindMethod("touch", "()V"));
    EXPECT_EQ(pair->FindBreakableLine(path, 11), 11);
    EXPECT_EQ(pair->PcForLine(path, 11), touch);
    EXPECT_EQ(pair->PcForLine(path, 3), pair->ClassAt(0).CodeOffset(pair->ClassAt(0).FindMethod("main", "()V")));
    int line = 0, jPC = 0;
    EXPECT_EQ(pair->TranslatePc(touch, line, jPC), path);
    EXPECT_EQ(line, 11);
    EXPECT_ERROR(pair->FindBreakableLine(kProgramsDir + "/Partner.java", 11), IDE, 19);
}

// A line's pc may lie at most 999 lines on; a breakable line 99999.
TEST_F(DebugQueries, DistanceLimits)
{
    auto far = Link("FarLines");
    const std::string path = kProgramsDir + "/FarLines.java";
    CJavaClass& c = far->ClassAt(0);
    const int second = c.CodeOffset(c.FindMethod("main", "()V")) + 4;   // line 1206
    EXPECT_EQ(far->FindBreakableLine(path, 6), 1206);
    EXPECT_ERROR(far->PcForLine(path, 6), IDE, 20);
    EXPECT_ERROR(far->PcForLine(path, 206), IDE, 20);   // 1000 lines on
    EXPECT_EQ(far->PcForLine(path, 207), second);       // 999 lines on
}

TEST_F(DebugQueries, ClassesAndMethodsByAddress)
{
    struct ClassCase {
        int address;
        const char* name;   // nullptr: IDE-29
    } classes[] = {
        {20, "Lines"}, {44, "java/lang/Throwable"}, {61, "java/lang/Object"},
        {71, "java/lang/OutOfMemoryError"}, {21, nullptr}, {0, nullptr}, {88, nullptr},
    };
    for (const ClassCase& c : classes) {
        if (!c.name) {
            EXPECT_ERROR(linker->ClassAtOffset(c.address), IDE, 29);
            continue;
        }
        EXPECT_EQ(linker->ClassAtOffset(c.address).ClassName(), c.name) << c.address;
    }

    struct MethodCase {
        int address;
        const char* className;   // nullptr: IDE-15
        const char* method;
    } methods[] = {
        {23, "Lines", "main"},
        {30, "Lines", "twice"},
        {37, "Lines", "<init>"},
        // The inherited record names the defining class.
        {74, "java/lang/Throwable", "throwVMException"},
        {24, nullptr, nullptr},
        {88, nullptr, nullptr},
    };
    for (const MethodCase& m : methods) {
        if (!m.className) {
            EXPECT_ERROR(linker->MethodAtRecordOffset(m.address), IDE, 15);
            continue;
        }
        LinkedMethod found = linker->MethodAtRecordOffset(m.address);
        EXPECT_EQ(found.definingClass->ClassName(), m.className) << m.address;
        EXPECT_EQ(found.definingClass->MethodName(found.methodIndex), m.method) << m.address;
    }
}

// A class loaded after the link has no place in the image; the queries stay as they were.
TEST_F(DebugQueries, ClassesLoadedLaterAreNotPartOfTheImage)
{
    CJavaClass& late = linker->FindOrLoadClass("brelk/core/CPU");
    EXPECT_EQ(linker->ClassCount(), 5);
    EError e = ErrorOf([&] { linker->ClassOffset(late); });
    EXPECT_TRUE(e.Is(IDE, 19)) << e.Text();
    EXPECT_STREQ(e.Message(), "Unable to find class (brelk.core.CPU).");
    int line = 0, jPC = 0;
    EXPECT_EQ(linker->TranslatePc(100, line, jPC), source);
    EXPECT_EQ(line, 11);
    EXPECT_ERROR(linker->MethodAtRecordOffset(0), IDE, 15);
    EXPECT_EQ(linker->ClassOffset(linker->ClassAt(0)), 20);
}

TEST_F(DebugQueries, LineTranslationTrace)
{
    options.debugLineTranslate = true;
    linker = Link("Lines");
    int line = 0, jPC = 0;
    linker->TranslatePc(95, line, jPC);
    EXPECT_TRUE(sink.Has("[Debug] Method offset = 93, pc = 95, jPC = 2, line = 7"));
}

// With two static initializers, main's lines {5 at 0, 6 at 6} become {5 at 0, 6 at 12}:
// the calls belong to the first line and jPC counts from the first JVM instruction.
TEST_F(DebugQueries, MainWithStaticInitializers)
{
    auto clinits = Link("Clinits");
    const std::string path = kProgramsDir + "/Clinits.java";
    struct Case {
        int pc, line, jPC;
    } cases[] = {{122, 5, -6}, {127, 5, -1}, {128, 5, 0}, {133, 5, 5}, {134, 6, 6}};
    for (const Case& c : cases) {
        int line = 0, jPC = 0;
        clinits->TranslatePc(c.pc, line, jPC);
        EXPECT_EQ(line, c.line) << c.pc;
        EXPECT_EQ(jPC, c.jPC) << c.pc;
    }
    EXPECT_EQ(clinits->PcForLine(path, 5), 122);
}

} // namespace
} // namespace linker_test
