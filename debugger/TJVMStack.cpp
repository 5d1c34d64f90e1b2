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
    SetBytes(answer.bytes);
    SetWords(answer.words[0], answer.words[1], answer.words[2]);
}

std::uint8_t TJVMStack::ByteAt(int offset) const
{
    const int index = offset - Origin();
    if (index < 0 || index >= Length())
        throw EError(IDE, 1, kOutsideStack);
    return data[static_cast<std::size_t>(index)];
}

int TJVMStack::WordAt(int offset) const
{
    return ByteAt(offset) << 8 | ByteAt(offset + 1);
}
