// The linking pass: which classes are loaded in which order, the limits, the static
// slots, the choice of main and every error the pass reports.
#include "LinkerTestSupport.h"

namespace linker_test {
namespace {

using Linking = LinkerTest;

std::vector<std::string> ClassNames(const CVOKLinker& linker)
{
    std::vector<std::string> names;
    for (int i = 0; i < linker.ClassCount(); ++i) names.push_back(linker.ClassAt(i).ClassName());
    return names;
}

TEST_F(Linking, LoadOrder)
{
    struct Case {
        const char* program;
        std::vector<std::string> classes;
    } cases[] = {
        // Throwable comes right after the main class; Object through the constructor.
        {"Empty", {"Empty", "java/lang/Throwable", "java/lang/Object", "java/lang/OutOfMemoryError"}},
        {"Small",
         {"Small", "java/lang/Throwable", "java/lang/Object", "brelk/core/CPU", "java/lang/String",
          "java/lang/OutOfMemoryError"}},
        // TwiceA is reached from two methods: loaded once, where first referenced.
        {"Twice",
         {"Twice", "java/lang/Throwable", "java/lang/Object", "TwiceB", "TwiceA", "java/lang/OutOfMemoryError"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassNames(*Link(c.program)), c.classes) << c.program;
}

TEST_F(Linking, ClassPathEntriesMayBeEmptyOrEndInASlash)
{
    auto linker = Link("Empty", ";" + kProgramsDir + "/;;" + kLibDir + ";");
    EXPECT_EQ(linker->ClassAt(0).ClassFilePath(), kProgramsDir + "/Empty.class");
    EXPECT_EQ(linker->ClassAt(1).ClassFilePath(), kLibDir + "/java/lang/Throwable.class");
}

TEST_F(Linking, Errors)
{
    struct Case {
        const char* program;
        int category, code;
        const char* message;   // nullptr: not checked
    } cases[] = {
        {"NoMain", LNK, 2, "No suitable 'main' method found."},
        {"TwoMainsA", LNK, 6, "Too many 'main' methods."},
        // Another class provides main()V, but the header needs the main class's own.
        {"OtherMain", JVM, 31, "Cannot find linked method (OtherMain.main)."},
        {"InstanceMain", LNK, 2, nullptr},
        {"MissingRef", LNK, 3, "Unable to load class `Gone'."},
        {"Nowhere", JVM, 17, nullptr},
        {"LongMath", LNK, 10, "Unsupported float or long operation."},
        {"IntConstant", JVM, 29, "Method IntConstant::main contains a constant out of range (Integer 100000)."},
        {"InterfaceCall", JVM, 32, nullptr},
        {"FloatMath", LNK, 10, "Unsupported float or long operation."},   // fconst_0
        // multianewarray: refused at the instruction, not at one of its operand bytes.
        {"Matrix2D", JVM, 30, "Unimplemented bytecode (197)."},
        {"UnknownNative", LNK, 4, "Unknown native method `brelk/core/Gadget.spin'."},
        {"TindleNatives", LNK, 4, "Unknown native method `tindle/core/CPU.readPin'."},
        {"Strings128", IDE, 31, "Maximum number of strings exceeded (128)."},
        {"Strings129", IDE, 31, "Maximum number of strings exceeded (128)."},
        {"Statics128", IDE, 41, "Maximum number of static fields exceeded (127)."},
        {"Statics129", LNK, 7, "Too many static fields."},
        {"Classes256", LNK, 1, "Too many referenced classes."},
        {"CallsSlot262", LNK, 9, "Maximum number of methods per class exceeded in class ManyMethods."},
        // A class named only by instanceof was never loaded: the image has no place for it.
        {"InstanceOfOnly", IDE, 19, "Unable to find class (Marker)."},
        // 128 words of locals do not fit the method record's byte.
        {"Locals128", LNK, 5, nullptr},
    };
    for (const Case& c : cases) {
        EError e = LinkError(c.program);
        EXPECT_TRUE(e.Is(c.category, c.code)) << c.program << ": " << e.Text();
        if (c.message) {
            EXPECT_STREQ(e.Message(), c.message) << c.program;
        }
    }
}

// What the module cannot do is said with the file, line and method where it is asked
// for, and the detail line points there.
TEST_F(Linking, UnsupportedOperationsSayWhereAndWhat)
{
    struct Case {
        const char* program;
        int category, code;
        int line;
        const char* what;
    } cases[] = {
        {"FloatMath", LNK, 10, 3, "in method FloatMath.main: float is not supported on the module"},
        {"FloatConstant", LNK, 10, 5, "in method FloatConstant.main: float is not supported on the module"},
        {"DoubleConstant", LNK, 10, 3, "in method DoubleConstant.main: double is not supported on the module"},
        {"LongMath", LNK, 10, 5, "in method LongMath.main: long is not supported on the module"},
        {"IntConstant", JVM, 29, 5,
         "in method IntConstant.main: the int constant 100000 lies outside the module's -32768 to 32767"},
        {"InterfaceCall", JVM, 32, 6,
         "in method InterfaceCall.call: calls Callable.call through the interface Callable: interfaces are not "
         "supported on the module"},
        // The class comes from its main class's file; its line is where the class starts.
        {"UsesImplementer", JVM, 32, 7,
         "class Implementer implements the interface Callable: interfaces are not supported on the module"},
    };
    for (const Case& c : cases) {
        const EError e = LinkError(c.program);
        EXPECT_TRUE(e.Is(c.category, c.code)) << c.program << ": " << e.Text();
        const std::string source = kProgramsDir + "/" + c.program + ".java";
        EXPECT_EQ(std::string(e.Detail()), source + ":" + std::to_string(c.line) + ": " + c.what) << c.program;
        EXPECT_EQ(std::string(e.SourceFile()), source) << c.program;
        EXPECT_EQ(e.SourceLine(), c.line) << c.program;
    }
}

TEST_F(Linking, ALocatedErrorPointsItsStatusLineAtTheSource)
{
    RecordingSink sink;
    LinkError("FloatMath").ReportError();
    ASSERT_EQ(sink.records.size(), 2u);
    ASSERT_TRUE(sink.records[0]);
    EXPECT_FALSE(sink.records[0]->isSource) << "the message opens the catalogue's help";
    ASSERT_TRUE(sink.records[1]);
    EXPECT_TRUE(sink.records[1]->isSource);
    EXPECT_EQ(sink.records[1]->fileName, kProgramsDir + "/FloatMath.java");
    EXPECT_EQ(sink.records[1]->startLine, 3);
}

TEST_F(Linking, LimitsThatStillLink)
{
    struct Case {
        const char* program;
        int classes, strings, statics;   // -1: not checked
    } cases[] = {
        {"Strings127", -1, 127, -1},
        {"SharedStrings", -1, 127, -1},   // "shared" in three classes counts once
        {"Statics127", -1, -1, 127},
        {"Classes255", 255, -1, -1},
        {"CallsSlot255", -1, -1, -1},
        {"Locals127", -1, -1, -1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CVOKLinker> linker;
        try {
            linker = Link(c.program);
        } catch (const EError& e) {
            ADD_FAILURE() << c.program << ": " << e.Text();
            continue;
        }
        if (c.classes >= 0) {
            EXPECT_EQ(linker->ClassCount(), c.classes) << c.program;
        }
        if (c.strings >= 0) {
            EXPECT_EQ(linker->StringCount(), c.strings) << c.program;
        }
        if (c.statics >= 0) {
            EXPECT_EQ(linker->StaticFieldCount(), c.statics) << c.program;
            EXPECT_EQ(linker->ImageBytes()[3], 2 * c.statics) << c.program;
        }
    }
}

TEST_F(Linking, MissingClassesByHowTheyAreReached)
{
    // From code: LNK-3, with the reader's error as its detail. The main class,
    // Throwable: the reader's own error.
    EError fromCode = LinkError("MissingRef");
    EXPECT_TRUE(fromCode.Is(LNK, 3));
    EXPECT_EQ(std::string(fromCode.Detail()).rfind("Unable to load class file: `Gone', '", 0), 0u) << fromCode.Detail();
    EXPECT_NE(std::string(fromCode.Detail()).find("/Gone.class: No such file or directory"), std::string::npos);
    EXPECT_NO_THROW(Link("MissingRef", kClassPath + ";" + kExtraDir));
    EError noLibrary = LinkError("Empty", kProgramsDir);
    EXPECT_TRUE(noLibrary.Is(JVM, 17)) << noLibrary.Text();
    EXPECT_NE(std::string(noLibrary.Message()).find("java/lang/Throwable"), std::string::npos);
}

TEST_F(Linking, NamesThatCouldLeaveTheClassPathAreRefused)
{
    for (const char* name : {"../programs/Empty", "/etc/Empty", "a//Empty", "./Empty", ""}) {
        EError e = LinkError(name);
        EXPECT_TRUE(e.Is(JVM, 17)) << name << ": " << e.Text();
    }
}

// Static slots in load order and class file order; true constants take none.
TEST_F(Linking, StaticSlots)
{
    auto linker = Link("StaticFinal");
    struct Slot {
        const char* className;
        const char* field;
    } expected[] = {
        {"StaticFinal", "S"},        // a final String takes a slot
        {"StaticFinal", "X"},        // final int set by code: getstatic and putstatic need a slot
        {"StaticFinal", "plain"},
        {"StaticFinalSink", "written"},   // only written, still loaded
    };
    ASSERT_EQ(linker->StaticFieldCount(), 4);
    for (int s = 0; s < 4; ++s) {
        StaticSlot slot = linker->StaticField(s);
        EXPECT_EQ(slot.owner->ClassName(), expected[s].className) << s;
        EXPECT_EQ(slot.owner->FieldName(slot.fieldIndex), expected[s].field) << s;
        EXPECT_EQ(slot.owner->FieldSlot(slot.fieldIndex), s);
    }
    EXPECT_EQ(linker->StaticSize(), 8);
    EXPECT_EQ(linker->ImageBytes()[3], 8);
    EXPECT_ERROR(linker->StaticField(4), IDE, 48);
}

TEST_F(Linking, MainIsNotStatic)
{
    EError e = LinkError("InstanceMain");
    EXPECT_TRUE(e.Is(LNK, 2)) << e.Text();
}

TEST_F(Linking, DebugLinesTellThePassesApart)
{
    options.debugLinker = true;
    Link("Empty");
    for (const char* line :
         {"[Debug] Linker: loading class Empty.", "[Debug] Linker: linking pass",
          "[Debug] Linker: loading class java/lang/Throwable.", "[Debug] Linker: resolving class Empty.",
          "[Debug] Linker: checking exceptions for Empty.", "[Debug] Linker: Computing offsets.",
          "[Debug] Offset of main is 86", "[Debug] Linker: output pass."})
        EXPECT_TRUE(sink.Has(line)) << line;
}

TEST_F(Linking, NoDebugLinesWithoutTheOption)
{
    Link("Empty");
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(Linking, CurrentLinkerIsTheLastConstructed)
{
    auto first = std::make_unique<CVOKLinker>();
    EXPECT_EQ(CurrentLinker(), first.get());
    auto second = std::make_unique<CVOKLinker>();
    EXPECT_EQ(CurrentLinker(), second.get());
    first.reset();
    EXPECT_EQ(CurrentLinker(), second.get());
    second.reset();
    EXPECT_EQ(CurrentLinker(), nullptr);
}

TEST_F(Linking, FailedLinkLeavesNoImage)
{
    CVOKLinker linker;
    EXPECT_ERROR(linker.Link("OtherMain", kClassPath), JVM, 31);
    EXPECT_EQ(linker.ImageSize(), 0);
    EXPECT_TRUE(linker.ImageBytes().empty());
    // One link per linker.
    EXPECT_ERROR(linker.Link("Empty", kClassPath), IDE, 48);
}

TEST_F(Linking, ClassIndexLoadsOrFails)
{
    auto linker = Link("Empty");
    EXPECT_EQ(linker->ClassIndex("java/lang/Object"), 2);
    EXPECT_EQ(linker->ClassIndex("Marker"), 4);   // loaded now, at the end
    EXPECT_EQ(linker->ClassCount(), 5);
    EError e = ErrorOf([&] { linker->ClassIndex("NoSuchClass"); });
    EXPECT_TRUE(e.Is(LNK, 3)) << e.Text();
    EXPECT_ERROR(linker->ClassAt(5), IDE, 48);
}

} // namespace
} // namespace linker_test

namespace linker_test {

// A final instance field is written by its constructor, so it needs its word; an abstract
// method has no code and describes no locals.
TEST_F(Linking, FinalInstanceFieldsAndAbstractMethods)
{
    auto linker = Link("FinalFields");
    const std::vector<std::uint8_t> image = Bytes(*linker);
    CJavaClass& shape = linker->FindOrLoadClass("Shape");
    CJavaClass& square = linker->FindOrLoadClass("Square");
    EXPECT_EQ(image.at(linker->ClassOffset(shape) + 2), 2);    // sides
    EXPECT_EQ(image.at(linker->ClassOffset(square) + 2), 6);   // sides, edge, unit
    EXPECT_EQ(square.FieldWordOffset("Square", "unit", "I"), 2);
    const int area = shape.RecordOffset("area", "()I");
    EXPECT_EQ(image.at(area), 2);       // this
    EXPECT_EQ(image.at(area + 1), 0);   // no locals of its own
}

} // namespace linker_test
