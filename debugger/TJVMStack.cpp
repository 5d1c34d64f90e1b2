#include "TJVMStack.h"

#include "EError.h"
#include "TSXComm.h"

void TJVMStack::SetBytes(std::span<const std::uint8_t> bytes)
{
    data.assign(bytes.begin(), bytes.end());
}

void TJVMStack::SetWords(int first, int framePointerAddress, int methodRecord)
{
    firstWord = first - base;
    framePointer = framePointerAddress - base;
    method = methodRecord;
}

void TJVMStack::Fill(const TStackAnswer& answer)
{
    // The bytes end at sp (the newest of a deeper stack), and the current frame lies in them.
    const int length = static_cast<int>(answer.bytes.size());
    const int sp = answer.words[0] - base, fp = answer.words[1] - base;
    if (sp < length || fp < sp - length || fp >= sp)
        throw EError(IDE, 15);
    SetBytes(answer.bytes);
    SetWords(answer.words[0], answer.words[1], answer.words[2]);
}

std::uint8_t TJVMStack::ByteAt(int offset) const
{
    const int index = offset - Origin();
    if (index < 0 || index >= Length())
        throw EError(IDE, 15);
    return data[static_cast<std::size_t>(index)];
}

int TJVMStack::WordAt(int offset) const
{
    return ByteAt(offset) << 8 | ByteAt(offset + 1);
}
