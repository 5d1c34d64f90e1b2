#include "SimPort.h"

#include "EError.h"
#include "SimLine.h"

#include <cerrno>

SimPort::SimPort(std::string n, std::shared_ptr<SimLine> l) : name(std::move(n)), line(std::move(l)) {}

void SimPort::Open()
{
    if (!line)
        throw EError(IDE, 6, name);
    open = true;
}

std::size_t SimPort::BytesWaiting()
{
    return open ? line->Available() : 0;
}

std::uint8_t SimPort::ReadByte()
{
    const int byte = open ? line->Read() : -1;
    if (byte < 0)
        throw EError(IDE, 8, SystemErrorText(open ? EAGAIN : EBADF));
    return static_cast<std::uint8_t>(byte);
}

std::size_t SimPort::Write(std::span<const std::uint8_t> bytes)
{
    if (!open)
        throw EError(IDE, 7, SystemErrorText(EBADF));
    return line->Write(bytes);
}

void SimPort::SetDtr(bool on)
{
    if (open) line->SetDtr(on);
}

void SimPort::SetRts(bool on)
{
    if (open) line->SetRts(on);
}

bool SimPort::Dsr()
{
    return open && line->Dsr();
}

bool SimPort::WaitReadable(std::chrono::milliseconds timeout)
{
    return open && line->WaitReadable(timeout);
}
