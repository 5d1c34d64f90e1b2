// TJVMStack: the debugger's copy of the module's stack block, as one stack answer
// brought it. Offsets count from the stack base; the frame pointer is kept as an offset,
// the method as the image address of its record. The first head word is the stack
// pointer, and the bytes end there: a stack deeper than an answer holds comes as its
// newest bytes, which then start at Origin() instead of 0.
//
// The base must be set before the words (they are stored relative to it). The bytes and
// words come from the module, so whatever does not add up is the module's fault, never
// ours: an answer whose words do not fit its bytes (sp below the base or short of the
// bytes, the frame pointer outside them) is refused by Fill, and reading outside the
// bytes (a frame reference the block does not hold) is IDE-15, never an out-of-bounds
// read. Plain data; one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct TStackAnswer;

class TJVMStack {
public:
    virtual ~TJVMStack() = default;

    void SetBase(int value) { base = value; }
    int Base() const { return base; }
    // Replaces the bytes with a copy of these.
    void SetBytes(std::span<const std::uint8_t> bytes);
    // The three head words in the order they came; the first two lose the base.
    void SetWords(int first, int framePointerAddress, int methodRecord);
    // Bytes and words of one stack answer (the base set before); IDE-15, the stack left as
    // it was, when they do not fit together.
    void Fill(const TStackAnswer& answer);

    int FirstWord() const { return firstWord; }
    // The offset of the first byte held: above 0 when the oldest part of the stack was
    // left out.
    int Origin() const { return firstWord > Length() ? firstWord - Length() : 0; }
    // The bytes the stack takes on the module (at least those held).
    int Depth() const { return Origin() + Length(); }
    int FramePointer() const { return framePointer; }
    int Method() const { return method; }
    int Length() const { return static_cast<int>(data.size()); }
    std::span<const std::uint8_t> Bytes() const { return data; }

    // The byte at this offset from the base; IDE-15 outside the bytes held.
    std::uint8_t ByteAt(int offset) const;
    // The 16-bit word stored high byte first there (unsigned); IDE-15 outside.
    int WordAt(int offset) const;

private:
    int base = 0;
    int firstWord = 0;
    int framePointer = 0;
    int method = 0;
    std::vector<std::uint8_t> data;
};
