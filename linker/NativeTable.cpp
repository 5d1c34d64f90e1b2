#include "NativeTable.h"

#include "EError.h"
#include "tOptions.h"

#include <atomic>
#include <iterator>

namespace {

constexpr const char* kCpu = "brelk/core/CPU";

// The rows end before the list's empty terminating entry: a span knows its length.
constexpr NativeEntry kStandard[] = {
    {kCpu, "writeRegister"}, {kCpu, "readRegister"}, {kCpu, "writeObject"},
    {kCpu, "delay"}, {kCpu, "message"}, {"page", ""},
    {kCpu, "count"}, {kCpu, "rcTime"}, {kCpu, "pulseIn"},
    {kCpu, "pulseOut"}, {kCpu, "readPin"}, {kCpu, "writePin"},
    {kCpu, "shiftIn"}, {kCpu, "shiftOut"}, {kCpu, "carry"},
    {"page", ""}, {kCpu, "uninstall"}, {kCpu, "install"},
    {kCpu, "nap"}, {kCpu, "setOutput"}, {"page", ""},
    {kCpu, "setInput"}, {"page", ""}, {kCpu, "readSRAM"},
    {"page", ""}, {kCpu, "writeSRAM"}, {"page", ""},
    {"brelk/core/EEPROM", "eeRead"}, {"page", ""}, {"brelk/core/EEPROM", "eeWrite"},
    {"page", ""}, {"brelk/core/Uart", "txInit"}, {"brelk/core/Uart", "rxInit"},
    {"brelk/core/Uart", "rxRead"}, {"brelk/core/Callback", "returnTwo"},
    {"brelk/core/Timer", "init"}, {"brelk/core/Timer", "latch"}, {"page", ""},
    {"brelk/core/PWM", "install"}, {"page", ""}, {"brelk/core/PWM", "updateInternal"},
    {"page", ""}, {"brelk/core/DAC", "install"}, {"page", ""},
    {"brelk/core/ADC", "install"}, {"page", ""}, {"brelk/core/Terminal", "getByte"},
    {"page", ""},
};
static_assert(std::size(kStandard) == 48);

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

// Once set, it stays set until the process ends.
std::atomic<bool> alternativeInUse{false};

} // namespace

std::span<const NativeEntry> StandardNativeTable() { return kStandard; }
std::span<const NativeEntry> AlternativeNativeTable() { return kAlternative; }

void SelectNativeTable()
{
    if (Options.debugLMNative)
        alternativeInUse = true;
}

std::span<const NativeEntry> NativeTableInUse()
{
    return alternativeInUse ? AlternativeNativeTable() : StandardNativeTable();
}

int NativeMethodNumber(const std::string& className, const std::string& methodName)
{
    std::span<const NativeEntry> table = NativeTableInUse();
    for (std::size_t n = 0; n < table.size(); ++n) {
        const NativeEntry& e = table[n];
        // A "page" row has an empty method name and matches nothing.
        if (*e.methodName != '\0' && className == e.className && methodName == e.methodName)
            return static_cast<int>(n);
    }
    throw EError(LNK, 4, className, methodName);
}
