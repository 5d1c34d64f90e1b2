// The stack block, the memory cache and the walk over the frames, against plain bytes.
#include "DecodeTestSupport.h"
#include "FrameWalk.h"
#include "TJVMHeap.h"
#include "TJVMStack.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The answer's words hold sp, the frame pointer and the method record, in that order; the first
// two are addresses and lose the base, so 0x1003 - 0x1000 gives FirstWord 3 and 0x1001 - 0x1000
// gives FramePointer 1. Words are read from the bytes high byte first, so WordAt(0) joins 0x12 and
// 0x34. Every read outside the three bytes, including a word whose second byte would be byte 3,
// throws IDE-15.
TEST(JVMStack, WordsLoseTheBaseAndReadsStayInsideTheBytes)
{
    TJVMStack stack;
    stack.SetBase(0x1000);
    TStackAnswer answer;
    answer.bytes = {0x12, 0x34, 0xFF};
    answer.words = {0x1003, 0x1001, 0x0456};
    stack.Fill(answer);
    EXPECT_EQ(stack.FirstWord(), 3);
    EXPECT_EQ(stack.FramePointer(), 1);
    EXPECT_EQ(stack.Method(), 0x0456) << "an image address keeps its value";
    EXPECT_EQ(stack.Length(), 3);
    EXPECT_EQ(stack.WordAt(0), 0x1234);
    EXPECT_EQ(stack.WordAt(1), 0x34FF) << "unsigned, high byte first";
    // The bytes are the module's: reading past them is its corrupt stack, not our fault.
    for (int outside : {-1, 3, 1 << 20}) {
        const EError e = ErrorOf([&] { stack.ByteAt(outside); });
        EXPECT_TRUE(e.Is(IDE, 15)) << outside << ": " << e.Text();
    }
    EXPECT_ERROR(stack.WordAt(2), IDE, 15);
}

// Fill accepts an answer only when sp minus the base covers its bytes and the frame pointer lies
// inside them, below sp. Each case changes just one word of an answer that is otherwise accepted.
TEST(JVMStack, AnAnswerWhoseWordsDoNotFitItsBytesIsRefused)
{
    const struct {
        const char* name;
        std::array<int, 3> words;
    } cases[] = {
        {"sp below the base", {0x0FFF, 0x1001, 0x0456}},
        {"sp short of the bytes", {0x1002, 0x1001, 0x0456}},
        {"the frame at sp", {0x1003, 0x1003, 0x0456}},
        {"the frame above sp", {0x1003, 0x2000, 0x0456}},
        {"the frame below the bytes", {0x1003, 0x0FFF, 0x0456}},
    };
    TJVMStack stack;
    stack.SetBase(0x1000);
    TStackAnswer good;
    good.bytes = {0x12, 0x34, 0xFF};
    good.words = {0x1003, 0x1001, 0x0456};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilling with the good answer first means the checks below show that a refused Fill
        // leaves the previous contents in place, with frame pointer 1 and length 3.
        stack.Fill(good);
        TStackAnswer answer = good;
        answer.words = c.words;
        EXPECT_ERROR(stack.Fill(answer), IDE, 15);
        EXPECT_EQ(stack.FramePointer(), 1) << "the stack stays as it was";
        EXPECT_EQ(stack.Length(), 3);
    }
}

// Every module byte holds its address times 7, truncated to 8 bits, so any read can be checked
// against the address alone.
class HeapCache : public ::testing::Test {
protected:
    HeapCache()
    {
        for (int a = 0; a < 0x10000; ++a) module.memory[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a * 7);
        module.heapPointer = 0x7A00;
        heap.Attach(&module);
    }
    ByteModule module;
    TJVMHeap heap;
};

TEST_F(HeapCache, AttachReadsTheHeapPointerAndEachByteBringsItsWindow)
{
    // Attach makes exactly one read, recorded as (0, 1), and that read supplies the heap pointer.
    EXPECT_EQ(module.reads, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(heap.HeapPointer(), 0x7A00);
    // HeapSize measures from the heap pointer up to the given address: 0x7FF0 - 0x7A00 = 0x5F0.
    EXPECT_EQ(heap.HeapSize(0x7FF0), 0x7FF0 - 0x7A00);

    EXPECT_EQ(heap.ByteAt(0x100), static_cast<std::uint8_t>(0x100 * 7));
    // A missed byte brings in a 20-byte window that starts 5 before it, so 0x100 loads 0xFB
    // through 0x10E.
    EXPECT_EQ(module.reads.back(), std::make_pair(0x100 - 5, 20));
    const std::size_t reads = module.reads.size();
    for (int a = 0x100 - 5; a < 0x100 + 15; ++a)
        EXPECT_EQ(heap.ByteAt(a), static_cast<std::uint8_t>(a * 7));
    // 0x10D and 0x10E both lie in the window, so this word costs no read; the first byte is the
    // high one.
    EXPECT_EQ(heap.WordAt(0x100 + 13), (0x100 + 13) * 7 % 256 << 8 | (0x100 + 14) * 7 % 256);
    EXPECT_EQ(module.reads.size(), reads) << "the window serves its 20 bytes";
    // 0x10F is one past the window, so it needs a new read.
    heap.ByteAt(0x100 + 15);
    EXPECT_EQ(module.reads.size(), reads + 1);

    // Windows stay inside the address space a request can name.
    struct {
        int address, windowStart;
    } const edges[] = {{2, 0}, {0xFFFF, 0x10000 - 20}};
    for (const auto& e : edges) {
        heap.ByteAt(e.address);
        EXPECT_EQ(module.reads.back(), std::make_pair(e.windowStart, 20)) << e.address;
    }
    // An address no module word can name came from a bad answer: IDE-10 for the memory answer.
    for (int outside : {0x10000, -1}) {
        const EError e = ErrorOf([&] { heap.ByteAt(outside); });
        EXPECT_TRUE(e.Is(IDE, 10)) << e.Text();
        EXPECT_NE(std::string(e.Message()).find("$89"), std::string::npos) << e.Message();
    }
}

// The cache holds at most 50 blocks. Once it is full, a new block takes the last slot, so the
// first 49 blocks stay where they are.
TEST_F(HeapCache, TheFiftyFirstWindowReplacesTheFiftiethAndKeepsTheFirst)
{
    heap.Clear();
    for (int i = 0; i < 50; ++i) heap.Fetch(0x1000 + 100 * i, 20);
    ASSERT_EQ(heap.BlockCount(), 50);
    heap.Fetch(0x4000, 20);
    EXPECT_EQ(heap.BlockCount(), 50);
    EXPECT_EQ(heap.Block(0).address, 0x1000) << "the oldest stays";
    EXPECT_EQ(heap.Block(48).address, 0x1000 + 100 * 48);
    EXPECT_EQ(heap.Block(49).address, 0x4000);
    EXPECT_EQ(heap.Find(0x1000 + 100 * 49, 1), nullptr) << "the fiftieth went";

    // A range inside a held block is not read again; one that overlaps its end is.
    const std::size_t reads = module.reads.size();
    // 0x4005 plus 10 bytes ends inside the block 0x4000..0x4013, but 0x4010 plus 10 runs on to
    // 0x4019, so only the second fetch reads.
    heap.Fetch(0x4005, 10);
    EXPECT_EQ(module.reads.size(), reads);
    heap.Fetch(0x4010, 10);
    EXPECT_EQ(module.reads.size(), reads + 1);
}

// The module's failure surfaces as IDE-22, while the block already cached keeps answering without
// a new read.
TEST_F(HeapCache, AFailedReadAddsNothingAndLosesNothing)
{
    heap.ByteAt(0x200);
    const int blocks = heap.BlockCount();
    module.failMemory = true;
    EXPECT_ERROR(heap.ByteAt(0x300), IDE, 22);
    EXPECT_EQ(heap.BlockCount(), blocks);
    EXPECT_EQ(heap.ByteAt(0x200), static_cast<std::uint8_t>(0x200 * 7)) << "still cached";

    TJVMHeap detached;
    // A heap with no module attached fails on its first byte with IDE-1.
    EXPECT_ERROR(detached.ByteAt(0), IDE, 1);
}

// The walk over frames built of the linked Frames program: main -> a -> b.
class Walk : public ::testing::Test {
protected:
    Walk() : program("Frames") {}
    void Load(const StackBuilder& builder)
    {
        stack.SetBase(kBase);
        stack.Fill(builder.Answer());
    }
    // main -> a (called at main's pc inMain) -> b (at a's pc inA).
    StackBuilder MainCallsACallsB()
    {
        // The builder lays frames out from the base, the oldest first; each later frame records
        // its caller's image address, taken from a Java pc in that caller.
        StackBuilder b(kBase);
        b.Frame(program.Record("Frames", "main"), {1, 0x6000})
            .Frame(program.Record("Frames", "a"), {0x6000, 1, 2}, program.ImagePc("Frames", "main", inMain))
            .Frame(program.Record("Frames", "b"), {0x6000, 3, 0, 0, 0, 0, 0, 0}, program.ImagePc("Frames", "a", inA));
        return b;
    }
    static constexpr int kBase = 0x0800;
    static constexpr int inMain = 5, inA = 3;
    RecordingSink sink;
    LinkedProgram program;
    TJVMStack stack;
};

// With no caller below main, the walk reports one frame at offset 0, and the pc passed in becomes
// its Java pc.
TEST_F(Walk, OneFrameWhoseCallerIsTheEndMarkIsTheWholeStack)
{
    StackBuilder b(kBase);
    b.Frame(program.Record("Frames", "main"), {1, 0x6000});
    Load(b);
    const auto frames = WalkFrames(stack, program.linker, 7);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].method, program.Record("Frames", "main"));
    EXPECT_EQ(frames[0].framePointer, 0);
    EXPECT_EQ(frames[0].javaPc, 7);
}

// A stack deeper than an answer holds comes as its newest bytes: they end at sp (the first
// word). The walk shows the frames those bytes hold and says that older calls are left out.
TEST_F(Walk, AnAnswerWithTheNewestBytesWalksAsFarAsTheyGo)
{
    const StackBuilder b = MainCallsACallsB();
    TStackAnswer answer = b.Answer();
    // Dropping every byte before a's frame leaves the bytes ending at sp but starting at that
    // frame. Origin becomes the cut, while Depth still counts the whole stack.
    const int cut = b.FrameOffset(1);   // main's frame is left out
    answer.bytes.erase(answer.bytes.begin(), answer.bytes.begin() + cut);
    stack.SetBase(kBase);
    stack.Fill(answer);
    EXPECT_EQ(stack.Origin(), cut);
    EXPECT_EQ(stack.Depth(), static_cast<int>(b.bytes.size()));
    EXPECT_EQ(stack.ByteAt(cut), b.bytes[static_cast<std::size_t>(cut)]);
    EXPECT_ERROR(stack.ByteAt(cut - 1), IDE, 15);
    std::vector<TFrame> frames;
    // A false return tells the caller that older frames lay before the bytes received; b and a are
    // still reported.
    EXPECT_FALSE(WalkFrames(stack, program.linker, 9, [&](const TFrame& f) { frames.push_back(f); }));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].method, program.Record("Frames", "a"));
    EXPECT_EQ(frames[1].framePointer, cut);

    stack.Fill(b.Answer());
    EXPECT_EQ(stack.Origin(), 0);
    EXPECT_TRUE(WalkFrames(stack, program.linker, 9, [](const TFrame&) {}));
}

// Frames come newest first. Only the current frame takes the pc passed in; every other frame's pc
// is the return address recorded in its callee's frame, turned back into a Java pc within the
// caller.
TEST_F(Walk, FramesComeFromTheCurrentMethodOutwardsWithTheirCallersPcs)
{
    const StackBuilder b = MainCallsACallsB();
    Load(b);
    const auto frames = WalkFrames(stack, program.linker, 9);
    ASSERT_EQ(frames.size(), 3u);
    const struct {
        const char* method;
        int javaPc;
    } expected[] = {{"b", 9}, {"a", inA}, {"main", inMain}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i].method, program.Record("Frames", expected[i].method)) << i;
        EXPECT_EQ(frames[i].framePointer, b.FrameOffset(2 - i)) << i;
        EXPECT_EQ(frames[i].javaPc, expected[i].javaPc) << i;
    }
}

TEST_F(Walk, ACorruptBlockEndsTheWalkWithTheFramesFoundBeforeKept)
{
    // Each case builds a stack whose newest frame is sound and whose next step is broken. The one
    // good frame must still reach the callback before the walk throws.
    const int main = program.Record("Frames", "main");
    const int a = program.Record("Frames", "a");
    const int pcInMain = program.ImagePc("Frames", "main", 2);
    struct Case {
        const char* name;
        std::function<StackBuilder()> build;
        std::size_t framesBefore;
        int code;
    };
    const Case cases[] = {
        {"a caller record that is no method", [&] {
             StackBuilder b(kBase);
             b.Frame(0x0001, {1, 0}).Frame(a, {0, 1, 2}, pcInMain);
             return b;
         }, 1, 15},
        {"a return address below all code", [&] {
             StackBuilder b(kBase);
             b.Frame(main, {1, 0}).Frame(a, {0, 1, 2}, 0);
             return b;
         }, 1, 16},
        {"a caller frame that is not below its callee", [&] {
             StackBuilder b(kBase);
             b.Frame(main, {1, 0}).Frame(a, {0, 1, 2}, pcInMain);
             // a has three 2-byte slots; the caller-frame word lies 2 bytes past them.
             const int link = b.FrameOffset(1) + 2 * 3 + 2;   // a's caller frame word
             // Pointing a's caller link at a's own frame address, written high byte first, makes
             // the caller fail to lie below its callee.
             const int self = kBase + b.FrameOffset(1);
             b.bytes[static_cast<std::size_t>(link)] = static_cast<std::uint8_t>(self >> 8);
             b.bytes[static_cast<std::size_t>(link + 1)] = static_cast<std::uint8_t>(self);
             return b;
         }, 1, 15},
        {"a frame that reaches past the block", [&] {
             StackBuilder b(kBase);
             // Giving a only one slot when its method declares three leaves its link words outside
             // the block.
             b.Frame(a, {0});   // a has three slots: its link words lie outside
             return b;
         }, 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.build());
        std::vector<TFrame> frames;
        // Pc 0 is used for the current frame in every case.
        const EError e = ErrorOf([&] { WalkFrames(stack, program.linker, 0, [&](const TFrame& f) { frames.push_back(f); }); });
        EXPECT_TRUE(e.Is(IDE, c.code)) << e.Text();
        EXPECT_EQ(frames.size(), c.framesBefore);
    }
}

} // namespace
