// The lines of values: their texts and images, objects, arrays and strings read from
// plain memory with the classes of a linked program.
#include "DecodeTestSupport.h"
#include "TJVMHeap.h"
#include "ValueLines.h"

#include <gtest/gtest.h>

namespace {

class ValueLines : public ::testing::Test {
protected:
    // The context reads objects through the heap, and the heap reads them from the byte module;
    // the context also finds classes through the linked Frames program.
    ValueLines() : program("Frames"), context{program.linker, heap}
    {
        heap.Attach(&module);
    }
    // The single line a value gives under a fresh parent.
    const TDebugLine& Line(int value, const std::string& descriptor, const std::string& name = "v",
                           bool element = false, int second = 0)
    {
        // Clearing first lets each call check that a value adds exactly one line. The reference
        // returned stays good only until the next call to Line.
        parent.ClearChildren();
        AddValueLine(context, parent, value, element, descriptor, name, second);
        EXPECT_EQ(parent.Children().size(), 1u);
        return *parent.Children().back();
    }
    std::vector<std::string> Texts(const TDebugLine& line)
    {
        std::vector<std::string> texts;
        for (const auto& c : line.Children()) texts.push_back(c->Text());
        return texts;
    }
    // A String object at address over a char array at chars holding text.
    void String(int address, int chars, const std::string& text, int length, int count)
    {
        module.Word(address, program.ClassOffset("java/lang/String"));
        const CJavaClass& s = program.Class("java/lang/String");
        module.Word(address + 2 + 2 * s.FieldSlot(s.FindField("length")), length);
        module.Word(address + 2 + 2 * s.FieldSlot(s.FindField("value")), chars);
        std::vector<int> bytes(text.begin(), text.end());
        module.Array(chars, count, bytes, 1);
    }

    RecordingSink sink;
    LinkedProgram program;
    ByteModule module;
    TJVMHeap heap;
    TDebugContext context;
    TDebugLine parent{"", TTypeImage::Method};
};

TEST_F(ValueLines, PrimitiveValuesShowAsTheProgramSeesThem)
{
    const struct {
        const char* descriptor;
        int value;
        int second;
        bool element;
        const char* text;
    } cases[] = {
        // int and short are signed 16-bit; hexadecimal and characters show the raw word.
        {"I", 0xFFFF, 0, false, "int v = -1 0xFFFF '..'"},
        {"I", 0x4142, 0, false, "int v = 16706 0x4142 'AB'"},
        {"I", 0x7FFF, 0, false, "int v = 32767 0x7FFF '\x7F.'"},
        {"S", 0x8000, 0, false, "short v = -32768 0x8000 '..'"},
        {"S", 0x2080, 0, false, "short v = 8320 0x2080 ' .'"},
        // A byte is signed 8 bits, whether its word was sign-extended or not, and an
        // element as well; a char is its code 0 to 255 and its character.
        {"B", 0xFFFF, 0, false, "byte v = -1 0xFF '.'"},
        {"B", 0x00FF, 0, false, "byte v = -1 0xFF '.'"},
        {"B", 0x0041, 0, false, "byte v = 65 0x41 'A'"},
        {"B", -128, 0, true, " v = -128 0x80 '.'"},
        {"C", 'c', 0, false, "char v = 99 0x63 'c'"},
        {"C", 31, 0, false, "char v = 31 0x1F '.'"},
        {"C", 0x00E9, 0, false, "char v = 233 0xE9 '.'"},
        {"C", -56, 0, true, " v = 200 0xC8 '.'"},
        {"Z", 0, 0, false, "boolean v = false"},
        {"Z", 2, 0, false, "boolean v = true"},
        {"J", 0x0001, 0x0000, false, "long v = 65536"},
        {"J", 0xFFFF, 0xFFFE, false, "long v = -2"},
        // A double's two words read as the bits of a single-precision number.
        {"D", 0x3FC0, 0x0000, false, "double v = 1.500000"},
        {"D", 0xC120, 0x0000, false, "double v = -10.000000"},
    };
    for (const auto& c : cases) {
        const TDebugLine& line = Line(c.value, c.descriptor, "v", c.element, c.second);
        EXPECT_EQ(line.Text(), c.text) << c.descriptor << " " << c.value;
        EXPECT_EQ(line.Image(), TTypeImage::Value);
        EXPECT_EQ(line.Node(), nullptr);
    }
}

TEST_F(ValueLines, NullReferencesAndTypesTheDebuggerCannotShow)
{
    EXPECT_EQ(Line(0, "LFrames;").Text(), "Frames v = null");
    EXPECT_EQ(Line(0, "LFrames;").Image(), TTypeImage::Object);
    EXPECT_EQ(Line(0, "[[I").Text(), "int[][] v = null");
    EXPECT_EQ(Line(0, "[[I").Image(), TTypeImage::Array);
    EXPECT_EQ(Line(0, "Ljava/lang/String;", "[3]", true).Text(), " [3] = null");
    // The one read is the heap pointer read by Attach: a null is shown from its value alone.
    EXPECT_TRUE(module.reads.size() == 1) << "a null reference reads nothing";

    // Float, void, an empty descriptor and an unknown letter each fail with IDE-18 and add no
    // line.
    for (const char* descriptor : {"F", "V", "", "Q"}) {
        parent.ClearChildren();
        const EError e = ErrorOf([&] { AddValueLine(context, parent, 1, false, descriptor, "v", 0); });
        EXPECT_TRUE(e.Is(IDE, 18)) << descriptor << ": " << e.Text();
        EXPECT_EQ(std::string(e.Message()), "Type not implemented in debugger (" + std::string(descriptor) + ").");
        EXPECT_TRUE(parent.Children().empty());
    }
}

// The object's class word is followed by the fields x, tiny and on. Its remaining fields are left
// unwritten and are expected to show as null.
TEST_F(ValueLines, AnObjectOpensIntoItsFieldsAndThisOpensAtOnce)
{
    module.Word(0x6000, program.ClassOffset("Frames"));
    module.Word(0x6002, 0xFFFE);   // x
    module.Word(0x6004, 0x0041);   // tiny
    module.Word(0x6006, 1);        // on
    const TDebugLine& f = Line(0x6000, "LFrames;", "f");
    EXPECT_EQ(f.Text(), "Frames f = Frames");
    EXPECT_EQ(f.Image(), TTypeImage::Object);
    // A placeholder stands in for the fields, so nothing beyond the class word is read until the
    // line opens.
    EXPECT_TRUE(f.HasPlaceholder());
    EXPECT_TRUE(f.Children().empty()) << "fields are read when the line opens";
    const_cast<TDebugLine&>(f).OpenLine();
    EXPECT_EQ(Texts(f), (std::vector<std::string>{"int x = -2 0xFFFE '..'", "byte tiny = 65 0x41 'A'",
                                                  "boolean on = true", "java.lang.String label = null",
                                                  "byte[] raw = null", "Frames next = null"}));

    // A line named this opens as soon as it is made, with all six fields.
    const TDebugLine& self = Line(0x6000, "LFrames;", "this");
    EXPECT_TRUE(self.Open());
    EXPECT_EQ(self.Children().size(), 6u);

    // The class the object has, not the one the variable declares.
    EXPECT_EQ(Line(0x6000, "Ljava/lang/Object;", "o").Text(), "java.lang.Object o = Frames");

    // An object without fields has nothing to open.
    module.Word(0x6100, program.ClassOffset("java/lang/Object"));
    EXPECT_FALSE(Line(0x6100, "Ljava/lang/Object;", "o").HasPlaceholder());

    // 0x0003 is not a class record, so showing the object fails with IDE-29.
    module.Word(0x6200, 0x0003);   // no class record there
    EXPECT_ERROR(Line(0x6200, "LFrames;", "bad"), IDE, 29);
}

TEST_F(ValueLines, StringsShowTheirTextCutToLengthAndLine)
{
    const std::string letters = "Hi\x01\x80 there";
    // The array holds 10 characters, but the length field says 4, so the line shows "Hi" and the
    // two unprintable bytes 0x01 and 0x80 as '.'.
    String(0x6000, 0x6100, letters, 4, static_cast<int>(letters.size()));
    const TDebugLine& s = Line(0x6000, "Ljava/lang/String;", "s");
    EXPECT_EQ(s.Text(), "java.lang.String s = \"Hi..\" (0x6100)");
    EXPECT_EQ(s.Image(), TTypeImage::String);
    EXPECT_EQ(s.Node(), nullptr);
    // StringText stops at the array's own count, 10, and not at the 100 asked for.
    EXPECT_EQ(StringText(heap, 0x6100, 100), "Hi.. there") << "no more than the array holds";
    EXPECT_EQ(Line(0x6000, "Ljava/lang/String;", "[0]", true).Text(), " [0] = \"Hi..\" (0x6100)");

    // 300 characters: 256 taken, the line cut at 199 and closed with " ...\"".
    std::string text;
    for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
    // Here both the length field and the array count are 300.
    String(0x6200, 0x6300, text, 300, 300);
    EXPECT_EQ(StringText(heap, 0x6300, 300), text.substr(0, 256));
    const std::string head = "java.lang.String long = \"";
    const std::string expected = (head + text).substr(0, 199) + " ...\"";
    EXPECT_EQ(Line(0x6200, "Ljava/lang/String;", "long").Text(), expected);

    // A String class without the fields the debugger reads.
    module.Word(0x6800, program.ClassOffset("Frames"));
    EXPECT_ERROR(Line(0x6800, "Ljava/lang/String;", "s"), JVM, 14);
}

TEST_F(ValueLines, ArraysListAtMostThreeHundredElements)
{
    const struct {
        const char* descriptor;
        int count;
        std::vector<int> stored;
        int size;
        std::vector<std::string> lines;
    } cases[] = {
        {"[B", 3, {0xFF, 0x41, 0x00}, 1, {" [0] = -1 0xFF '.'", " [1] = 65 0x41 'A'", " [2] = 0 0x00 '.'"}},
        {"[C", 2, {0xC8, 0x41}, 1, {" [0] = 200 0xC8 '.'", " [1] = 65 0x41 'A'"}},
        {"[Z", 2, {0, 7}, 1, {" [0] = false", " [1] = true"}},
        {"[I", 2, {0xFFFF, 0x4142}, 2, {" [0] = -1 0xFFFF '..'", " [1] = 16706 0x4142 'AB'"}},
        // Elements take two bytes each, a long too: its low half is read past it.
        {"[J", 1, {0x0001, 0x0002}, 2, {" [0] = 65538"}},
        {"[[I", 2, {0, 0}, 2, {" [0] = null", " [1] = null"}},
        {"[I", 0, {}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor);
        module.Array(0x6000, c.count, c.stored, c.size);
        // Every case writes its array at 0x6000. Clearing the cache keeps the previous case's
        // bytes from being served.
        heap.Clear();
        const TDebugLine& array = Line(0x6000, c.descriptor, "a");
        EXPECT_EQ(array.Text(), CJavaClass::TypeName(c.descriptor) + " a = [" + std::to_string(c.count) + "]")
            << "the length before the array is opened";
        EXPECT_EQ(array.Image(), TTypeImage::Array);
        // Even an empty array gets a placeholder; opening it adds no lines.
        EXPECT_TRUE(array.HasPlaceholder());
        const_cast<TDebugLine&>(array).OpenLine();
        EXPECT_EQ(Texts(array), c.lines);
    }

    // 301 elements give 300 element lines, [0] to [299], and one line saying that element 300 is
    // not shown. 299 is 0x012B, whose bytes show as '.' and '+'.
    std::vector<int> many(301);
    for (int i = 0; i < 301; ++i) many[static_cast<std::size_t>(i)] = i;
    module.Array(0x5000, 301, many, 2);
    TDebugLine& array = const_cast<TDebugLine&>(Line(0x5000, "[I", "many"));
    array.OpenLine();
    ASSERT_EQ(array.Children().size(), 301u);
    EXPECT_EQ(array.Children()[299]->Text(), " [299] = 299 0x012B '.+'");
    EXPECT_EQ(array.Children()[300]->Text(), "Elements 300 to 300 not shown");
    EXPECT_EQ(array.Children()[300]->Image(), TTypeImage::ElementsNotShown);
}

} // namespace
