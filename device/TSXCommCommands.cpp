// TSXComm, commands: reset, download, breakpoints, run, step, stop, the queries, the
// terminal queue and the module's own messages.
#include "TSXComm.h"
#include "TSXCommOperation.h"

#include "Bytecode.h"
#include "CVOKLinker.h"
#include "EError.h"
#include "FormatText.h"
#include "ModuleProtocol.h"
#include "Status.h"
#include "VokImageFormat.h"

#include <cstring>
#include <vector>

using namespace std::chrono;
using namespace ModuleProtocol;

namespace {

int Le16(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

int Be16(const std::uint8_t* p)
{
    return (p[0] << 8) | p[1];
}

std::string HexByte(int b)
{
    char text[8];
    std::snprintf(text, sizeof text, "$%2.2X", b & 0xFF);
    return text;
}

} // namespace

void TSXComm::SetRunning(bool value)
{
    if (host)
        host->StopJog();
    running = value;
}

void TSXComm::SendCommand(std::uint8_t command)
{
    Operation operation(*this);
    if (Traces(1))
        DebugMessage("TSXComm::SendCommand(%d)", command);
    SendByte(command);
}

void TSXComm::SendSimpleCommand(std::uint8_t command)
{
    Operation operation(*this);
    if (Traces(1))
        DebugMessage("TSXComm::SendSimpleCommand(%d)", command);
    SendByte(command);
    WaitAcknowledge(command, 5000);
}

void TSXComm::Reset(bool runOnly)
{
    Operation operation(*this);
    if (Traces(1))
        DebugMessage("Resetting");
    if (lineFault)
        throw *lineFault;   // a faulty line is sent nothing, not even a reset
    if (ResetsByHand()) {
        ResetByHand();
    } else {
        // What came before the reset is over; left waiting, a late start-up byte of an
        // earlier reset (a remote port lags) would be taken for this one's.
        if (outOfStep)
            Resynchronise();
        else
            DrainAndDiscard();
        port.SetDtr(true);
        Pause(2);
        port.SetDtr(false);
    }
    AwaitStartUp(runOnly);
}

void TSXComm::AwaitStartUp(bool runOnly)
{
    // Each stage has its 10 s however the module fills them: a module that talks without
    // end is cut off as one that is silent, IDE-43 for the one, IDE-22 for the other.
    bool heard = false;
    const auto stage = [&](const auto& done) {
        const TDeadline deadline(clock, milliseconds(10000), EError(IDE, 43));
        const Within within(*this, deadline);
        try {
            for (;;) {
                const std::uint8_t byte = ReadByte(10000);
                heard = true;
                if (done(byte))
                    return;
            }
        } catch (const EError& e) {
            if (!e.Is(IDE, 43))
                throw;
            if (Traces(1))
                DebugMessage("Incorrect response after reset");
            throw heard ? e : EError(IDE, 22);
        }
    };
    stage([](std::uint8_t byte) { return byte == kComStartLoad; });
    if (Traces(3))
        DebugMessage("Got kComStartLoad");

    if (!runOnly) {
        SendByte(kComDebugRequest);
        AnswerLastEcho();
    }
    bool requestBack = false, started = false;
    heard = false;
    stage([&](std::uint8_t byte) {
        // With run only, a debug request that happens to arrive is of no interest.
        if (byte == kComDebugRequest) {
            requestBack = true;
        } else {
            versionText = HexByte(byte);
            if ((byte & kEndLoadMask) != kComEndLoad)
                throw EError(IDE, 52, static_cast<int>(byte));
            started = true;
            if (Traces(3))
                DebugMessage("Got kComEndLoad");
        }
        return started && (runOnly || requestBack);
    });
}

void TSXComm::ResetByHand()
{
    // Opening the port resets a module that resets on open (many USB boards do, and the
    // simulated module on a pty); any other waits for its button, asked for only when
    // nothing has come after a moment.
    port.Close();
    port.Open();
    ResetTransport();
    const TClock::time_point start = clock.Now();
    bool asked = false;
    try {
        while (!BytesWaiting()) {
            if (!asked && duration_cast<milliseconds>(clock.Now() - start).count() >= kHandResetSilentMs) {
                asked = true;
                if (Traces(1))
                    DebugMessage("%s", kPressResetText);
                if (host)
                    host->AskForReset();
            }
            WaitSlice(start, kHandResetLimitMs);
        }
    } catch (const EError& e) {
        if (e.Is(IDE, 22))
            throw EError(IDE, 43);
        throw;
    }
}

void TSXComm::Step()
{
    Operation operation(*this);
    SendSimpleCommand(kComStep);
    WaitAcknowledge(kComStepDone, 20000);
}

void TSXComm::Run()
{
    Operation operation(*this);
    SendSimpleCommand(kComRun);
    SetRunning(true);
}

void TSXComm::Stop()
{
    Operation operation(*this);
    SendCommand(kComStop);
    SetRunning(false);
    WaitAcknowledge(kComStop, 20000);
}

void TSXComm::QueryStatus(int& pc, int& activity, int& opcode)
{
    Operation operation(*this);
    if (Traces(1))
        DebugMessage("TSXComm::QueryStatus");
    SendCommand(kComQueryStatus);
    std::uint8_t answer[100];
    const std::size_t length = ReceivePacket(answer);
    if (length != kStatusAnswerSize)
        throw EError(IDE, 10, static_cast<int>(length));
    if (!VerifyChecksum({answer, kStatusAnswerSize}))
        throw EError(IDE, 9);
    if (answer[0] != Acknowledgement(kComQueryStatus))
        throw EError(IDE, 10, static_cast<int>(answer[0]));
    pc = Le16(answer + 1) - 1;
    activity = answer[3];
    opcode = answer[4];
}

void TSXComm::QueryConfig(int& a, int& b, int& c)
{
    Operation operation(*this);
    if (Traces(1))
        DebugMessage("TSXComm::QueryConfig");
    SendCommand(kComQueryConfig);
    std::uint8_t answer[100];
    const std::size_t length = ReceivePacket(answer);
    if (length != kConfigAnswerSize)
        throw EError(IDE, 10, static_cast<int>(length));
    if (!VerifyChecksum({answer, kConfigAnswerSize}))
        throw EError(IDE, 9);
    if (answer[0] != Acknowledgement(kComQueryConfig))
        throw EError(IDE, 10, static_cast<int>(answer[0]));
    a = Le16(answer + 1);
    b = Le16(answer + 3);
    c = Le16(answer + 5);
}

void TSXComm::QueryStack(TStackAnswer& stack)
{
    Operation operation(*this);
    if (Traces(1))
        DebugMessage("TSXComm::QueryStack");
    SendCommand(kComQueryStack);
    std::vector<std::uint8_t> answer(kStackAnswerMax + 1);
    const std::size_t length = ReceivePacket(answer);
    if (!VerifyChecksum({answer.data(), length}))
        throw EError(IDE, 9);
    if (answer[0] != Acknowledgement(kComQueryStack))
        throw EError(IDE, 10, static_cast<int>(answer[0]));
    // The head is type, three words and the checksum; a shorter answer holds no stack.
    if (length < kStackAnswerHead + 1)
        throw EError(IDE, 10, static_cast<int>(length));
    stack.bytes.assign(answer.begin() + kStackAnswerHead, answer.begin() + static_cast<std::ptrdiff_t>(length - 1));
    stack.words = {Le16(&answer[1]), Le16(&answer[3]), Le16(&answer[5])};
}

void TSXComm::QueryHeap(int address, int length, int& heapPointer, std::uint8_t* destination)
{
    Operation operation(*this);
    if (Traces(1))
        DebugMessage("TSXComm::QueryHeap");
    if (length < 0 || length > 0xFFFF)
        throw EError(IDE, 11);
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(static_cast<std::size_t>(length) + 40);
    } catch (const std::bad_alloc&) {
        throw EError(SYS, 30);
    }
    const std::uint8_t request[kMemoryRequestSize] = {kComQueryHeap, std::uint8_t(address >> 8), std::uint8_t(address),
                                                      std::uint8_t(length >> 8), std::uint8_t(length)};
    TransmitPacket(request);
    const std::size_t received = ReceivePacket(buffer);
    if (received != static_cast<std::size_t>(length) + 4)
        throw EError(IDE, 10, static_cast<int>(received));
    if (buffer[0] != Acknowledgement(kComQueryHeap))
        throw EError(IDE, 10, static_cast<int>(buffer[0]));
    std::memcpy(destination, buffer.data() + 3, static_cast<std::size_t>(length));
    heapPointer = Be16(buffer.data() + 1);
}

void TSXComm::DownloadBreakpoints(std::span<const std::int32_t> addresses, int extra)
{
    Operation operation(*this);
    const int count = static_cast<int>(addresses.size());
    if (Traces(1))
        DebugMessage("TSXComm::DownloadBreakpoints(%d)", count);
    const int n = count + (extra > 0 ? 1 : 0);
    // n travels in one byte and the block must fit the module's 256-byte buffer.
    if (n > kMaxBreakpoints)
        throw EError(IDE, 11);
    SendSimpleCommand(kComEnterLoad);
    std::vector<std::uint8_t> block{kComBreakpoints, static_cast<std::uint8_t>(n)};
    for (std::int32_t a : addresses) {
        block.push_back(static_cast<std::uint8_t>(a));
        block.push_back(static_cast<std::uint8_t>(a >> 8));
    }
    if (extra > 0) {
        block.push_back(static_cast<std::uint8_t>(extra));
        block.push_back(static_cast<std::uint8_t>(extra >> 8));
    }
    block.push_back(MakeChecksum(block));
    TransmitPacket(block);
    WaitAcknowledge(kComBreakpoints, 5000);
}

void TSXComm::DownloadVokFile(std::span<std::uint8_t> image, bool debug)
{
    Operation operation(*this);
    const int size = static_cast<int>(image.size());
    if (Traces(1))
        DebugMessage("TSXComm::DownloadVokFile(%d)", size);
    SendSimpleCommand(kComEnterLoad);
    if (size == 0)
        return;
    image[VokImage::kMarkAt] = debug ? VokImage::kDebugMark : VokImage::kRunMark;
    constexpr int kData = static_cast<int>(kImageBlockData);
    const int blocks = (size + kData - 1) / kData;
    const bool worker = host && host->HasLinkWorker();
    if (worker)
        host->SetProgressMax(blocks);
    const int step = std::max(blocks / 20, 1);
    for (int i = 0; i < blocks; ++i) {
        if (worker) {
            host->CheckCancel();
            if (i % step == 0)
                host->SetProgressPosition(i);
        }
        // The last block is padded with zeros beyond the image's end.
        std::uint8_t block[kImageBlockSize] = {kComDownloadBlock, static_cast<std::uint8_t>(i == 0 ? 1 : 0)};
        const int from = kData * i;
        std::memcpy(block + 2, image.data() + from, static_cast<std::size_t>(std::min(kData, size - from)));
        block[kImageBlockSize - 1] = MakeChecksum({block, kImageBlockSize - 1});
        TransmitPacket(block);
        WaitAcknowledge(kComDownloadBlock, 2000);
    }
}

void TSXComm::QueueTerminalChar(char c)
{
    if (static_cast<int>(terminalQueue.size()) >= kTerminalQueueSize)
        throw EError(IDE, 53);
    terminalQueue.push_back(c);
}

void TSXComm::SendTerminalChar()
{
    Operation operation(*this);
    if (terminalQueue.empty()) {
        SendByte(kComTerminalEmpty);
        return;
    }
    SendByte(kComTerminalChar);
    SendByte(static_cast<std::uint8_t>(terminalQueue.front()));
    terminalQueue.pop_front();
}

void TSXComm::HandleMessage(const CVOKLinker* linker)
{
    // A bare flag carries no type: nothing to do (no module sends one: on a strict line the
    // line is corrupt).
    if (messageLength == 0) {
        if (Strict())
            LineCorrupt(kFlag);
        return;
    }
    if (Strict() && !MessageHasItsLength())
        LineCorrupt(messageBuffer[0]);
    switch (messageBuffer[0]) {
    case kMessageNone:
        break;
    case kMessageOpcode: {
        SetRunning(false);
        try {
            if (host)
                host->UpdateDebug();
        } catch (const EError&) {
        }
        const int vok = messageLength > 1 ? messageBuffer[1] : 0;
        const std::string mnemonic = Mnemonic(JvmOpcode(vok));
        const EError error(IDE, 24, mnemonic.empty() ? HexByte(vok) : mnemonic);
        if (options.testMode)
            FailTestMode(error);   // the program is over on the module
        throw error;
    }
    case kMessageStopped:
    case kMessageStoppedToo:
        if (options.testMode) {
            pendingEnd = PendingEnd::TestMode;
            pendingHasException = false;
        } else if (running) {
            SetRunning(false);
            if (host)
                host->UpdateDebug();
        }
        break;
    case kMessageText: {
        // All of it, character 0 included: a window that shows C strings cuts it there itself.
        const char* text = reinterpret_cast<const char*>(messageBuffer.data() + 1);
        if (host)
            host->AppendText(std::string(text, static_cast<std::size_t>(messageLength - 1)));
        break;
    }
    case kMessageRefused:
        HandleRefusal(linker);
        break;
    case kMessageUncaught:
        HandleUncaughtException(linker);
        break;
    default:
        DebugMessage("Unknown message from Corvane");
        break;
    }
}

void TSXComm::HandleUncaughtException(const CVOKLinker* linker)
{
    const std::uint8_t* m = messageBuffer.data();
    const int classOffset = messageLength >= 3 ? Be16(m + 1) : 0;
    TUncaughtException exception;
    bool resolved = false;
    try {
        if (linker && messageLength >= 5) {
            const int pc = Be16(m + 3) - 1;
            exception.className = linker->ClassAtOffset(classOffset).DottedName();
            int methodPc = 0;
            exception.sourceFile = linker->TranslatePc(pc, exception.line, methodPc);
            resolved = true;
        }
    } catch (const EError&) {
    }
    if (options.testMode) {
        // The program is over either way: the application ends, with what is known.
        pendingEnd = PendingEnd::TestMode;
        pendingHasException = true;
        pendingException = exception;
        if (!resolved)
            throw EError(IDE, 42, classOffset);
        return;
    }
    if (!resolved) {
        // Over as well: debugging ends, with what is known of the exception, and the error
        // is told once (by the waiting operation's caller inside a wait).
        const EError error(IDE, 42, classOffset);
        PendEndDebug(&exception, error);
        throw error;
    }
    // Inside a wait the waiting operation gives up with this error, and its caller
    // reports it; reported here too it would show twice.
    if (waitDepth == 0)
        ReportCatalogueError(IDE, 28, exception.className);
    StatusMessageWithInfo(TLineInfo::WholeLine(exception.sourceFile, exception.line),
                          "Exception thrown in file '%s' at line %d", exception.sourceFile.c_str(), exception.line);
    PendEndDebug(&exception, std::nullopt);
}

// The module ended the program because it cannot do what the program asked: IDE-59 with
// the reason and the program's line.
void TSXComm::HandleRefusal(const CVOKLinker* linker)
{
    // The program is over: nothing to show of where it stopped but the line below.
    SetRunning(false);
    const std::uint8_t* m = messageBuffer.data();
    std::string why;
    for (int i = 3; i < messageLength; ++i)
        why.push_back(m[i] >= 32 && m[i] < 127 ? static_cast<char>(m[i]) : '?');
    EError error(IDE, 59, why);
    try {
        if (linker && messageLength >= 3) {
            int line = 0, methodPc = 0;
            const std::string file = linker->TranslatePc(Be16(m + 1) - 1, line, methodPc);
            error.WithDetail(FormatText("Stopped in file '%s' at line %d", file.c_str(), line)).PointingAt(file, line);
        }
    } catch (const EError&) {
    }
    if (options.testMode) {
        FailTestMode(error);
        throw error;
    }
    // As an uncaught exception: debugging ends, and the error is told once (inside a wait
    // the waiting operation gives up with it, and its caller reports it).
    if (waitDepth == 0)
        error.ReportError();
    PendEndDebug(nullptr, error);
}

bool TSXComm::MessageHasItsLength() const
{
    switch (messageBuffer[0]) {
    // A message that carries nothing is what a stop hit by the line looks like (02 turned
    // 00 or 03): no module sends one, and taking it for nothing would wait for ever.
    case kMessageNone: return false;
    case kMessageStopped:
    case kMessageStoppedToo: return messageLength == 1;
    case kMessageOpcode: return messageLength == 2;
    case kMessageText: return messageLength > 1;
    case kMessageUncaught: return messageLength == 5;
    case kMessageRefused: return messageLength >= 3;
    default: return false;   // no module sends another type
    }
}

void TSXComm::PendEndDebug(const TUncaughtException* exception, std::optional<EError> error)
{
    pendingEnd = PendingEnd::EndDebug;
    pendingHasException = exception != nullptr;
    if (exception)
        pendingException = *exception;
    pendingError = std::move(error);
}

void TSXComm::FailTestMode(const EError& error)
{
    pendingEnd = PendingEnd::TestModeFailure;
    pendingError = error;
}

void TSXComm::LineCorrupt(std::uint8_t byte)
{
    const EError error(IDE, 10, static_cast<int>(byte));
    lineFault = error;
    if (options.testMode)
        FailTestMode(error);
    else
        PendEndDebug(nullptr, error);
    throw error;
}
