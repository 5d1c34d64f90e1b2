// SimLine: the serial cable to a simulated module, seen from the PC.
//
// It behaves as the real cable and module do: every byte the PC writes is echoed back to
// the PC at once (the module's serial interface does that), then reaches the module; RTS
// is looped back to DSR; a DTR pulse (raised, then lowered) resets the module, which then
// sends its start-up bytes. The module runs on its own thread; on the PC side one thread
// may write and set the modem lines while another waits and reads (the RFC 2217 server
// does). Nothing here blocks longer than the timeout it is given.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class SimLine {
public:
    virtual ~SimLine() = default;

    // Bytes from the PC to the module. Their echo enters the PC's stream after what has
    // reached the PC and the module byte on the wire, if any (see device/EchoFilter.h);
    // returns how many unread bytes precede it.
    virtual std::size_t Write(std::span<const std::uint8_t> bytes) = 0;
    // Bytes waiting for the PC.
    virtual std::size_t Available() = 0;
    // The next byte for the PC, or -1 when none waits.
    virtual int Read() = 0;
    // Waits until a byte waits for the PC; false when the timeout passed first.
    virtual bool WaitReadable(std::chrono::milliseconds timeout) = 0;

    virtual void SetDtr(bool on) = 0;
    virtual void SetRts(bool on) = 0;
    virtual bool Dsr() = 0;
};

// Drops the bytes waiting for the PC now, as a line without a listener loses them. Only
// those: a program that sends without end must not keep the caller here.
inline void DropWaiting(SimLine& line)
{
    for (std::size_t waiting = line.Available(); waiting > 0 && line.Read() >= 0; --waiting) {
    }
}

// The process's simulated module, behind the port name "sim": made on first use and kept
// until the process ends, so its EEPROM (the stored program) survives closing and
// reopening the port, as a real module's does.
std::shared_ptr<SimLine> SharedSimulatedModule();

// The board of that module: there before the module is made (a view kept for it), so
// that its real time can be set and its pins driven first. Virtual time by default.
class BoardView;
std::shared_ptr<BoardView> SharedSimulatedBoard();
