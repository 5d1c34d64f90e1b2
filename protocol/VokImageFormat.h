// VokImageFormat: the layout of the VOK image where more than one program reads it.
//
// The linker writes the image, the download marks it for running or debugging, the
// simulated module loads and runs it (and protects its pages in EEPROM). Every offset
// here is from the start of the image, or of the record named; every 16-bit field is
// stored high byte first. Plain constants and small conversions, no state. Objects,
// arrays and frames in the module's memory are VokMemoryLayout.h's.
#pragma once

#include <algorithm>
#include <cstdint>

namespace VokImage {

// ---- Header ----
inline constexpr int kHeaderSize = 20;   // the first class record follows it

// Byte 0: the linker writes kRunMark; the download replaces it with kRunMark to run
// the program after a reset, or kDebugMark to wait for the debugger.
inline constexpr int kMarkAt = 0;
inline constexpr std::uint8_t kRunMark = 164;
inline constexpr std::uint8_t kDebugMark = 29;

// Byte 1: the length in 256-byte pages, taken as a signed byte, never below kMinPages.
inline constexpr int kPagesAt = 1;
inline constexpr int kPageSize = 256;
inline constexpr int kMinPages = 20;

inline constexpr int kVersionAt = 2;
inline constexpr std::uint8_t kVersion = 1;
inline constexpr int kStaticBytesAt = 3;   // 2 x the number of static fields

// 16-bit fields.
inline constexpr int kMainRecordAt = 4;
inline constexpr int kObjectClassAt = 6;
inline constexpr int kStringClassAt = 8;   // 0 without string constants
inline constexpr int kThrowVmRecordAt = 10;   // Throwable.throwVMException(I)V
inline constexpr int kStringTableAt = 12;
inline constexpr int kCallbackRecordAt = 14;
inline constexpr int kOutOfMemoryClassAt = 16;
inline constexpr int kStackBaseAt = 18;

// The pages byte the linker writes for an image of imageSize bytes.
constexpr std::uint8_t PagesByte(int imageSize)
{
    const auto pages = static_cast<std::int8_t>(imageSize / kPageSize + 1);
    return static_cast<std::uint8_t>(pages < kMinPages ? kMinPages : pages);
}

// The pages a stored image occupies, read from its pages byte.
constexpr int PagesOf(std::uint8_t pagesByte)
{
    return std::max<int>(static_cast<std::int8_t>(pagesByte), kMinPages);
}

// ---- Class record: superclass, field bytes, then one method record per table entry ----
inline constexpr int kSuperclassAt = 0;
inline constexpr int kNoSuperclass = 0xFFFF;
inline constexpr int kFieldBytesAt = 2;   // 2 x the instance field words
inline constexpr int kClassRecordHead = 3;

// ---- Method record ----
inline constexpr int kMethodRecordSize = 7;
inline constexpr int kParametersAt = 0;   // 2 x parameter words, plus kHasHandlers
inline constexpr std::uint8_t kHasHandlers = 0x80;
constexpr int ParameterWords(std::uint8_t parametersByte)
{
    return (parametersByte & ~kHasHandlers) >> 1;
}
inline constexpr int kLocalsAt = 1;   // 2 x the local words beyond the parameters
inline constexpr int kFlagsAt = 2;
inline constexpr std::uint8_t kNativeFlag = 0x80;
inline constexpr int kCodeAt = 3;   // code address, or the native method number
inline constexpr int kHandlersAt = 5;   // exception table address, or 0

// ---- Exception table: a count byte, then one entry per handler ----
inline constexpr int kHandlerSize = 8;   // start, end, catch class, handler address

} // namespace VokImage
