#include "TDebugPort.h"

#include "EError.h"
#include "PortFactory.h"

#include <cerrno>

TDebugPort::TDebugPort(Factory f) : factory(f ? std::move(f) : Factory(MakeSerialPort)) {}

TDebugPort::~TDebugPort()
{
    Close();
}

void TDebugPort::SelectPort(const std::string& newName)
{
    if (newName != name)
        Close();
    name = newName;
}

void TDebugPort::Open()
{
    if (IsOpen())
        return;
    if (name.empty())
        throw EError(IDE, 6, "(none)");
    std::unique_ptr<TSerialPort> made = factory(name);
    made->Open();
    port = std::move(made);
}

void TDebugPort::Close()
{
    if (port) {
        port->Close();
        port.reset();
    }
}

bool TDebugPort::IsOpen() const
{
    return port && port->IsOpen();
}

bool TDebugPort::Gone()
{
    return IsOpen() && port->Gone();
}

std::chrono::milliseconds TDebugPort::ModemLinesLate() const
{
    return IsOpen() ? port->ModemLinesLate() : std::chrono::milliseconds{};
}

int TDebugPort::GoneError() const
{
    return port ? port->GoneError() : EBADF;
}

bool TDebugPort::WithoutCable() const
{
    return IsOpen() && port->WithoutCable();
}

std::size_t TDebugPort::BytesWaiting()
{
    return IsOpen() ? port->BytesWaiting() : 0;
}

std::uint8_t TDebugPort::ReadByte()
{
    if (!IsOpen())
        throw EError(IDE, 8, SystemErrorText(EBADF));
    return port->ReadByte();
}

std::size_t TDebugPort::Write(std::span<const std::uint8_t> bytes)
{
    if (!IsOpen())
        throw EError(IDE, 7, SystemErrorText(EBADF));
    return port->Write(bytes);
}

void TDebugPort::SetDtr(bool on)
{
    if (IsOpen())
        port->SetDtr(on);
}

void TDebugPort::SetRts(bool on)
{
    if (IsOpen())
        port->SetRts(on);
}

bool TDebugPort::Dsr()
{
    return IsOpen() && port->Dsr();
}

bool TDebugPort::WaitReadable(std::chrono::milliseconds timeout)
{
    // A closed port never becomes readable; the caller keeps its own pace.
    return IsOpen() && port->WaitReadable(timeout);
}

std::vector<std::uint8_t> TDebugPort::TakeWaitingChunk()
{
    std::vector<std::uint8_t> chunk;
    while (chunk.size() < kReceiveBufferSize && BytesWaiting() > 0)
        chunk.push_back(port->ReadByte());
    return chunk;
}
