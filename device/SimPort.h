// SimPort: the port "sim", the cable to the simulated module in this process. The line
// echoes, loops RTS to DSR and resets the module on a DTR pulse by itself; this class
// only adds the open state and the catalogue errors.
#pragma once

#include "TSerialPort.h"

#include <memory>

class SimLine;

class SimPort : public TSerialPort {
public:
    SimPort(std::string name, std::shared_ptr<SimLine> line);

    const std::string& Name() const override { return name; }
    void Open() override;
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    std::size_t BytesWaiting() override;
    std::uint8_t ReadByte() override;
    std::size_t Write(std::span<const std::uint8_t> bytes) override;
    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    bool Dsr() override;
    bool WaitReadable(std::chrono::milliseconds timeout) override;
    bool WithoutCable() const override { return true; }

private:
    std::string name;
    std::shared_ptr<SimLine> line;
    bool open = false;
};

// The port "sim" on the process's simulated module; IDE-6 on open when this build has
// no simulator.
std::unique_ptr<TSerialPort> MakeSimPort();
