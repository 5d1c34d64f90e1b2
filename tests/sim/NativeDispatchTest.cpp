// The machine's native dispatch against the linker's native table, row by row: a number
// the linker can write for a method is one the machine carries out, and a "page" row is
// refused as any unknown number is.
#include "SimTestSupport.h"
#include "Words.h"

#include "Bytecode.h"
#include "NativeTable.h"
#include "VokImageFormat.h"

#include <gtest/gtest.h>

using namespace sim_test;
using Outcome = DirectRunResult::Outcome;

namespace {

// Object's class record holds main, the native (no parameters, so every argument is 0)
// and throwVMException, whose code only returns: a native that refuses its arguments
// raises a built-in error, which then ends the program as uncaught. main calls the
// native and returns.
struct NativeCallImage {
    static constexpr int kObjectClass = VokImage::kHeaderSize;
    static constexpr int kMainRecord = kObjectClass + VokImage::kClassRecordHead;
    static constexpr int kNativeRecord = kMainRecord + VokImage::kMethodRecordSize;
    static constexpr int kThrowRecord = kNativeRecord + VokImage::kMethodRecordSize;
    static constexpr int kCode = kThrowRecord + VokImage::kMethodRecordSize;
    static constexpr int kThrowCode = kCode + 4;
    static constexpr int kStringTable = kThrowCode + 1;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kStringTable, 0);

    explicit NativeCallImage(int number)
    {
        using namespace VokImage;
        auto word = [&](int at, int v) { StoreWord(&bytes[at], static_cast<std::uint16_t>(v)); };
        bytes[kMarkAt] = kRunMark;
        bytes[kPagesAt] = kMinPages;
        bytes[kVersionAt] = kVersion;
        word(kMainRecordAt, kMainRecord);
        word(kObjectClassAt, kObjectClass);
        word(kThrowVmRecordAt, kThrowRecord);
        word(kStringTableAt, kStringTable);
        word(kOutOfMemoryClassAt, kObjectClass);
        word(kStackBaseAt, 256);
        word(kObjectClass + kSuperclassAt, kNoSuperclass);
        word(kMainRecord + kCodeAt, kCode);
        bytes[kNativeRecord + kFlagsAt] = kNativeFlag;
        word(kNativeRecord + kCodeAt, number);
        bytes[kThrowRecord + kParametersAt] = 2;   // the error's code
        word(kThrowRecord + kCodeAt, kThrowCode);
        const std::uint8_t main[] = {static_cast<std::uint8_t>(Vok::invokestatic), 0, kNativeRecord,
                                     static_cast<std::uint8_t>(Vok::return_)};
        std::copy(std::begin(main), std::end(main), bytes.begin() + kCode);
        bytes[kThrowCode] = static_cast<std::uint8_t>(Vok::return_);
    }
};

TEST(NativeDispatch, EveryRowOfTheLinkersTable)
{
    const std::span<const NativeEntry> table = StandardNativeTable();
    for (std::size_t n = 0; n < table.size(); ++n) {
        const NativeEntry& row = table[n];
        const DirectRunResult r = RunImageDirect(NativeCallImage(static_cast<int>(n)).bytes);
        const std::string name = std::string(row.className) + "." + row.methodName + " (" + std::to_string(n) + ")";
        if (*row.methodName == '\0') {
            EXPECT_EQ(r.outcome, Outcome::BadOpcode) << name;
            EXPECT_EQ(r.faultPc, NativeCallImage::kCode) << name;
        } else {
            // Registers the simulated board lacks end the program with the reason.
            EXPECT_TRUE(r.outcome == Outcome::Ended || r.outcome == Outcome::Uncaught ||
                        (r.outcome == Outcome::Refused && std::string(row.methodName).ends_with("Register")))
                << name << ": outcome " << static_cast<int>(r.outcome) << " at " << r.faultPc;
        }
    }
}

TEST(NativeDispatch, NumbersPastTheTableAreUnknown)
{
    const int past = static_cast<int>(StandardNativeTable().size());
    for (int number : {past, past + 1, 0xFFFF}) {
        const DirectRunResult r = RunImageDirect(NativeCallImage(number).bytes);
        EXPECT_EQ(r.outcome, Outcome::BadOpcode) << number;
        EXPECT_EQ(r.faultPc, NativeCallImage::kCode) << number;
    }
}

} // namespace
