// TSXComm, transport: echoes, single bytes, escaped blocks, packets, checksums, waits,
// and the collection of the messages the module sends on its own.
#include "TSXComm.h"
#include "TSXCommOperation.h"

#include "EError.h"
#include "ModuleProtocol.h"
#include "Status.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>
#include <vector>

using namespace std::chrono;
using namespace ModuleProtocol;

namespace {

// The character column of a trace: the byte when printable, "." otherwise (a control
// byte would garble the status line).
int Shown(std::uint8_t byte)
{
    return std::isprint(byte) ? byte : '.';
}

long long MillisecondsSince(TClock& clock, TClock::time_point start)
{
    return duration_cast<milliseconds>(clock.Now() - start).count();
}

constexpr int kWaitSliceMs = 20;   // how often a wait looks at the cancel flag
// An echo not seen this long after its write, with everything received read, was lost on
// the line; far beyond the 0.2 s a 512-byte block takes.
constexpr milliseconds kEchoLimit{2000};

} // namespace

TSXComm::TSXComm(TDebugPort& p, ITSXCommHost* h, TClock& c, const TCommOptions& o)
    : port(p), host(h), clock(c), options(o)
{
    echoes.onEcho = [this](std::uint8_t echo) {
        if (Traces(3))
            DebugMessage("Discarding echo 0x%2.2X '%c'", echo, Shown(echo));
    };
    echoes.onLost = [this](std::span<const std::uint8_t> bytes) {
        if (Traces(1))
            DebugMessage("Echo of %d bytes not seen", static_cast<int>(bytes.size()));
    };
    SetRunning(false);
}

TSXComm::~TSXComm()
{
    if (port.IsOpen())
        port.Close();
}

const CVOKLinker* TSXComm::MainLinker() const
{
    return host ? host->Linker() : nullptr;
}

bool TSXComm::BytesWaiting()
{
    return DrainPort();
}

bool TSXComm::DrainPort()
{
    // Only as far as the next module byte: what follows is the receive event's.
    while (!echoes.HasModuleByte() && port.BytesWaiting() > 0)
        ReadPortByte();
    if (!echoes.HasModuleByte())
        echoes.Expire(clock.Now(), kEchoLimit);
    return echoes.HasModuleByte();
}

void TSXComm::ReadPortByte()
{
    echoes.Feed(port.ReadByte());
}

void TSXComm::DrainAndDiscard()
{
    // What waits now, no more: a module that sends without end must not hold us here. A
    // failed read ends it too: a port that keeps failing must not either.
    for (std::size_t n = port.BytesWaiting(); n > 0; --n) {
        try {
            ReadPortByte();
        } catch (const EError&) {
            break;
        }
    }
    echoes.DiscardModuleBytes();
}

void TSXComm::Resynchronise()
{
    if (Traces(1))
        DebugMessage("Waiting for the line to be quiet");
    const TDeadline limit(clock, kResynchroniseMs, EError(IDE, 22));
    TClock::time_point quietSince = clock.Now();
    // A line without a cable holds nothing on its way: what it has is there to drain.
    const bool cable = !port.WithoutCable();
    if (!cable)
        DrainAndDiscard();
    while (cable && !limit.Passed() && clock.Now() - quietSince < kQuietMs) {
        if (port.BytesWaiting() > 0) {
            DrainAndDiscard();
            quietSince = clock.Now();
            continue;
        }
        const auto wait = std::min(kQuietMs - duration_cast<milliseconds>(clock.Now() - quietSince),
                                   milliseconds(limit.LeftMs() + 1));
        if (!port.WaitReadable(wait) && (!port.IsOpen() || port.Gone()))
            break;   // nothing will arrive: as quiet as it gets
    }
    // Whatever the line held belonged to an earlier exchange: its echoes, its messages.
    ResetTransport();
    outOfStep = false;
}

void TSXComm::WriteBytes(std::span<const std::uint8_t> bytes)
{
    // A strict line found faulty hears nothing more from us.
    if (lineFault)
        throw *lineFault;
    const std::size_t ahead = port.Write(bytes);
    // With echoes ignored they are read as the module's bytes.
    if (!options.debugIgnoreEchoes)
        echoes.Written(bytes, ahead, clock.Now());
}

void TSXComm::SendByte(std::uint8_t byte)
{
    if (Traces(3))
        DebugMessage("Transmit: $%2.2X '%c'", byte, Shown(byte));
    const std::uint8_t one[1] = {byte};
    WriteBytes(one);
}

void TSXComm::TransmitPacket(std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> escaped;
    escaped.reserve(data.size() * 2);
    for (std::uint8_t b : data)
        AppendEscaped(escaped, b);
    if (Traces(3))
        DebugMessage("Transmiting packet");
    WriteBytes(escaped);
}

TSXComm::Within::Within(TSXComm& c, const TDeadline& deadline) : comm(c)
{
    comm.deadlines.push_back(&deadline);
}

TSXComm::Within::~Within()
{
    comm.deadlines.pop_back();
}

void TSXComm::CheckDeadlines() const
{
    for (const TDeadline* d : deadlines)
        d->Check();
}

long long TSXComm::DeadlineLeftMs() const
{
    long long left = std::numeric_limits<long long>::max();
    for (const TDeadline* d : deadlines)
        left = std::min(left, d->LeftMs());
    return left;
}

void TSXComm::WaitForByte(TClock::time_point start, int limitMs)
{
    // The deadlines are looked at by each slice of the wait, and by the read that follows.
    while (!BytesWaiting())
        WaitSlice(start, limitMs);
}

void TSXComm::WaitSlice(TClock::time_point start, int limitMs)
{
    if (host && host->HasLinkWorker())
        host->CheckCancel();
    CheckDeadlines();
    long long left = limitMs - MillisecondsSince(clock, start);
    if (left < 0)
        throw EError(IDE, 22);
    left = std::min(left, DeadlineLeftMs());
    const milliseconds slice(std::min<long long>(left + 1, kWaitSliceMs));
    if (!port.WaitReadable(slice)) {
        if (!port.IsOpen())
            clock.Sleep(slice);
        else if (port.Gone())
            throw EError(IDE, 8, SystemErrorText(port.GoneError()));   // the module's end of the line has gone
    }
}

std::uint8_t TSXComm::ReadByte(int limitMs)
{
    // The deadlines first: a module that never stops sending must not keep us here.
    CheckDeadlines();
    // The limit covers the echoes still to come, then starts again for the byte itself.
    TClock::time_point start = clock.Now();
    bool echoesSeen = echoes.PendingEchoes() == 0;
    while (!BytesWaiting()) {
        if (!echoesSeen && echoes.PendingEchoes() == 0) {
            echoesSeen = true;
            start = clock.Now();
        }
        WaitSlice(start, limitMs);
    }
    return echoes.TakeModuleByte();
}

bool TSXComm::WaitWillThrow() const
{
    return waitDepth > 0 && (pendingEnd == PendingEnd::TestModeFailure || pendingEnd == PendingEnd::EndDebug);
}

void TSXComm::WaitAcknowledge(std::uint8_t command, int limitMs)
{
    Operation operation(*this);
    const DepthScope wait(waitDepth);
    const std::uint8_t acknowledgement = Acknowledgement(command);
    const TClock::time_point start = clock.Now();
    const TDeadline deadline(clock, milliseconds(limitMs), EError(IDE, 22));
    const Within within(*this, deadline);
    for (;;) {
        // The program is over: what was waited for will not come, and need not.
        if (pendingEnd == PendingEnd::TestMode)
            return;
        // The line or the module ended the run or the debugging: the wait gives up with why.
        if (pendingEnd == PendingEnd::TestModeFailure || pendingEnd == PendingEnd::EndDebug) {
            if (pendingError)
                throw *pendingError;
            throw EError(IDE, 28, pendingException.className);
        }
        const std::uint8_t byte = ReadByte(5000);
        if (Traces(3))
            DebugMessage("TSXComm::received byte $%2.2X '%c' in %dms", byte, Shown(byte),
                         static_cast<int>(MillisecondsSince(clock, start)));
        if (byte == acknowledgement)
            return;
        const std::uint8_t one[1] = {byte};
        HandleModuleBytes(one, MainLinker());
    }
}

std::size_t TSXComm::ReceivePacket(std::span<std::uint8_t> buffer)
{
    Operation operation(*this);
    // The packet limit holds for the answer, however many packets come before it.
    const TDeadline deadline(clock, milliseconds(running ? 6000 : 2000), EError(IDE, 22));
    const Within within(*this, deadline);
    for (int discarded = 0;; ++discarded) {
        bool dropped = false;
        const std::size_t size = ReceivePacketOnce(buffer, dropped);
        if (!dropped)
            return size;
        // A module answers a query once: packets back to back are no answer.
        if (discarded >= kMaxDiscarded)
            throw EError(IDE, 10, static_cast<int>(size));
    }
}

std::size_t TSXComm::ReceivePacketOnce(std::span<std::uint8_t> buffer, bool& discarded)
{
    const int byteLimit = running ? 5000 : 1000;
    std::size_t count = 0;
    bool escape = false;
    for (;;) {
        WaitForByte(clock.Now(), byteLimit);
        std::uint8_t c = ReadByte(5000);
        if (c == kFlag && count > 0) {
            if (Traces(3))
                DebugMessage("Flag - end");
            break;
        }
        if (c == kFlag) {
            if (Traces(3))
                DebugMessage("Flag - resetting");
            escape = false;
            continue;
        }
        if (c == kEscape) {
            if (Traces(3))
                DebugMessage("Escape");
            escape = true;
            continue;
        }
        if (escape) {
            if (Traces(3))
                DebugMessage("Escaped data");
            c ^= kEscapeMask;
        }
        if (Traces(3))
            DebugMessage("Receive 0x%2.2X '%c'", c, Shown(c));
        if (count >= buffer.size())
            throw EError(IDE, 11);
        buffer[count++] = c;
        if (count == buffer.size())
            throw EError(IDE, 11);
        escape = false;
    }
    if (BytesWaiting()) {
        DebugMessage("Discarding packet");
        discarded = true;
    }
    return count;
}

std::uint8_t TSXComm::MakeChecksum(std::span<const std::uint8_t> data)
{
    return Checksum(data);
}

bool TSXComm::VerifyChecksum(std::span<const std::uint8_t> data)
{
    return Checksum(data) == 0;
}

void TSXComm::ProcessReceivedData(std::span<const std::uint8_t> chunk, const CVOKLinker* linker)
{
    // The chunk was read from the port past this object: its bytes enter the stream here.
    for (std::uint8_t b : chunk)
        echoes.Feed(b);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(echoes.ModuleBytes());
    while (echoes.HasModuleByte())
        bytes.push_back(echoes.TakeModuleByte());
    HandleModuleBytes(bytes, linker);
}

void TSXComm::HandleModuleBytes(std::span<const std::uint8_t> chunk, const CVOKLinker* linker)
{
    Operation operation(*this);
    // A connection that is ending handles nothing more.
    if (pendingEnd != PendingEnd::None)
        return;
    if (!chunk.empty())
        lastModuleByte = clock.Now();
    std::size_t pos = 0;
    if (inMessage)
        pos = ParseMessage(chunk, 0, linker);
    if (pendingEnd != PendingEnd::None || pos >= chunk.size())
        return;
    try {
        while (pos < chunk.size() && pendingEnd == PendingEnd::None) {
            const std::uint8_t byte = chunk[pos++];
            if (byte == kComMessage) {
                escapePending = false;
                inMessage = true;
                messageLength = 0;
                pos = ParseMessage(chunk, pos, linker);
            } else if (byte == kComStartLoad) {
                if (Traces(1))
                    DebugMessage("TSXComm::Got kComStartLoad");
            } else if (byte == kComTerminalPoll) {
                SendTerminalChar();
            } else if ((byte & kEndLoadMask) == kComEndLoad) {
                if (Traces(1))
                    DebugMessage("TSXComm::Got kComEndLoad");
            } else if (Strict() &&
                       !(byte >= Acknowledgement(kComQueryStatus) && byte <= Acknowledgement(kComStepDone))) {
                LineCorrupt(byte);   // acknowledgements may come late; anything else, never
            }
        }
    } catch (const EError& e) {
        // A wait in progress gives up with it, and its caller reports it: once is enough.
        if (!WaitWillThrow())
            e.ReportError();
    }
}

std::size_t TSXComm::ParseMessage(std::span<const std::uint8_t> chunk, std::size_t pos, const CVOKLinker* linker)
{
    for (; pos < chunk.size(); ++pos) {
        std::uint8_t byte = chunk[pos];
        if (byte == kEscape) {
            escapePending = true;
        } else if (byte == kFlag) {
            inMessage = false;
            HandleMessage(linker);
            return pos + 1;
        } else {
            if (escapePending) {
                byte ^= kEscapeMask;
                escapePending = false;
            }
            if (messageLength < kMessageCapacity) {
                messageBuffer[static_cast<std::size_t>(messageLength++)] = byte;
            } else {
                DebugMessage("Message buffer length exceeded");
                if (Strict())
                    LineCorrupt(byte);
            }
        }
    }
    return chunk.size();
}

void TSXComm::CheckStalledMessage()
{
    Operation operation(*this);
    if (!Strict() || !inMessage || pendingEnd != PendingEnd::None || clock.Now() - lastModuleByte <= kMessageStall)
        return;
    try {
        LineCorrupt(kFlag);
    } catch (const EError& e) {
        e.ReportError();
    }
}

void TSXComm::ResetTransport()
{
    echoes.Reset();
    inMessage = false;
    escapePending = false;
    messageLength = 0;
}

void TSXComm::OperationFailed()
{
    // What the module still sends of the failed exchange must not pass for the next one.
    outOfStep = true;
    // A script's debugging cannot go on from an answer it did not get; the port search
    // tries ports that hold no module.
    if (options.strictLine && !options.testMode && discoveryDepth == 0 && pendingEnd == PendingEnd::None)
        PendEndDebug(nullptr, std::nullopt);
}

void TSXComm::AnswerLastEcho()
{
    echoes.ForgetLastWrite();
}

void TSXComm::Pause(int ms)
{
    if (port.WithoutCable())
        return;
    clock.Sleep(milliseconds(ms));
}

void TSXComm::FinishOuterOperation()
{
    if (pendingEnd == PendingEnd::None)
        return;
    // Copies first: the host may destroy this object in the call.
    const PendingEnd end = pendingEnd;
    const TUncaughtException exception = pendingException;
    const bool hasException = pendingHasException;
    const std::optional<EError> error = pendingError;
    ITSXCommHost* const h = host;
    pendingEnd = PendingEnd::None;
    if (!h)
        return;
    try {
        if (end == PendingEnd::EndDebug) {
            if (hasException)
                h->UncaughtException(exception);
            h->EndDebug();
        }
        else if (end == PendingEnd::TestModeFailure && error)
            h->TestModeFailed(*error);
        else
            h->TestModeEnd(hasException ? &exception : nullptr);
    } catch (const EError& e) {
        e.ReportError();
    }
}

void PollReceivedData(TDebugPort& port, TSXComm* comm, const CVOKLinker* linker, const TCommOptions& options)
{
    const std::vector<std::uint8_t> chunk = port.TakeWaitingChunk();
    if (!chunk.empty() || (comm && comm->HasReceivedBytes()))
        HandleReceivedChunk(chunk, comm, linker, options);
}

void HandleReceivedChunk(std::span<const std::uint8_t> chunk, TSXComm* comm, const CVOKLinker* linker,
                         const TCommOptions& options)
{
    try {
        if (options.debugComLevel >= 1)
            DebugMessage("Received data on serial port");
        if (options.debugComLevel >= 2) {
            std::string line;
            char hex[8];
            for (std::uint8_t b : chunk) {
                std::snprintf(hex, sizeof hex, "0x%2.2X ", b);
                line += hex;
                if (line.size() > 100) {
                    DebugMessage("Data on serial port: %s", line.c_str());
                    line.clear();
                }
            }
            DebugMessage("Data on serial port: %s", line.c_str());
        }
        if (comm)
            comm->ProcessReceivedData(chunk, linker);
    } catch (const EError& e) {
        e.ReportError();
    }
}
