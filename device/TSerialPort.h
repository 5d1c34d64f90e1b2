// TSerialPort: one serial line to a module, as the protocol driver needs it.
//
// Exactly the operations the driver relies on: open, close, is-open, the count of
// received bytes, read one byte, write a block, DTR, RTS and DSR, plus a wait for
// received bytes so that no caller has to spin a processor. Failures are catalogue
// errors: Open throws IDE-6 naming the port (IDE-60 when another program holds it),
// ReadByte IDE-8 and Write IDE-7 with the system's error code and its text (a write that
// finds no room for 4000 ms gives up with IDE-7).
// A port without modem lines (a pseudo-terminal, a plain TCP line) ignores DTR and RTS
// and reads DSR as clear. One thread at a time.
#pragma once

#include "ModuleProtocol.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class TSerialPort {
public:
    virtual ~TSerialPort() = default;

    virtual const std::string& Name() const = 0;
    // Opening an open port does nothing.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Received bytes not yet read; 0 when closed.
    virtual std::size_t BytesWaiting() = 0;
    virtual std::uint8_t ReadByte() = 0;
    // Writes every byte or throws. Returns how many of the received bytes not yet read
    // come before the echo of this write: exactly, where the port can tell (the simulated
    // module); otherwise those it holds at the moment of the write (see EchoFilter.h).
    virtual std::size_t Write(std::span<const std::uint8_t> bytes) = 0;

    virtual void SetDtr(bool on) = 0;
    virtual void SetRts(bool on) = 0;
    virtual bool Dsr() = 0;

    // Returns when a byte waits (true) or the timeout has passed (false).
    virtual bool WaitReadable(std::chrono::milliseconds timeout) = 0;
    // True when the other end has gone (the network peer closed, the device hung up) and
    // nothing received is left: nothing more will ever arrive.
    virtual bool Gone() { return false; }
    // The system error that says how it went: a device that hung up gives EIO.
    virtual int GoneError() const { return ECONNRESET; }
    // True when there is no cable: the modem lines and a reset act at once, so the waits
    // for a cable's loopback and reset to settle take no time.
    virtual bool WithoutCable() const { return false; }
    // How late a change of RTS may show in DSR beyond the cable's own time: a remote port
    // whose server reports the modem lines from a poll of its own.
    virtual std::chrono::milliseconds ModemLinesLate() const { return {}; }
};

constexpr int kPortBaudRate = ModuleProtocol::kLineSpeed;
constexpr int kPortWriteLimitMs = 4000;
