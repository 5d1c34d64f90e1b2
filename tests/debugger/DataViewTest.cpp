// The data view against a module of plain bytes: the trees a refresh builds, the lines
// it reopens, what a failure leaves, and the memory figures.
#include "DebugText.h"
#include "DecodeTestSupport.h"
#include "TDataView.h"
#include "TDebugStatic.h"

#include <gtest/gtest.h>

namespace {

// Collects the texts of a line's direct children, in order.
std::vector<std::string> Texts(const TDebugLine& line)
{
    std::vector<std::string> texts;
    for (const auto& c : line.Children()) texts.push_back(c->Text());
    return texts;
}

// Returns the first direct child whose key matches, or null. Keys are the text before the value,
// such as "int m ".
TDebugLine* Child(const TDebugLine& line, const std::string& key)
{
    for (const auto& c : line.Children())
        if (c->Key() == key) return c.get();
    return nullptr;
}

class DataView : public ::testing::Test, protected StoppedInFrames {
protected:
    // Connects with the fixture's options, which later tests change before connecting again.
    void Connect() { StoppedInFrames::Connect(view, options); }
    // Refreshes at the Java pc where the stopped Frames program stands.
    void Refresh() { view.Refresh(JavaPc()); }

    TDebugOptions options;
    RecordingSink sink;
    TDataView view;
};

TEST_F(DataView, FramesShowOutermostFirstWithTheCurrentOneOpened)
{
    Connect();
    Refresh();
    const TDebugLine& root = view.StackRoot();
    EXPECT_EQ(Texts(root), (std::vector<std::string>{"Frames::main()", "Frames::a()", "Frames::b()"}));
    // Outer frames start closed. Main holds a placeholder child so it can be opened later, while
    // b, the current frame, is opened by the refresh.
    EXPECT_FALSE(root.Children()[0]->Open());
    EXPECT_TRUE(root.Children()[0]->HasPlaceholder());
    EXPECT_FALSE(root.Children()[1]->Open());
    EXPECT_TRUE(root.Children()[2]->Open());

    // These are the fields of main's f object. They are indented one level deeper than the frame's
    // locals.
    const std::vector<std::string> fields{
        "    int x = 7 0x0007 '..'",        "    byte tiny = 0 0x00 '.'", "    boolean on = false",
        "    java.lang.String label = null", "    byte[] raw = null",      "    Frames next = null",
    };
    const std::vector<std::string> expected = FramesStackText(fields, {
        "  int m = 3 0x0003 '..'",
        "  byte bt = 65 0x41 'A'",
        "  char c = 99 0x63 'c'",
        "  boolean z = true",
        "  int[] arr = [2]",
        "     [0] = 10 0x000A '..'",
        "     [1] = -1 0xFFFF '..'",
        "  java.lang.String str = \"s\" (0x6300)",
        "  int last = 3 0x0003 '..'",
    });
    EXPECT_EQ(StackText(view), expected);
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
}

TEST_F(DataView, TheTextShowsADecodingErrorWhereItWasMetAndGoesOn)
{
    // main's f (slot 1 of the outermost frame, at the block's start) refers to no class.
    module.stack.bytes[2] = 0x68;
    module.stack.bytes[3] = 0x00;
    module.Word(0x6800, 0x0003);
    Connect();
    Refresh();
    const std::vector<std::string> text = StackText(view);
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(text.begin(), text.begin() + 4),
              (std::vector<std::string>{"Frames::main()", "  int i = 1 0x0001 '..'",
                                        "  [ Error IDE-0029] Invalid class offset.", "Frames::a()"}));
    EXPECT_EQ(text.back(), "  int last = 3 0x0003 '..'");

    // A link that fails ends the rendering.
    Refresh();
    // A memory read that fails during rendering throws IDE 22 instead of writing an error line.
    module.failMemory = true;
    EXPECT_ERROR(StackText(view), IDE, 22);
}

TEST_F(DataView, ALocalInRangeUpToItsEndIsShownAndOneBeforeItsStartIsNot)
{
    Connect();
    const CJavaClass& c = program.Class("Frames");
    const int b = program.Method("Frames", "b");
    const LocalVariable* last = nullptr;
    for (const LocalVariable& v : c.LocalVariables(b))
        if (c.ConstantText(v.nameIndex) == "last") last = &v;
    ASSERT_NE(last, nullptr);
    // The local counts as in scope up to and including startPc + length, so at that pc its value
    // is shown. One pc before startPc, the out-of-scope line is shown instead.
    const struct {
        int javaPc;
        const char* line;
    } cases[] = {
        {last->startPc + last->length, "int last = 3 0x0003 '..'"},
        {last->startPc - 1, "last out of scope"},
    };
    for (const auto& k : cases) {
        view.Refresh(k.javaPc);
        const TDebugLine& frame = *view.StackRoot().Children().back();
        EXPECT_EQ(frame.Children().back()->Text(), k.line) << k.javaPc;
    }
    // After the last case, the line is also marked with the out-of-scope image.
    EXPECT_EQ(view.StackRoot().Children().back()->Children().back()->Image(), TTypeImage::OutOfScope);
}

TEST_F(DataView, OpenLinesAreFoundAgainByTheirTextBeforeTheValue)
{
    Connect();
    Refresh();
    TDebugLine& main = *view.StackRoot().Children()[0];
    ASSERT_TRUE(view.Expand(main));
    ASSERT_TRUE(view.Expand(*Child(main, "Frames f ")));
    TDebugLine& b = *view.StackRoot().Children()[2];
    ASSERT_TRUE(view.Expand(*Child(b, "int[] arr ")));

    // A step: m and last change, the array moves and holds other values.
    Stack(4, -1, 0x6400);
    // After the step, arr holds the single element 5, as the check on its texts below expects.
    module.Array(0x6400, 1, {5}, 2);
    // This writes field 0, x, of the object at 0x6000. f is expected to show it as 8 once it is
    // read again.
    module.Word(0x6002, 8);
    Refresh();
    ASSERT_TRUE(sink.lines.empty()) << sink.lines.front();

    const TDebugLine& main2 = *view.StackRoot().Children()[0];
    EXPECT_TRUE(main2.Open());
    const TDebugLine* f = Child(main2, "Frames f ");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Open());
    EXPECT_EQ(f->Children()[0]->Text(), "int x = 8 0x0008 '..'") << "read anew";
    const TDebugLine& b2 = *view.StackRoot().Children()[2];
    ASSERT_NE(Child(b2, "int m "), nullptr);
    EXPECT_EQ(Child(b2, "int m ")->Text(), "int m = 4 0x0004 '..'");
    const TDebugLine* arr = Child(b2, "int[] arr ");
    ASSERT_NE(arr, nullptr);
    EXPECT_TRUE(arr->Open());
    EXPECT_EQ(Texts(*arr), std::vector<std::string>{" [0] = 5 0x0005 '..'"});
    EXPECT_FALSE(view.StackRoot().Children()[1]->Open()) << "a was never opened";
}

TEST_F(DataView, OpeningIsRefusedWhileTheModuleRuns)
{
    Connect();
    Refresh();
    TDebugLine& main = *view.StackRoot().Children()[0];
    module.running = true;
    // While the module runs, expanding is refused and leaves the line closed and empty. The same
    // line opens once running is cleared.
    EXPECT_FALSE(view.Expand(main));
    EXPECT_FALSE(main.Open());
    EXPECT_TRUE(main.Children().empty());
    module.running = false;
    EXPECT_TRUE(view.Expand(main));
    EXPECT_TRUE(main.Open());
    EXPECT_FALSE(main.Children().empty());
}

TEST_F(DataView, ACorruptStackKeepsTheFramesFoundAndTheStatics)
{
    Connect();
    // The stack is rewritten so that walking it fails after a and b. Those frames stay, the
    // current one is opened, and exactly one IDE-15 line is written.
    Stack(3, 0x0001);
    Refresh();
    EXPECT_EQ(Texts(view.StackRoot()), (std::vector<std::string>{"Frames::a()", "Frames::b()"}));
    EXPECT_TRUE(view.StackRoot().Children()[1]->Open());
    EXPECT_EQ(sink.lines, std::vector<std::string>{"[ Error IDE-0015] Stack trace is corrupt."});
    ASSERT_EQ(view.StaticRoot().Children().size(), 1u);
    // The statics are built even so: one line with a placeholder, which opens to more lines.
    EXPECT_TRUE(view.StaticRoot().Children()[0]->HasPlaceholder());
    EXPECT_GT(StaticsText(view).size(), 2u);
}

TEST_F(DataView, AFailedReadLeavesTheTreesAsTheyWere)
{
    Connect();
    Refresh();
    const std::vector<std::string> frames = Texts(view.StackRoot());
    // The stack is changed, so a refresh that succeeded would show other frames. Each failure
    // below must leave the earlier ones in place.
    Stack(9, -1, 0x6100, 5);
    // A failed stack read gives IDE 9, and a failed memory read gives IDE 22. failMemory is
    // cleared after each pass so that the later checks can read memory.
    for (bool stackFails : {true, false}) {
        module.failStack = stackFails;
        module.failMemory = !stackFails;
        EXPECT_ERROR(Refresh(), IDE, stackFails ? 9 : 22);
        module.failMemory = false;
        EXPECT_EQ(Texts(view.StackRoot()), frames);
    }
    // main was never opened: opened now, it reads the frame it was made of.
    const std::vector<std::string> text = StackText(view);
    EXPECT_EQ(text[1], "  int i = 1 0x0001 '..'");
}

TEST_F(DataView, AnObjectThatRefersToItselfReopensAsDeepAsItWasOpen)
{
    // Fields start two bytes into an object and take two bytes each, so this address is field 5,
    // next, of the object at 0x6000.
    module.Word(0x6000 + 2 + 2 * 5, 0x6000);   // this.next = this
    Connect();
    Refresh();
    TDebugLine& self = *view.StackRoot().Children().back()->Children()[0];
    ASSERT_EQ(self.Key(), "Frames this ");
    TDebugLine* next = Child(self, "Frames next ");
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(view.Expand(*next));
    // Two levels are opened: this.next, and the next inside it.
    ASSERT_TRUE(view.Expand(*Child(*next, "Frames next ")));
    Refresh();
    const TDebugLine* level = view.StackRoot().Children().back()->Children()[0].get();
    std::vector<bool> open;
    while ((level = Child(*level, "Frames next ")) != nullptr) open.push_back(level->Open());
    // Reopening follows only the lines that were open. Two levels of next open again, and the
    // third exists but stays closed, so the object that refers to itself is not opened without
    // end.
    EXPECT_EQ(open, (std::vector<bool>{true, true, false}));
}

TEST_F(DataView, StaticsShowEveryClassWithSlotsAndNoConstants)
{
    Connect();
    const int count = program.linker.StaticFieldCount();
    // Finds the static slot whose owner's field has the given name. An unknown name fails the test
    // and yields slot 0.
    auto slotOf = [&](const std::string& name) {
        for (int s = 0; s < count; ++s)
            if (program.linker.StaticField(s).owner->FieldName(program.linker.StaticField(s).fieldIndex) == name)
                return s;
        ADD_FAILURE() << name;
        return 0;
    };
    // The word 0xFFFD is expected back as -3, and the 1 written for ready is expected back as
    // true.
    module.Word(StaticFieldAddress(32768, count, slotOf("count")), 0xFFFD);
    module.Word(StaticFieldAddress(32768, count, slotOf("ready")), 1);
    module.Word(StaticFieldAddress(32768, count, slotOf("title")), 0x6200);
    Refresh();
    const std::vector<std::string> text = StaticsText(view);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text[0], "Static Fields");
    auto at = std::find(text.begin(), text.end(), "  Frames ");
    ASSERT_NE(at, text.end()) << ::testing::PrintToString(text);
    const std::vector<std::string> frames(at + 1, at + 6);
    EXPECT_EQ(frames, (std::vector<std::string>{"    int count = -3 0xFFFD '..'", "    boolean ready = true",
                                                "    java.lang.String title = \"s\" (0x6300)",
                                                "    int[] numbers = null", "    java.lang.String NAME = null"}));
}

// Every linked program has the runtime's statics: a linker before its link has none.
TEST(DataViewStatics, WithoutStaticVariablesStaticFieldsCannotBeOpened)
{
    // A linker that has linked nothing reports zero static fields.
    CVOKLinker none;
    ASSERT_EQ(none.StaticFieldCount(), 0);
    TJVMHeap heap;
    TDebugContext context{none, heap};
    TDebugLine root("", TTypeImage::Object);
    // With no static fields, the node is a plain line without a placeholder, so it cannot be
    // opened.
    const TDebugLine& line = TDebugStatic::CreateNode(context, StaticAreaAddress(32768, 0), root);
    EXPECT_EQ(Texts(root), std::vector<std::string>{"Static Fields"});
    EXPECT_FALSE(line.HasPlaceholder());
    EXPECT_EQ(line.Image(), TTypeImage::Object);
}

TEST_F(DataView, MemoryFiguresAddUpAndTheBarsStayInside)
{
    // The heap grows down from the static variables, which are counted on their own.
    const int statics = program.linker.StaticFieldCount();
    // The 0x100 bytes between the heap pointer and the static area are counted as heap.
    module.heapPointer = StaticAreaAddress(32768, statics) - 0x100;
    Connect();
    Refresh();
    const TMemoryUsage usage = view.MemoryUsage();
    EXPECT_EQ(usage.total, 32768);
    EXPECT_EQ(usage.stack, static_cast<int>(module.stack.bytes.size()));
    EXPECT_EQ(usage.heap, 0x100);
    EXPECT_EQ(usage.statics, program.linker.StaticSize());
    EXPECT_EQ(usage.code, program.linker.CodeSize());
    EXPECT_EQ(usage.used + usage.free, usage.total);
    ASSERT_EQ(static_cast<int>(usage.classes.size()), program.linker.ClassCount());
    EXPECT_EQ(usage.classes[0].name, program.linker.ClassAt(0).DottedName());
    const std::vector<std::string> text = MemoryText(view);
    EXPECT_EQ(text[0], "Total Memory          32768");
    // The memory text has nine fixed lines plus one line for each class.
    EXPECT_EQ(text.size(), 9 + usage.classes.size());

    // The expected widths are the byte count times the width over total minus kBase, rounded down.
    // With 1000, 100 × 175 / 1000 = 17.5 gives 17 and 500 × 175 / 1000 = 87.5 gives 87. With 4000,
    // 3000 × 175 / 4000 = 131.25 gives 131 and 21.875 gives 21. A width of 0 gives bars of 0.
    const struct {
        int total, stackBytes, heapBytes, width;
        int stackWidth, heapWidth;
    } cases[] = {
        {kBase + 1000, 100, 500, 175, 17, 87},
        {kBase + 4000, 3000, 500, 175, 131, 21},
        {kBase + 1000, 100, 500, 0, 0, 0},
    };
    for (const auto& c : cases) {
        module.totalMemory = c.total;
        module.heapPointer = StaticAreaAddress(c.total, statics) - c.heapBytes;
        module.stack.bytes.assign(static_cast<std::size_t>(c.stackBytes), 0);
        module.stack.words = {kBase + c.stackBytes, kBase, program.Record("Frames", "main")};
        // Connecting again reads the new total and heap pointer, and Refresh(0) reads the new
        // stack.
        view.SetModule(&module, &program.linker);
        view.Refresh(0);
        const TMemoryBars bars = view.MemoryBars(c.width);
        EXPECT_EQ(bars.memorySize, c.total - program.linker.StackBase());
        EXPECT_EQ(bars.stackWidth, c.stackWidth) << c.total;
        EXPECT_EQ(bars.heapWidth, c.heapWidth) << c.total;
        EXPECT_EQ(bars.stackText, "Stack: " + std::to_string(c.stackBytes));
        EXPECT_EQ(bars.heapText, "Heap: " + std::to_string(c.heapBytes));
    }
}

// Answers that cannot be right are refused with the catalogue's error for a bad answer,
// never shown as figures (a memory of 0 bytes, a negative free count) or met later as an
// internal error.
TEST_F(DataView, AnswersThatCannotBeRightAreRefused)
{
    const int statics = program.linker.StaticFieldCount();
    // The start of the static area for this program is where a heap pointer above it is refused.
    const int top = StaticAreaAddress(32768, statics);
    const struct {
        const char* name;
        int total, heapPointer, stackTop;
        int code;
        const char* shown;   // for IDE-10: the answer it names
    } cases[] = {
        {"a memory of 0 bytes", 0, top - 0x100, kBase + 10, 10, "$88"},
        {"statics over the image", kBase + 2 * statics, top - 0x100, kBase + 10, 10, "$88"},
        {"a heap pointer above the statics", 32768, top + 2, kBase + 10, 10, "$89"},
        {"a heap pointer below the stack's top", 32768, kBase + 8, kBase + 10, 10, "$89"},
        {"a stack into the statics", 32768, top - 0x100, top + 10, 15, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module.totalMemory = c.total;
        module.heapPointer = c.heapPointer;
        module.stack.bytes.assign(10, 0);
        // The stack's top and bottom words are 10 bytes apart, matching the ten stack bytes.
        module.stack.words = {c.stackTop, c.stackTop - 10, program.Record("Frames", "main")};
        // The error may come from SetModule, Refresh or MemoryUsage. All three run inside ErrorOf,
        // so whichever of them throws is the one checked.
        const EError e = ErrorOf([&] {
            view.SetModule(&module, &program.linker);
            view.Refresh(0);
            view.MemoryUsage();
        });
        EXPECT_TRUE(e.Is(IDE, c.code)) << e.Text();
        EXPECT_NE(std::string(e.Message()).find(c.shown), std::string::npos) << e.Message();
    }
}

TEST_F(DataView, TheStackBaseComesFromTheLinkerOrIsZero)
{
    Connect();
    EXPECT_EQ(view.StackBase(), program.linker.StackBase());
    // With debugZeroStackOffset set, the view uses 0 as the stack base, and the total memory is
    // still read from the module.
    options.debugZeroStackOffset = true;
    view.SetModule(&module, &program.linker, options);
    EXPECT_EQ(view.StackBase(), 0);
    EXPECT_EQ(view.TotalMemory(), 32768);
}

TEST_F(DataView, AModuleThatCannotBeReadLeavesTheViewDisconnected)
{
    module.failMemory = true;
    // A failed read leaves the view with no linker, so Refresh and MemoryUsage then throw IDE 1.
    EXPECT_ERROR(view.SetModule(&module, &program.linker), IDE, 22);
    EXPECT_EQ(view.Linker(), nullptr);
    EXPECT_ERROR(view.Refresh(0), IDE, 1);
    EXPECT_ERROR(view.MemoryUsage(), IDE, 1);
    module.failMemory = false;
    module.heapPointer = StaticAreaAddress(32768, program.linker.StaticFieldCount()) - 0x80;
    view.SetModule(&module, &program.linker);
    // MemoryUsage already works after SetModule, before any refresh, and its heap figure comes
    // from the heap pointer set just before connecting.
    EXPECT_EQ(view.MemoryUsage().heap, 0x80) << "before the first refresh";
}

TEST_F(DataView, TheStackDumpWritesThirtyOneBytesAndThenThirtyALine)
{
    options.debugDataView = true;
    Connect();
    // 62 bytes of 0xAB make each dumped byte easy to find, and they split into lines of 31, 30 and
    // 1.
    module.stack.bytes.assign(62, 0xAB);
    module.stack.words = {kBase + 62, kBase, program.Record("Frames", "main")};
    view.Refresh(0);
    std::vector<std::size_t> dumped;
    for (const std::string& l : sink.lines)
        if (l.find("Stack: ") != std::string::npos && l.find("AB") != std::string::npos)
            dumped.push_back((l.size() - l.find("Stack: ") - 7) / 3);
    EXPECT_EQ(dumped, (std::vector<std::size_t>{31, 30, 1}));
}

} // namespace
