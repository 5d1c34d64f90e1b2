#include "TJVMHeap.h"

#include "EError.h"
#include "ModuleProtocol.h"

#include <algorithm>

namespace {
constexpr int kAddressSpace = 0x10000;
}

void TJVMHeap::Clear()
{
    blocks.clear();
}

void TJVMHeap::Fetch(int address, int length)
{
    if (Find(address, length))
        return;
    if (!memory)
        throw EError(IDE, 1, kNoMemory);
    TMemoryBlock block;
    block.address = address;
    block.length = length;
    block.data.resize(static_cast<std::size_t>(length));
    int pointer = heapPointer;
    memory->ReadMemory(address, length, pointer, block.data.data());
    heapPointer = pointer;
    // The first windows serve the views opened first; the newest gives way.
    if (BlockCount() == kMaxBlocks)
        blocks.pop_back();
    blocks.push_back(std::move(block));
}

const TMemoryBlock* TJVMHeap::Find(int address, int length) const
{
    for (const TMemoryBlock& b : blocks)
        if (b.address <= address && b.address + b.length >= address + length)
            return &b;
    return nullptr;
}

std::uint8_t TJVMHeap::ByteAt(int address)
{
    if (address < 0 || address >= kAddressSpace)
        throw EError(IDE, 10, static_cast<int>(ModuleProtocol::Acknowledgement(ModuleProtocol::kComQueryHeap)));
    const TMemoryBlock* block = Find(address, 1);
    if (!block) {
        // The window stays inside the 16-bit address space the request can name.
        const int start = std::clamp(address - kWindowLead, 0, kAddressSpace - kWindowLength);
        Fetch(start, kWindowLength);
        block = Find(address, 1);
    }
    return block->data[static_cast<std::size_t>(address - block->address)];
}

int TJVMHeap::WordAt(int address)
{
    return ByteAt(address) << 8 | ByteAt(address + 1);
}

void TJVMHeap::Attach(IModuleMemory* value)
{
    Clear();
    memory = value;
    if (memory)
        Fetch(0, 1);
}

int TJVMHeap::HeapSize(int heapTop)
{
    ByteAt(0);
    return std::max(0, heapTop - heapPointer);
}
