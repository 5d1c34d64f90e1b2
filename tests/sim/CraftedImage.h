// Images made from arbitrary bytes, shaped so that the VOK machine gets past its header
// checks and runs them: a sound header, Object's class record followed by main's record
// and up to seven more method records, whose parameter and local counts, flags, code
// addresses, native numbers and exception tables all come from the bytes; then code
// taken from the bytes, with the operands of its calls pointed at those records. Used by
// the machine tests (random rounds) and the machine fuzzer, to reach the call and return
// paths that damaged linked images rarely reach.
#pragma once

#include "Bytecode.h"
#include "NativeMethods.h"
#include "VokImageFormat.h"
#include "Words.h"

#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

namespace sim_test {

class CraftedImage {
public:
    static constexpr int kObjectClass = VokImage::kHeaderSize;
    static constexpr int kFirstRecord = kObjectClass + VokImage::kClassRecordHead;
    static constexpr int kRecordSize = VokImage::kMethodRecordSize;

    explicit CraftedImage(std::span<const std::uint8_t> input) : in(input)
    {
        const int records = 1 + Next() % 8;
        const int tables = kFirstRecord + kRecordSize * records;
        const int entries = Next() % 4;
        const int strings = tables + 1 + VokImage::kHandlerSize * entries;
        const int code = strings + 8;
        const int codeLength = 8 + Next() % 248;
        const int size = code + codeLength;
        bytes.assign(static_cast<std::size_t>(size), 0);

        using namespace VokImage;
        bytes[kMarkAt] = kRunMark;
        bytes[kPagesAt] = kMinPages;
        bytes[kVersionAt] = kVersion;
        bytes[kStaticBytesAt] = Next();
        Word(kMainRecordAt, kFirstRecord);
        Word(kObjectClassAt, kObjectClass);
        // throwVMException: one of the records, or none at all.
        const int throwVm = Next() % (records + 1);
        Word(kThrowVmRecordAt, throwVm < records ? Record(throwVm) : 0xFFF0);
        Word(kStringTableAt, strings);
        Word(kOutOfMemoryClassAt, kObjectClass);
        Word(kStackBaseAt, (size / 16 + 1 + Next() % 4) * 16);
        Word(kObjectClass + kSuperclassAt, kNoSuperclass);
        bytes[kObjectClass + kFieldBytesAt] = static_cast<std::uint8_t>(Next() % 16);

        auto codeAddress = [&] { return code + NextWord() % codeLength; };
        for (int i = 0; i < records; ++i) {
            const int r = Record(i);
            bytes[r + kParametersAt] = Next();   // may have kHasHandlers
            bytes[r + kLocalsAt] = Next();
            const bool native = i > 0 && Next() % 4 == 0;   // main is never native
            bytes[r + kFlagsAt] = native ? kNativeFlag : 0;
            Word(r + kCodeAt, native ? Next() % static_cast<int>(std::size(kStandardNatives)) : codeAddress());
            Word(r + kHandlersAt, tables);
        }
        bytes[tables] = static_cast<std::uint8_t>(entries);
        for (int e = 0; e < entries; ++e) {
            const int at = tables + 1 + kHandlerSize * e;
            Word(at, codeAddress());
            Word(at + 2, codeAddress());
            Word(at + 4, Next() % 2 ? kObjectClass : NextWord());
            Word(at + 6, codeAddress());
        }
        for (int s = 0; s < 4; ++s) Word(strings + 2 * s, NextWord());
        for (int i = 0; i < codeLength; ++i) bytes[static_cast<std::size_t>(code + i)] = Next();
        AimCalls(code, records);
    }

    std::vector<std::uint8_t> bytes;

private:
    static int Record(int i) { return kFirstRecord + kRecordSize * i; }

    // Every call's operands name one of the records: invokestatic by its address,
    // invokevirtual by its slot in Object's class record.
    void AimCalls(int code, int records)
    {
        for (std::size_t at = static_cast<std::size_t>(code); at + 2 < bytes.size(); ++at) {
            const auto op = static_cast<Vok>(bytes[at]);
            if (op == Vok::invokestatic) {
                Word(static_cast<int>(at) + 1, Record(bytes[at + 2] % records));
                at += 2;
            } else if (op == Vok::invokevirtual) {
                bytes[at + 2] = static_cast<std::uint8_t>(Record(bytes[at + 2] % records) - kObjectClass);
                at += 2;
            }
        }
    }

    std::uint8_t Next() { return next < in.size() ? in[next++] : 0; }
    int NextWord() { return Next() << 8 | Next(); }
    void Word(int at, int v) { StoreWord(&bytes[static_cast<std::size_t>(at)], static_cast<std::uint16_t>(v)); }

    std::span<const std::uint8_t> in;
    std::size_t next = 0;
};

} // namespace sim_test
