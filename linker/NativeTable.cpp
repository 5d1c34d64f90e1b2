#include "NativeTable.h"

#include "EError.h"
#include <iterator>

namespace {

constexpr const char* kTindle = "tindle/core/CPU";

constexpr NativeEntry kAlternative[] = {
    {kTindle, "writeRegister"}, {kTindle, "readRegister"}, {kTindle, "writeObject"},
    {kTindle, "delay"}, {kTindle, "message"}, {kTindle, "readPin"},
    {kTindle, "writePin"}, {kTindle, "carry"}, {kTindle, "flashRead"},
    {kTindle, "flashWrite"}, {"tindle/core/Uart", "txInit"}, {"tindle/core/Uart", "rxInit"},
    {"tindle/core/Uart", "rxRead"}, {"tindle/core/Callback", "returnTwo"},
    {"tindle/core/Timer", "init"},
};
static_assert(std::size(kAlternative) == 15);

} // namespace

std::span<const NativeEntry> StandardNativeTable() { return kStandardNatives; }
std::span<const NativeEntry> AlternativeNativeTable() { return kAlternative; }

std::span<const NativeEntry> NativeTable(bool alternative)
{
    return alternative ? AlternativeNativeTable() : StandardNativeTable();
}

int NativeMethodNumber(const std::string& className, const std::string& methodName,
                       std::span<const NativeEntry> table)
{
    for (std::size_t n = 0; n < table.size(); ++n) {
        const NativeEntry& e = table[n];
        // A "page" row has an empty method name and matches nothing.
        if (*e.methodName != '\0' && className == e.className && methodName == e.methodName)
            return static_cast<int>(n);
    }
    throw EError(LNK, 4, className, methodName);
}
