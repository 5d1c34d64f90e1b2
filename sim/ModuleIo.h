// IModuleIo: the one seam between the VOK machine and the world outside the module.
//
// The machine calls it for everything a program does beyond memory and pins: terminal
// text, the terminal poll, and the question whether it should pause (a command waits,
// the module is being reset). The firmware implements it over the serial line; the
// direct runner of the tests implements it over strings. Calls come from the machine's
// own thread only, never per instruction: at natives and between slices.
#pragma once

#include <cstdint>
#include <span>

class IModuleIo {
public:
    virtual ~IModuleIo() = default;

    // Terminal text from CPU.message: at most 256 bytes per call (one type-3 message).
    virtual void TerminalText(std::span<const std::uint8_t> text) = 0;
    // One character typed on the PC, 0 to 255, or -1 when none is waiting (the firmware
    // asks the PC with a terminal poll and gives up after 250 ms).
    virtual int TerminalPoll() = 0;
    // True when the machine should leave its run loop at the next chance: a command or a
    // reset waits. Asked between slices and after natives that waited.
    virtual bool ShouldPause() = 0;
    // True when virtual time follows the wall clock: a native that waited or read the
    // clock then ends the slice, so that the wait is taken before the program goes on.
    virtual bool KeepsRealTime() { return false; }
};
