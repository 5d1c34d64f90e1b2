// IModuleSide: the module's end of the cable, as the firmware sees it.
//
// Receive and WaitAttention block at most until their deadline and return early when
// the module is reset (a DTR pulse), held in reset or shut down: the firmware must
// then drop what it is doing.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

class IModuleSide {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kTimeout = -1;
    static constexpr int kInterrupted = -2;

    virtual ~IModuleSide() = default;
    // Bytes to the PC. Waits while the PC leaves too much unread (as a real line would).
    virtual void Send(std::span<const std::uint8_t> bytes) = 0;
    // The next byte from the PC, kTimeout, or kInterrupted.
    virtual int Receive(Clock::time_point deadline) = 0;
    // Receive, for a wait that the PC's silence answers (the start-up's window for a
    // debug request): a line that can see the PC waiting for the module, with everything
    // read and nothing sent, gives kTimeout at once; any other waits as Receive does.
    virtual int ReceiveUnlessPcWaits(Clock::time_point deadline) { return Receive(deadline); }
    // Waits until a byte or an interruption is there, or the deadline passed.
    virtual void WaitAttention(Clock::time_point deadline) = 0;
    // True when a byte from the PC or an interruption waits; cheap, no lock.
    virtual bool Attention() = 0;
    // Reset state: the number of completed DTR pulses, whether DTR holds the module in
    // reset now, and whether the module is being shut down.
    virtual std::uint64_t Resets() = 0;
    virtual bool HeldInReset() = 0;
    virtual bool ShuttingDown() = 0;
    // Drops every byte the PC sent that the module has not read.
    virtual void DropInput() = 0;
};
