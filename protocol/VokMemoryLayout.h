// VokMemoryLayout: how the module's memory is laid out while a program runs, where the
// simulated module's machine writes it and the debugger reads it back: the regions of
// the standard module, objects and arrays on the heap, frames on the stack.
//
// Addresses are module addresses; every 16-bit word is stored high byte first, as in
// the image (VokImageFormat.h). Plain constants and small conversions, no state.
#pragma once

namespace VokMemory {

// ---- The standard module ----
// 32 KB of RAM: the image from address 0, the stack growing upwards from the header's
// stack base, the static fields at the top, the heap growing downwards below them.
inline constexpr int kModuleMemory = 32768;

// The address of static slot 0 for a program with staticCount static fields; slot k
// sits 2 k above it.
constexpr int StaticArea(int totalMemory, int staticCount)
{
    return totalMemory - 2 * staticCount - 1;
}

// ---- Objects: the class record's address, then the instance fields ----
// A field takes a word (two for long and double) at its word offset from the first.
inline constexpr int kClassAt = 0;
inline constexpr int kFieldsAt = 2;
constexpr int FieldAt(int object, int wordOffset)
{
    return object + kFieldsAt + 2 * wordOffset;
}

// ---- Arrays: a word left 0, the element count, then the elements ----
// byte, char and boolean elements take a byte each, the others a word.
inline constexpr int kCountAt = 2;
inline constexpr int kElementsAt = 4;

// ---- Frames ----
// A method's locals (its parameters first), then the link to its caller, then its
// operand stack. The link holds the caller's method record (kOutermostCaller for main's
// frame), the caller's frame pointer (an absolute address) and the return address.
inline constexpr int kCallerMethodAt = 0;
inline constexpr int kCallerFrameAt = 2;
inline constexpr int kReturnPcAt = 4;
inline constexpr int kLinkSize = 6;
inline constexpr int kOutermostCaller = 0xFFFF;
constexpr int LinkAt(int framePointer, int localWords)
{
    return framePointer + 2 * localWords;
}

} // namespace VokMemory
