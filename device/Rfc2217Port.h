// Rfc2217Port: a remote serial port over TCP, "rfc2217://host:port", speaking telnet
// with the COM-PORT-OPTION of RFC 2217 as ser2net does: binary transmission both ways,
// 0xFF doubled in data, the line set to 28 800 baud 8N1 without flow control,
// SET-CONTROL for DTR and RTS, DSR from the server's NOTIFY-MODEMSTATE. Servers differ:
// ser2net reports the lines at once when a modem-state mask is set (one is sent with
// every RTS change); others ignore the mask and report from a poll of their own, once a
// second (pySerial's example server). So reading DSR also asks for the state (a
// NOTIFY-MODEMSTATE query, at most every 100 ms), and a change of RTS may take up to
// 1500 ms to show (ModemLinesLate). Connecting gives up after 3000 ms (IDE-6). A
// connection the server closed reads nothing more; writes to it fail with IDE-7.
//
// At most kReceiveCap received bytes wait here; the rest stays with the network, whose
// flow control holds the server back, so a module that sends without end costs a bounded
// buffer (its operation ends by its own deadline, TSXComm.h), and nothing is lost.
#pragma once

#include "TSerialPort.h"

#include <deque>
#include <vector>

class Rfc2217Port : public TSerialPort {
public:
    explicit Rfc2217Port(std::string name);
    ~Rfc2217Port() override;

    const std::string& Name() const override { return name; }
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
    bool Gone() override;
    std::chrono::milliseconds ModemLinesLate() const override { return std::chrono::milliseconds(1500); }

    // Telnet codes used here (RFC 854, 856, 858, 2217).
    static constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                                  kSb = 250, kSe = 240;
    static constexpr std::uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPortOption = 44;
    static constexpr std::uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                                  kSetControl = 5, kSetModemStateMask = 11;
    static constexpr std::uint8_t kServerOffset = 100, kNotifyModemState = 7;
    static constexpr std::uint8_t kControlNoFlow = 1, kControlDtrOn = 8, kControlDtrOff = 9,
                                  kControlRtsOn = 11, kControlRtsOff = 12;
    static constexpr std::uint8_t kModemDsr = 0x20;
    // Far more than a module sends unasked at the cable's speed while the PC looks away.
    static constexpr std::size_t kReceiveCap = 64 * 1024;

private:
    void Connect(const std::string& host, const std::string& service);
    // Reads what the socket holds without blocking and decodes it; false once closed.
    void Pump();
    void Decode(std::uint8_t byte);
    void HandleOption(std::uint8_t verb, std::uint8_t option);
    void HandleSubnegotiation();
    void SendRaw(const std::vector<std::uint8_t>& bytes);
    void SendComPort(std::uint8_t command, std::initializer_list<std::uint8_t> value);

    enum class State { Data, Iac, Verb, Sub, SubIac };

    std::string name;
    int fd = -1;
    bool peerClosed = false;
    std::deque<std::uint8_t> received;
    State state = State::Data;
    std::uint8_t verb = 0;
    std::vector<std::uint8_t> sub;
    bool dsr = false;
    std::chrono::steady_clock::time_point lastModemQuery{};
};
