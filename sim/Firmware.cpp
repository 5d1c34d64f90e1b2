// Firmware: start-up, the command parser, the packets and messages of the module.
#include "Firmware.h"

#include "EError.h"
#include "ModuleProtocol.h"
#include "VokImageFormat.h"
#include "Words.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Clock = IModuleSide::Clock;
using namespace ModuleProtocol;

constexpr std::uint64_t kSlice = 20000;
constexpr auto kPollWait = std::chrono::milliseconds(250);
constexpr auto kPollBackoff = std::chrono::milliseconds(5);
constexpr auto kBlockGiveUp = std::chrono::seconds(1);
constexpr std::size_t kRefusalTextMax = 200;
// The stack bytes that fit the longest stack answer the PC reads, after the head and
// before the checksum.
constexpr int kStackBytesMax = static_cast<int>(kStackAnswerMax - kStackAnswerHead - 1);

void PutLe16(std::vector<std::uint8_t>& out, int v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

class SteadyClock final : public IWallClock {
public:
    Clock::time_point Now() override { return Clock::now(); }
    void WaitUntil(IModuleSide& line, Clock::time_point until) override { line.WaitAttention(until); }
};

} // namespace

std::shared_ptr<IWallClock> SteadyWallClock()
{
    return std::make_shared<SteadyClock>();
}

Firmware::Firmware(IModuleSide& line_, FirmwareOptions options_)
    : line(line_), options(std::move(options_)),
      view(options.view ? options.view : std::make_shared<BoardView>()),
      wallClock(options.wallClock ? options.wallClock : SteadyWallClock()), machine(board, *this)
{
    LoadEepromFile();
    resetsSeen = line.Resets();
}

Firmware::~Firmware()
{
    board.AttachTrace(nullptr);
    trace.reset();
    SaveEeprom();
}

void Firmware::LoadEepromFile()
{
    if (options.eepromFile.empty()) return;
    std::ifstream in(options.eepromFile, std::ios::binary);
    if (!in) return;   // a new file: the EEPROM starts erased
    in.read(reinterpret_cast<char*>(board.eeprom.data()), board.eeprom.size());
}

void Firmware::SaveEeprom()
{
    if (options.eepromFile.empty() || !eepromDirty) return;
    // Written beside and renamed, so a crash never leaves half an EEPROM.
    const std::string temporary = options.eepromFile + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(board.eeprom.data()), board.eeprom.size());
        if (!out) return;
    }
    std::error_code ignored;
    std::filesystem::rename(temporary, options.eepromFile, ignored);
    if (!ignored) eepromDirty = false;
}

void Firmware::Main()
{
    while (!line.ShuttingDown()) {
        if (view->TakeChanges() && view->TraceFile() != tracePath)
            StartTrace();
        view->ApplyInputs(board, false);
        view->Publish(board, mode != Mode::Running);
        if (line.Resets() != resetsSeen) {
            resetsSeen = line.Resets();
            StartUp();
            continue;
        }
        if (line.HeldInReset()) {
            mode = Mode::Stopped;
            line.WaitAttention(Clock::now() + std::chrono::milliseconds(100));
            continue;
        }
        if (mode == Mode::Running) {
            RunSlice();
            continue;
        }
        const int b = line.Receive(Clock::now() + std::chrono::milliseconds(100));
        if (b >= 0) HandleByte(static_cast<std::uint8_t>(b));
        else ExpireBlock();
    }
}

void Firmware::StartUp()
{
    SaveEeprom();
    mode = Mode::Stopped;
    parse = Parse::Command;
    pollOutstanding = false;
    lastPollEmpty = false;
    lateCharacter = -1;
    downloadAddress = -1;
    line.DropInput();
    board.SetSetup(view->Setup());
    board.Reset();
    view->ApplyInputs(board, true);
    StartTrace();
    SendByte(kComStartLoad);
    bool debug = false;
    const auto deadline = Clock::now() + kDebugRequestWindow;
    for (;;) {
        const int b = line.ReceiveUnlessPcWaits(deadline);
        if (b == IModuleSide::kInterrupted) return;   // reset again, or shutting down
        if (b == IModuleSide::kTimeout) break;
        if (b == kComDebugRequest) {
            debug = true;
            break;
        }
    }
    SendByte(static_cast<std::uint8_t>(kComEndLoad | kRevision));
    // The stored image runs from RAM; it reaches up to its stack base.
    const int stackBase = LoadWord(&board.eeprom[VokImage::kStackBaseAt]);
    const std::size_t length =
        std::clamp<std::size_t>(static_cast<std::size_t>(stackBase), VokImage::kHeaderSize, board.eeprom.size());
    machine.SetCounting(view->Counting());
    Load({board.eeprom.data(), length});
    PublishCounts(true);
    machine.SetBreakpoints({});
    if (debug || board.eeprom[VokImage::kMarkAt] != VokImage::kRunMark ||
        machine.CurrentState() == VokMachine::State::NoProgram)
        return;
    if (machine.CurrentState() == VokMachine::State::Faulted) {
        Report(VokMachine::Halt::BadOpcode);
        return;
    }
    mode = Mode::Running;
    StartPace();
}

void Firmware::Load(std::span<const std::uint8_t> image)
{
    machine.Load(image);
    endReported = false;
}

void Firmware::RunSlice()
{
    while (line.Attention() && mode == Mode::Running) {
        const int b = line.Receive(Clock::now());
        if (b < 0) break;
        HandleByte(static_cast<std::uint8_t>(b));
    }
    if (line.Resets() != resetsSeen || line.HeldInReset()) return;
    if (mode != Mode::Running) return;
    ExpireBlock();
    if (WaitForWallClock()) return;
    pauseRequested = false;
    inMachine = true;
    const std::uint64_t sliceStart = board.Now();
    const VokMachine::Halt halt = machine.Run(kSlice);
    inMachine = false;
    // Instructions run at full speed even in real time: a slice that neither waited nor
    // read the clock is not paced.
    if (halt == VokMachine::Halt::Budget) paceVirtual += board.Now() - sliceStart;
    PublishCounts(false);
    if (discardProgram) {
        discardProgram = false;
        Load({});
        return;
    }
    if (halt == VokMachine::Halt::Budget || halt == VokMachine::Halt::Pause) return;
    mode = Mode::Stopped;
    Report(halt);
}

void Firmware::StartPace()
{
    pacing = view->RealTime();
    paceWall = wallClock->Now();
    paceVirtual = board.Now();
}

bool Firmware::WaitForWallClock()
{
    const bool realTime = view->RealTime();
    if (realTime && !pacing) StartPace();   // switched on while running: from now on
    pacing = realTime;
    if (!realTime) return false;
    // Virtual time ahead of the wall clock: the program waits for it, awake to the line
    // (a command is answered at once, and the wait goes on after it).
    const auto until = paceWall + std::chrono::microseconds(board.Now() - paceVirtual);
    if (until <= wallClock->Now()) return false;
    view->Publish(board, true);
    wallClock->WaitUntil(line, until);
    return true;
}

void Firmware::PublishCounts(bool force)
{
    const VokMachine::ExecutionCounts* counts = machine.Counts();
    if (!counts) return;
    const auto now = Clock::now();
    if (!force && now - countsPublished < BoardView::kCountsEvery) return;
    countsPublished = now;
    view->PublishCounts(*counts);
}

// Starts the trace the view asks for, afresh: it holds the program's run from now on.
void Firmware::StartTrace()
{
    board.AttachTrace(nullptr);
    trace.reset();
    tracePath = view->TraceFile();
    if (tracePath.empty())
        return;
    try {
        trace = std::make_unique<VcdTrace>(tracePath);
        board.AttachTrace(trace.get());
        view->SetTraceProblem("");
    } catch (const EError& e) {
        view->SetTraceProblem(e.Message());
    }
}

void Firmware::Report(VokMachine::Halt halt)
{
    using Halt = VokMachine::Halt;
    if (halt == Halt::Ended || halt == Halt::Uncaught || halt == Halt::BadOpcode || halt == Halt::Refused)
        endReported = true;
    // Whoever waits for the program's end may read the trace and the counts then.
    PublishCounts(true);
    if (trace) {
        trace->Flush(board.ProgramTime());
        if (!trace->Problem().empty())
            view->SetTraceProblem(trace->Problem());
    }
    switch (halt) {
    case Halt::Breakpoint:
    case Halt::Ended:
        SendMessage(kMessageStopped, {});
        break;
    case Halt::Uncaught: {
        const int pc = machine.FaultPc() + 1;
        const std::uint8_t contents[4] = {static_cast<std::uint8_t>(machine.UncaughtClass() >> 8),
                                          static_cast<std::uint8_t>(machine.UncaughtClass()),
                                          static_cast<std::uint8_t>(pc >> 8), static_cast<std::uint8_t>(pc)};
        SendMessage(kMessageUncaught, contents);
        break;
    }
    case Halt::BadOpcode: {
        const std::uint8_t opcode = static_cast<std::uint8_t>(machine.FaultOpcode());
        SendMessage(kMessageOpcode, {&opcode, 1});
        break;
    }
    case Halt::Refused: {
        const int pc = machine.FaultPc() + 1;
        std::vector<std::uint8_t> contents{static_cast<std::uint8_t>(pc >> 8), static_cast<std::uint8_t>(pc)};
        const std::string& why = machine.RefusalText();
        contents.insert(contents.end(), why.begin(), why.begin() + std::min<std::size_t>(why.size(), kRefusalTextMax));
        SendMessage(kMessageRefused, contents);
        // A PC that does not know the message still learns that the program ended.
        SendMessage(kMessageStopped, {});
        break;
    }
    case Halt::Budget:
    case Halt::Pause:
        break;
    }
}

// ---- Bytes from the PC ----

void Firmware::ExpireBlock()
{
    if (parse != Parse::Command && Clock::now() - blockStarted > kBlockGiveUp) parse = Parse::Command;
}

void Firmware::HandleByte(std::uint8_t byte)
{
    switch (parse) {
    case Parse::TerminalChar:
        parse = Parse::Command;
        if (pollOutstanding) {
            pollAnswered = true;
            pollAnswer = byte;
        } else {
            lateCharacter = byte;
        }
        return;
    case Parse::Block:
        if (byte == kFlag) {   // never inside a block the PC sends: line noise
            parse = Parse::Command;
            return;
        }
        if (byte == kEscape) {
            blockEscape = true;
            return;
        }
        if (blockEscape) byte ^= kEscapeMask;
        blockEscape = false;
        block.push_back(byte);
        if (block.size() == 2 && block[0] == kComBreakpoints) blockLength = 2 + 2 * std::size_t(block[1]) + 1;
        if (block.size() == blockLength) {
            parse = Parse::Command;
            HandleBlock();
        }
        return;
    case Parse::Command:
        HandleCommand(byte);
        return;
    }
}

void Firmware::HandleCommand(std::uint8_t command)
{
    auto startBlock = [&](std::size_t length) {
        parse = Parse::Block;
        block.assign(1, command);
        blockLength = length;
        blockEscape = false;
        blockStarted = Clock::now();
    };
    switch (command) {
    case kComQueryStatus: SendStatus(); break;
    case kComQueryConfig: SendConfiguration(); break;
    case kComQueryStack: SendStack(); break;
    case kComQueryHeap: startBlock(kMemoryRequestSize); break;
    case kComBreakpoints: startBlock(3); break;   // the count byte gives the real length
    case kComDownloadBlock: startBlock(kImageBlockSize); break;
    case kComEnterLoad: SendByte(Acknowledgement(kComEnterLoad)); break;
    case kComStep: Step(); break;
    case kComRun:
        SendByte(Acknowledgement(kComRun));
        if (mode == Mode::Running) break;
        if (machine.CurrentState() == VokMachine::State::Ready) {
            mode = Mode::Running;
            StartPace();
        } else if (!endReported) {
            // Nothing to run and the PC was never told: say so once, or it would wait
            // for a stop forever. An end already reported is not reported again.
            SendMessage(kMessageStopped, {});
            endReported = true;
        }
        break;
    case kComStop:
        if (mode == Mode::Running) pauseRequested = true;
        mode = Mode::Stopped;
        SendByte(Acknowledgement(kComStop));
        break;
    case kComTerminalChar: parse = Parse::TerminalChar; break;
    case kComTerminalEmpty:
        if (pollOutstanding) {
            pollAnswered = true;
            pollAnswer = -1;
        }
        break;
    default:
        break;   // the debug request outside start-up, noise: nothing to do
    }
}

void Firmware::Step()
{
    SendByte(Acknowledgement(kComStep));
    // Only a stopped program steps; a step asked for while a native waits inside the
    // machine (a terminal poll) is acknowledged without one.
    if (mode == Mode::Stopped && !inMachine && machine.CurrentState() == VokMachine::State::Ready) {
        pauseRequested = false;   // a Stop before this step must not cut its terminal poll short
        inMachine = true;
        const VokMachine::Halt halt = machine.Run(1);
        inMachine = false;
        if (halt != VokMachine::Halt::Budget && halt != VokMachine::Halt::Pause) Report(halt);
    }
    SendByte(Acknowledgement(kComStepDone));
}

void Firmware::HandleBlock()
{
    switch (block[0]) {
    case kComQueryHeap:
        SendMemory(block[1] << 8 | block[2], block[3] << 8 | block[4]);
        return;
    case kComBreakpoints: {
        if (Checksum(block) != 0) return;
        std::vector<int> addresses;
        for (std::size_t i = 0; i < block[1]; ++i) addresses.push_back(block[2 + 2 * i] | block[3 + 2 * i] << 8);
        machine.SetBreakpoints(addresses);
        SendByte(Acknowledgement(kComBreakpoints));
        return;
    }
    case kComDownloadBlock: {
        if (Checksum(block) != 0) return;
        if (block[1] == 1) {
            downloadAddress = 0;
            // The image is being replaced: what is in RAM no longer runs.
            if (mode == Mode::Running) pauseRequested = true;
            mode = Mode::Stopped;
            if (inMachine) discardProgram = true;
            else Load({});
        }
        constexpr int kData = static_cast<int>(kImageBlockData);
        if (downloadAddress < 0 || downloadAddress + kData > VirtualBoard::kEepromSize) return;
        std::copy(block.begin() + 2, block.begin() + 2 + kData, board.eeprom.begin() + downloadAddress);
        downloadAddress += kData;
        eepromDirty = true;
        SendByte(Acknowledgement(kComDownloadBlock));
        return;
    }
    default:
        return;
    }
}

// ---- Bytes to the PC ----

void Firmware::SendByte(std::uint8_t byte)
{
    line.Send({&byte, 1});
}

void Firmware::SendPacket(std::vector<std::uint8_t> payload)
{
    payload.push_back(Checksum(payload));
    std::vector<std::uint8_t> wire;
    wire.reserve(payload.size() + 8);
    wire.push_back(kFlag);
    for (std::uint8_t b : payload) AppendEscaped(wire, b);
    wire.push_back(kFlag);
    line.Send(wire);
}

void Firmware::SendMessage(std::uint8_t type, std::span<const std::uint8_t> contents)
{
    std::vector<std::uint8_t> wire;
    wire.reserve(contents.size() + 8);
    wire.push_back(kComMessage);
    AppendEscaped(wire, type);
    for (std::uint8_t b : contents) AppendEscaped(wire, b);
    wire.push_back(kFlag);
    line.Send(wire);
}

int Firmware::Activity() const
{
    if (mode == Mode::Running) return 1;
    switch (machine.CurrentState()) {
    case VokMachine::State::Ready: return 0;
    case VokMachine::State::NoProgram: return 3;
    default: return 2;
    }
}

void Firmware::SendStatus()
{
    std::vector<std::uint8_t> p{Acknowledgement(kComQueryStatus)};
    PutLe16(p, machine.Pc() + 1);
    p.push_back(static_cast<std::uint8_t>(Activity()));
    p.push_back(machine.Byte(machine.Pc()));
    SendPacket(std::move(p));
}

void Firmware::SendConfiguration()
{
    std::vector<std::uint8_t> p{Acknowledgement(kComQueryConfig)};
    PutLe16(p, VokMachine::kMemorySize);
    PutLe16(p, machine.StackBase());
    PutLe16(p, machine.HeapPointer());
    SendPacket(std::move(p));
}

void Firmware::SendStack()
{
    std::vector<std::uint8_t> p{Acknowledgement(kComQueryStack)};
    PutLe16(p, machine.Sp());
    PutLe16(p, machine.Fp());
    PutLe16(p, machine.Method());
    // The newest bytes: the current frame and its nearest callers are what a debugger
    // shows first; a deeper stack loses its oldest part. The first word (sp) tells the
    // PC where the bytes end.
    const int end = machine.Sp();
    const int from = std::max(machine.StackBase(), end - kStackBytesMax);
    for (int a = from; a < end; ++a) p.push_back(machine.Byte(a));
    SendPacket(std::move(p));
}

void Firmware::SendMemory(int address, int length)
{
    std::vector<std::uint8_t> p{Acknowledgement(kComQueryHeap)};
    p.push_back(static_cast<std::uint8_t>(machine.HeapPointer() >> 8));
    p.push_back(static_cast<std::uint8_t>(machine.HeapPointer()));
    for (int i = 0; i < length; ++i) p.push_back(machine.Byte(address + i));
    SendPacket(std::move(p));
}

// ---- The machine's world ----

void Firmware::TerminalText(std::span<const std::uint8_t> text)
{
    SendMessage(kMessageText, text);
}

int Firmware::TerminalPoll()
{
    if (lastPollEmpty && lateCharacter < 0) {
        // A program waiting for input polls without end: after an empty answer the next
        // poll waits a little, or until the PC sends something, instead of spinning.
        line.WaitAttention(Clock::now() + kPollBackoff);
        while (line.Attention() && !pauseRequested) {
            const int b = line.Receive(Clock::now());
            if (b < 0) break;
            HandleByte(static_cast<std::uint8_t>(b));
        }
        if (ShouldPause()) return -1;
    }
    if (lateCharacter >= 0) {
        const int c = lateCharacter;
        lateCharacter = -1;
        lastPollEmpty = false;
        return c;
    }
    SendByte(kComTerminalPoll);
    pollOutstanding = true;
    pollAnswered = false;
    const auto deadline = Clock::now() + kPollWait;
    // Commands that come meanwhile are answered; one that stops the program ends the wait.
    while (!pollAnswered && !pauseRequested) {
        const int b = line.Receive(deadline);
        if (b < 0) break;
        HandleByte(static_cast<std::uint8_t>(b));
    }
    pollOutstanding = false;
    lastPollEmpty = pollAnswered && pollAnswer < 0;
    return pollAnswered ? pollAnswer : -1;
}

bool Firmware::ShouldPause()
{
    // A byte from the PC waits: the command is answered now, not after the slice.
    return pauseRequested || line.Attention() || line.Resets() != resetsSeen || line.HeldInReset() ||
           line.ShuttingDown();
}
