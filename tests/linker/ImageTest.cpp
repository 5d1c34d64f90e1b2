// Whole images, byte for byte, worked out by hand from the image format's tables, and
// the header fields that depend on the image's size.
#include "LinkerTestSupport.h"

namespace linker_test {
namespace {

using ImageTest = LinkerTest;

// Empty: main()V only. Load order: Empty, Throwable, Object (Empty's constructor),
// OutOfMemoryError (Throwable.throwVMException). No statics, strings or handlers.
TEST_F(ImageTest, EmptyProgramByteForByte)
{
    const std::vector<std::uint8_t> expected = {
        // header
        164, 20, 1, 0,   // run byte, 106 bytes is below 20 pages, version, no statics
        0, 23,           // Empty.main record
        0, 54,           // Object class
        0, 0,            // no strings: no String class
        0, 40,           // Throwable.throwVMException record
        0, 106,          // string index table: empty, at the end
        0, 0,            // callback
        0, 64,           // OutOfMemoryError class
        0, 112,          // stack base: (106 / 16 + 1) * 16
        // 20: Empty, superclass Object, no fields; main, <init>
        0, 54, 0,
        0, 0, 0, 0, 86, 0, 0,
        2, 0, 0, 0, 81, 0, 0,
        // 37: Throwable; throwVMException(I)V, <init>
        0, 54, 0,
        2, 0, 0, 0, 92, 0, 0,
        2, 0, 0, 0, 87, 0, 0,
        // 54: Object, the root
        0xFF, 0xFF, 0,
        2, 0, 0, 0, 100, 0, 0,
        // 64: OutOfMemoryError; the inherited throwVMException repeats Throwable's record
        0, 37, 0,
        2, 0, 0, 0, 92, 0, 0,
        2, 0, 0, 0, 101, 0, 0,
        // 81: Empty.<init>: aload_0, invokespecial Object.<init> (57), return
        11, 37, 0, 57, 35,
        // 86: Empty.main: return
        35,
        // 87: Throwable.<init>
        11, 37, 0, 57, 35,
        // 92: throwVMException: new OutOfMemoryError (64), dup, invokespecial (74), athrow
        87, 0, 64, 42, 37, 0, 74, 73,
        // 100: Object.<init>
        35,
        // 101: OutOfMemoryError.<init>: invokespecial Throwable.<init> (47)
        11, 37, 0, 47, 35,
    };
    auto linker = Link("Empty");
    EXPECT_EQ(Bytes(*linker), expected);
    EXPECT_EQ(linker->ImageSize(), 106);
    EXPECT_EQ(linker->StackBase(), 112);
    EXPECT_EQ(linker->CodeSize(), 106);
    EXPECT_EQ(linker->StringsSize(), 0);
    EXPECT_EQ(linker->StaticSize(), 0);
    EXPECT_EQ(linker->StringTableOffset(), linker->ImageSize());
}

// Small: a static field set by a static initializer, an instance field, a virtual call,
// a native call inside a handler that catches Throwable, and one string.
// Load order: Small, Throwable, Object, CPU, String, OutOfMemoryError.
TEST_F(ImageTest, SmallProgramByteForByte)
{
    const std::vector<std::uint8_t> expected = {
        // header
        164, 20, 1, 2,   // one static slot
        0, 23,           // Small.main record
        0, 68,           // Object
        0, 102,          // String
        0, 54,           // Throwable.throwVMException record
        0, 219,          // string index table
        0, 0,
        0, 112,          // OutOfMemoryError
        0, 240,          // stack base: (233 / 16 + 1) * 16
        // 20: Small, one field word; main, get, <clinit>, <init>
        0, 68, 2,
        128, 4, 0, 0, 139, 0, 176,   // handlers present; 2 locals; table after 3 + 34 bytes
        2, 0, 0, 0, 185, 0, 0,
        0, 0, 0, 0, 129, 0, 0,
        2, 0, 0, 0, 134, 0, 0,
        // 51: Throwable
        0, 68, 0,
        2, 0, 0, 0, 195, 0, 0,
        2, 0, 0, 0, 190, 0, 0,
        // 68: Object
        0xFF, 0xFF, 0,
        2, 0, 0, 0, 203, 0, 0,
        // 78: brelk/core/CPU: delay is native 3, readPin native 10
        0, 68, 0,
        2, 0, 0x80, 0, 3, 0, 0,
        2, 0, 0x80, 0, 10, 0, 0,
        2, 0, 0, 0, 204, 0, 0,
        // 102: String: length and value, two words
        0, 68, 4,
        2, 0, 0, 0, 209, 0, 0,
        // 112: OutOfMemoryError
        0, 51, 0,
        2, 0, 0, 0, 195, 0, 0,
        2, 0, 0, 0, 214, 0, 0,
        // 129: Small.<clinit>: iconst_2, putstatic slot 0, return
        4, 39, 0, 0, 35,
        // 134: Small.<init>
        11, 37, 0, 71, 35,
        // 139: Small.main: the call of Small.<clinit> (37) first
        37, 0, 37,
        87, 0, 20,     //  0 new Small
        42,            //  3 dup
        37, 0, 44,     //  4 invokespecial Small.<init>
        16,            //  7 astore_0
        11,            //  8 aload_0
        38, 0, 0,      //  9 getstatic count: 2 * slot 0
        85, 0, 2,      // 12 putfield a: 2 * word 0 + 2
        11,            // 15 aload_0
        36, 2, 10,     // 16 invokevirtual get: 2 * 1 parameter word, record at 3 + 7 * 1
        37, 0, 81,     // 19 invokestatic CPU.delay
        67, 0, 8,      // 22 goto 30: offsets stay relative to the opcode
        17,            // 25 astore_1
        2,             // 26 iconst_0
        39, 0, 0,      // 27 putstatic count
        101, 0,        // 30 ldc "Hi": string 0
        17,            // 32 astore_1
        35,            // 33 return
        // 176: one handler, pcs 15 to 22 at 25, base 139 + 3
        1, 0, 158, 0, 165, 0, 51, 0, 167,
        // 185: Small.get: aload_0, getfield a, ireturn
        11, 83, 0, 2, 34,
        // 190: Throwable.<init>
        11, 37, 0, 71, 35,
        // 195: throwVMException
        87, 0, 112, 42, 37, 0, 122, 73,
        // 203: Object.<init>
        35,
        // 204: CPU.<init>; the natives take no room
        11, 37, 0, 71, 35,
        // 209: String.<init>
        11, 37, 0, 71, 35,
        // 214: OutOfMemoryError.<init>
        11, 37, 0, 61, 35,
        // 219: string index table
        0, 221,
        // 221: "Hi": String class, length, pointer to the array, Object class, length, chars
        0, 102, 0, 2, 0, 227, 0, 68, 0, 2, 'H', 'i',
    };
    auto linker = Link("Small");
    EXPECT_EQ(Bytes(*linker), expected);
    EXPECT_EQ(linker->CodeSize(), 219);
    EXPECT_EQ(linker->StringsSize(), 14);
    EXPECT_EQ(linker->StaticSize(), 2);
    ASSERT_EQ(linker->ClassCount(), 6);
    const int codeSizes[] = {31 + 5 + 5 + 46 + 5, 17 + 5 + 8, 10 + 1, 24 + 5, 10 + 5, 17 + 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(linker->ClassCodeSize(i), codeSizes[i]) << i;
    EXPECT_EQ(linker->ClassStringsSize(0), 12);
    EXPECT_EQ(linker->ClassStringsSize(4), 0);
}

TEST_F(ImageTest, DownloadMayChangeTheRunByte)
{
    auto linker = Link("Empty");
    linker->ImageBytes()[0] = 29;
    EXPECT_EQ(linker->ImageBytes()[0], 29);
}

TEST_F(ImageTest, ZeroStackOffsetOption)
{
    options.debugZeroStackOffset = true;
    auto linker = Link("Empty");
    EXPECT_EQ(linker->StackBase(), 0);
    EXPECT_EQ(Word(Bytes(*linker), 18), 0);
}

// Header byte 1: imageSize / 256 + 1 taken as a signed byte, at least 20. Each program
// is one long string; the size ranges pin down the expected byte.
TEST_F(ImageTest, LengthByteOfTheHeader)
{
    struct Case {
        const char* program;
        int minSize, maxSize;   // the range that gives the byte
        int byte;
    } cases[] = {
        {"Sized1000", 0, 4863, 20},         // 1000 / 256 + 1 = 4
        {"Sized6000", 5888, 6143, 24},      // 6000 / 256 + 1 = 24
        {"Sized33000", 32512, 65535, 20},   // 128 and above are negative
    };
    for (const Case& c : cases) {
        auto linker = Link(c.program);
        const int size = linker->ImageSize();
        EXPECT_GE(size, c.minSize) << c.program;
        EXPECT_LE(size, c.maxSize) << c.program;
        EXPECT_EQ(linker->ImageBytes()[1], c.byte) << c.program;
        // The stack base is the first multiple of 16 above the image.
        EXPECT_EQ(linker->StackBase() % 16, 0);
        EXPECT_GT(linker->StackBase(), size);
        EXPECT_LE(linker->StackBase(), size + 16);
    }
}

TEST_F(ImageTest, ImageOfSixtyFiveThousandBytesOrMoreIsRefused)
{
    EError e = LinkError("TooBig");
    EXPECT_TRUE(e.Is(LNK, 8)) << e.Text();
}

} // namespace
} // namespace linker_test
