// TJVMHeap: a cache of module memory, read in small windows through an IModuleMemory.
//
// The module link is slow, so each byte the debugger needs brings the 20 bytes around it
// (from 5 before) and the window is kept until Clear. At most 50 windows are held; when
// all are in use the newest (the 50th) gives way to the next, so the first windows, read
// for the views first opened, stay. Every memory answer refreshes the heap pointer.
//
// Reads fail only by EError from the memory interface; a failed read adds nothing.
// Windows never reach below address 0 or above 0xFFFF. Addresses come from the module's
// own words (a reference, a count), so one outside that space is a bad answer of the
// module: IDE-10 naming the memory answer ($89). A read without a memory attached is
// ours: IDE-1. One thread at a time.
#pragma once

#include "IModuleLink.h"
#include "VokMemoryLayout.h"

#include <cstdint>
#include <vector>

struct TMemoryBlock {
    int address = 0;
    int length = 0;
    std::vector<std::uint8_t> data;
};

class TJVMHeap {
public:
    static constexpr int kMaxBlocks = 50;
    static constexpr int kWindowLength = 20;
    static constexpr int kWindowLead = 5;     // bytes read before the one asked for
    // Internal error number: nothing attached.
    static constexpr int kNoMemory = 97;

    virtual ~TJVMHeap() = default;

    // Drops every block.
    virtual void Clear();
    // Reads address..address+length-1 into a new block unless one covers it already.
    virtual void Fetch(int address, int length);
    // The first block that covers the range, or nullptr.
    const TMemoryBlock* Find(int address, int length) const;
    // The byte at address, read (with its window) when no block holds it.
    std::uint8_t ByteAt(int address);
    // The 16-bit word stored high byte first at address (unsigned).
    int WordAt(int address);
    // Clear, then use memory (not owned; may be null) and read the heap pointer.
    void Attach(IModuleMemory* memory);
    // Bytes the heap takes: it grows down from heapTop (the static variables' area, which
    // is counted on its own) to the heap pointer.
    int HeapSize(int heapTop);

    int HeapPointer() const { return heapPointer; }
    int BlockCount() const { return static_cast<int>(blocks.size()); }
    const TMemoryBlock& Block(int index) const { return blocks.at(static_cast<std::size_t>(index)); }

private:
    std::vector<TMemoryBlock> blocks;
    int heapPointer = 0;
    IModuleMemory* memory = nullptr;
};
