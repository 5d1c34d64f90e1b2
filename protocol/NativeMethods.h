// NativeMethods: the standard native table, the one list that numbers the methods the
// VOK machine carries out itself.
//
// Row n is native method number n: the linker writes n into the method record of
// (class, method), the module's dispatch runs native n. Rows named "page" with an
// empty method name take a number and match no method; they keep the numbering in
// step with the module's dispatch table. The enum below and kStandardNatives are both
// made from BRELK_NATIVE_METHODS, so a row added there reaches both readers.
#pragma once

// X(identifier, class name with slashes, method name)
#define BRELK_NATIVE_METHODS(X)                                   \
    X(writeRegister, "brelk/core/CPU", "writeRegister")           \
    X(readRegister, "brelk/core/CPU", "readRegister")             \
    X(writeObject, "brelk/core/CPU", "writeObject")               \
    X(delay, "brelk/core/CPU", "delay")                           \
    X(message, "brelk/core/CPU", "message")                       \
    X(page5, "page", "")                                          \
    X(count, "brelk/core/CPU", "count")                           \
    X(rcTime, "brelk/core/CPU", "rcTime")                         \
    X(pulseIn, "brelk/core/CPU", "pulseIn")                       \
    X(pulseOut, "brelk/core/CPU", "pulseOut")                     \
    X(readPin, "brelk/core/CPU", "readPin")                       \
    X(writePin, "brelk/core/CPU", "writePin")                     \
    X(shiftIn, "brelk/core/CPU", "shiftIn")                       \
    X(shiftOut, "brelk/core/CPU", "shiftOut")                     \
    X(carry, "brelk/core/CPU", "carry")                           \
    X(page15, "page", "")                                         \
    X(uninstall, "brelk/core/CPU", "uninstall")                   \
    X(install, "brelk/core/CPU", "install")                       \
    X(nap, "brelk/core/CPU", "nap")                               \
    X(setOutput, "brelk/core/CPU", "setOutput")                   \
    X(page20, "page", "")                                         \
    X(setInput, "brelk/core/CPU", "setInput")                     \
    X(page22, "page", "")                                         \
    X(readSRAM, "brelk/core/CPU", "readSRAM")                     \
    X(page24, "page", "")                                         \
    X(writeSRAM, "brelk/core/CPU", "writeSRAM")                   \
    X(page26, "page", "")                                         \
    X(eeRead, "brelk/core/EEPROM", "eeRead")                      \
    X(page28, "page", "")                                         \
    X(eeWrite, "brelk/core/EEPROM", "eeWrite")                    \
    X(page30, "page", "")                                         \
    X(txInit, "brelk/core/Uart", "txInit")                        \
    X(rxInit, "brelk/core/Uart", "rxInit")                        \
    X(rxRead, "brelk/core/Uart", "rxRead")                        \
    X(returnTwo, "brelk/core/Callback", "returnTwo")              \
    X(timerInit, "brelk/core/Timer", "init")                      \
    X(latch, "brelk/core/Timer", "latch")                         \
    X(page37, "page", "")                                         \
    X(pwmInstall, "brelk/core/PWM", "install")                    \
    X(page39, "page", "")                                         \
    X(pwmUpdate, "brelk/core/PWM", "updateInternal")              \
    X(page41, "page", "")                                         \
    X(dacInstall, "brelk/core/DAC", "install")                    \
    X(page43, "page", "")                                         \
    X(adcInstall, "brelk/core/ADC", "install")                    \
    X(page45, "page", "")                                         \
    X(getByte, "brelk/core/Terminal", "getByte")                  \
    X(page47, "page", "")

// Native method numbers of the standard table, by position.
enum class NativeMethod : int {
#define BRELK_NATIVE_ENUM(identifier, className, methodName) identifier,
    BRELK_NATIVE_METHODS(BRELK_NATIVE_ENUM)
#undef BRELK_NATIVE_ENUM
};

struct NativeEntry {
    const char* className;    // internal name with slashes
    const char* methodName;   // "" on the "page" rows
};

inline constexpr NativeEntry kStandardNatives[] = {
#define BRELK_NATIVE_ROW(identifier, className, methodName) {className, methodName},
    BRELK_NATIVE_METHODS(BRELK_NATIVE_ROW)
#undef BRELK_NATIVE_ROW
};
