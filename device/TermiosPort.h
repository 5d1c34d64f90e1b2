// TermiosPort: a serial device file (/dev/ttyUSB0, a by-id link, a pty) through POSIX
// termios: 28 800 baud set with termios2/BOTHER (not a standard POSIX rate), 8N1, raw,
// no handshaking. Linux raises DTR and RTS when a tty opens; both are lowered at once,
// so that the module is not held in reset. A pty carries bytes but has no modem lines:
// its failing modem ioctls make the port one without them (DTR and RTS ignored, DSR
// clear).
//
// Exclusive: a port another program holds (found in /proc, or by its flock or TIOCEXCL)
// is not opened; Open throws IDE-60 naming the holder where the system tells it. An open
// port holds an advisory flock and TIOCEXCL until it is closed.
#pragma once

#include "TSerialPort.h"

#include <cerrno>
#include <vector>

struct TPortHolder;

class TermiosPort : public TSerialPort {
public:
    explicit TermiosPort(std::string path);
    ~TermiosPort() override;

    const std::string& Name() const override { return path; }
    void Open() override;
    void Close() override;
    bool IsOpen() const override { return fd >= 0; }
    std::size_t BytesWaiting() override;
    std::uint8_t ReadByte() override;
    std::size_t Write(std::span<const std::uint8_t> bytes) override;
    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    bool Dsr() override;
    bool WaitReadable(std::chrono::milliseconds timeout) override;
    bool Gone() override { return hungUp && BytesWaiting() == 0; }
    int GoneError() const override { return EIO; }

    bool HasModemLines() const { return modemLines; }

private:
    // IDE-60, naming the holders (or "another program" when none is known).
    [[noreturn]] void ThrowHeld(const std::vector<TPortHolder>& holders) const;
    void SetModemLine(int line, bool on);

    std::string path;
    int fd = -1;
    bool hungUp = false;   // the device went away (an unplugged adapter)
    bool modemLines = true;
};
