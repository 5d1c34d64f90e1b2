// TDebugPort: the main window's serial port component. It holds the selected port name
// and, while open, the port made for that name; every operation of TSerialPort goes to
// it. Selecting another name closes an open port first (the next Open uses the new
// name). On a closed port nothing is waiting, reads throw IDE-8 and writes IDE-7, the
// modem lines are left alone and DSR reads clear.
//
// The receive event is the owner's: the IDE polls every 50 ms on its UI thread, takes
// the waiting chunk with TakeWaitingChunk and hands it to HandleReceivedChunk (or detaches
// itself while a worker uses the port). One thread at a time.
#pragma once

#include "TSerialPort.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDebugPort {
public:
    using Factory = std::function<std::unique_ptr<TSerialPort>(const std::string& name)>;
    static constexpr std::size_t kReceiveBufferSize = 2048;

    // The factory makes a port for a name; the default is MakeSerialPort.
    explicit TDebugPort(Factory factory = {});
    ~TDebugPort();
    TDebugPort(const TDebugPort&) = delete;
    TDebugPort& operator=(const TDebugPort&) = delete;

    void SelectPort(const std::string& name);
    const std::string& PortName() const { return name; }

    void Open();   // IDE-6 with the port name
    void Close();
    bool IsOpen() const;

    std::size_t BytesWaiting();
    std::uint8_t ReadByte();
    // Returns the bytes that precede the write's echo (TSerialPort::Write).
    std::size_t Write(std::span<const std::uint8_t> bytes);
    void SetDtr(bool on);
    void SetRts(bool on);
    bool Dsr();
    bool WaitReadable(std::chrono::milliseconds timeout);
    // The port's other end has gone: nothing more will arrive (TSerialPort::Gone).
    bool Gone();
    int GoneError() const;
    // The open port has no cable to settle (TSerialPort::WithoutCable).
    bool WithoutCable() const;
    std::chrono::milliseconds ModemLinesLate() const;

    // Reads every waiting byte, at most kReceiveBufferSize: the chunk a receive event
    // delivers. Empty when the port is closed or nothing waits.
    std::vector<std::uint8_t> TakeWaitingChunk();

private:
    Factory factory;
    std::string name;
    std::unique_ptr<TSerialPort> port;
};
