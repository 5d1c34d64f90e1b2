// TSXComm: the serial protocol driver of one connection to a module.
//
// Threading: one thread at a time, no locks. Build steps (OpenConnection,
// DownloadVokFile, Reset) may run on the build worker while the IDE's receive poll is
// detached; everything else runs on the UI thread. Every operation blocks its caller
// until done and reports failure only by throwing EError; none runs an event loop.
//
// Time limits (ms), measured on the clock given at construction. Each operation as a
// whole ends within its limit (plus a slice of a wait) whatever the module sends: the
// limits are deadlines (TDeadline.h), looked at before every byte read, not only while
// the line is silent.
//   ReadByte            its caller's limit for the echoes together, then again for the byte
//   WaitAcknowledge     5000 for commands, 2000 per image block, 20000 for step and stop,
//                       each byte read with a 5000 limit of its own
//   ReceivePacket       1000 per byte and 2000 for the answer, packets dropped on the way
//                       included; 5000 and 6000 while running. More than kMaxDiscarded
//                       packets before the answer is IDE-10.
//   Reset               10000 to see the start byte after the DTR pulse, then 10000 for the
//                       rest of the start-up (IDE-43 when bytes came but not those, IDE-22
//                       when none came); before the pulse, a line out of step (a new contact,
//                       a failed operation) is drained until quiet for kQuietMs, at most
//                       kResynchroniseMs (a line without a cable is only drained), so that
//                       bytes of an earlier exchange cannot pass for the start-up's
//   DetectDevice        200 + 200 for the loopback (each longer by the port's
//                       ModemLinesLate), 100 for the echo of the debug request
//   a reset by hand     30000 for the start-up byte (the host asked after 300 silent ms)
//   a write             4000 without progress (the port's)
// Buffers: a packet at most its capacity (IDE-11), a module message kMessageCapacity
// bytes, the port's own buffer its cap (Rfc2217Port.h); nothing received grows without
// bound.
// Echoes: the cable returns every byte written. Where each echo enters the received
// stream, and how it is told from the module's bytes, is EchoFilter's contract: every
// byte read from the port, by an operation or by the receive event, passes through it,
// and only the module's bytes go on to the operations and the message handling.
// Waits sleep on the port between bytes; none spins a processor. While a build worker
// holds the connection every wait asks the host's CheckCancel (IDE-45).
//
// The transport state (echoes still expected, a module message half collected) lives as
// long as the object and survives errors; opening a port starts it afresh, since no
// echo of another line can arrive there.
//
// An uncaught exception (message type 4) ends debugging, also one whose class or place
// cannot be resolved (IDE-42 then): the program is over either way. Ending debugging
// destroys this object. So the message only marks the end: the rest of its chunk is dropped, a
// waiting operation gives up with IDE-28 (reported by its caller instead of by the
// message), and the host's EndDebug runs as the last act of the outermost operation.
// The end of the test mode (type 2, 5 or 4 with testMode set) is handled alike, except
// that a waiting operation simply returns: the program is over and the application
// ends with TestModeEnd.
//
// What to trace, whether echoes are expected and whether this is the test mode the
// connection is told by its owner (TCommOptions), at construction or with SetOptions.
//
// A strict line (the test mode, or strictLine for a debugger driven by a script) must
// never let a wrong answer pass for a right one: bytes no module sends (outside a message,
// a message of no known type or of the wrong length, one that carries nothing, one that
// stalls half-way) end the run or the debugging with IDE-10, and so does, in a debugging,
// any operation that fails. From then on nothing more is sent: the error ends every
// later operation at once.
#pragma once

#include "EchoFilter.h"
#include "ITSXCommHost.h"
#include "TClock.h"
#include "TDeadline.h"
#include "TDebugPort.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CVOKLinker;

// Where to look for the module: the configured port, or (empty) the search of the known
// ports in their order. A copy, so a build on another thread never reads the options.
struct TPortChoice {
    std::string port;
    std::vector<std::string> knownPorts;
};

// How a connection behaves beyond the protocol, by the options' stored names.
struct TCommOptions {
    int debugComLevel = 0;           // serial traces: 1 operations, 2 received bytes, 3 every byte
    bool debugIgnoreEchoes = false;  // the line returns no echoes
    bool testMode = false;           // the program's end ends the application
    bool strictLine = false;         // debugging that a fault of the line ends (see above)
    // Ports whose line has no RTS-DSR loopback and no DTR reset (a pty, an adapter or a
    // remote port without those wires): detection skips the loopback test, and a reset
    // opens the port again and asks for the module's reset button (the simulated module
    // "sim" keeps its own reset).
    std::vector<std::string> noLoopback;
    bool traceSearch = false;        // the port search's steps, whatever the level (Test Connection)
};

// What a reset without DTR asks of the user.
inline constexpr const char* kPressResetText = "Press the module's reset button";

// The stack answer: the stack bytes and the three words, in the order they came.
struct TStackAnswer {
    std::vector<std::uint8_t> bytes;
    std::array<int, 3> words{};
};

class TSXComm {
public:
    // The line's byte values (link bytes, commands, message types) are ModuleProtocol's.
    static constexpr int kMessageCapacity = 3048;
    static constexpr int kTerminalQueueSize = 500;
    static constexpr int kMaxBreakpoints = 126;
    // Packets dropped before an answer ("Discarding packet") before the answer is IDE-10.
    static constexpr int kMaxDiscarded = 16;
    static constexpr std::chrono::milliseconds kQuietMs{50};
    static constexpr std::chrono::milliseconds kResynchroniseMs{500};

    // Uses the port, never owns it; does not open it. host may be null (nobody to tell).
    explicit TSXComm(TDebugPort& port, ITSXCommHost* host = nullptr, TClock& clock = SystemClock(),
                     const TCommOptions& options = {});
    // Closes the port if it is open.
    ~TSXComm();
    TSXComm(const TSXComm&) = delete;
    TSXComm& operator=(const TSXComm&) = delete;

    const TCommOptions& Options() const { return options; }
    void SetOptions(const TCommOptions& value) { options = value; }

    // While one lives, every wait of the connection ends by the deadline, with its error.
    // Nested ones: the earliest holds. The deadline must outlive it.
    class Within {
    public:
        Within(TSXComm& comm, const TDeadline& deadline);
        ~Within();
        Within(const Within&) = delete;
        Within& operator=(const Within&) = delete;

    private:
        TSXComm& comm;
    };

    // Transport
    bool BytesWaiting();
    void SendByte(std::uint8_t byte);
    void TransmitPacket(std::span<const std::uint8_t> data);
    std::uint8_t ReadByte(int limitMs);
    void WaitAcknowledge(std::uint8_t command, int limitMs);
    // Fills buffer (its size is the capacity); returns the received length.
    std::size_t ReceivePacket(std::span<std::uint8_t> buffer);
    static std::uint8_t MakeChecksum(std::span<const std::uint8_t> data);
    static bool VerifyChecksum(std::span<const std::uint8_t> data);
    // A chunk received outside a blocking operation; linker may be null. Module bytes an
    // operation read past its answer (deciding an echo) are handled first.
    void ProcessReceivedData(std::span<const std::uint8_t> chunk, const CVOKLinker* linker);
    // Module bytes read from the port and not yet handled.
    bool HasReceivedBytes() const { return echoes.HasModuleByte(); }
    // For the receive loop of a strict line when nothing arrives: a module sends each
    // message at once, so one begun and silent for seconds lost its closing flag on the
    // line; the run ends with IDE-10 instead of waiting for ever.
    void CheckStalledMessage();
    // The error that marked a strict line as faulty, if any: nothing more is sent.
    const std::optional<EError>& LineFault() const { return lineFault; }
    static constexpr std::chrono::milliseconds kMessageStall{3000};

    // Commands
    void Reset(bool runOnly);
    void SendCommand(std::uint8_t command);
    void SendSimpleCommand(std::uint8_t command);
    void QueryStatus(int& pc, int& activity, int& opcode);
    void QueryConfig(int& a, int& b, int& c);
    void QueryStack(TStackAnswer& stack);
    void QueryHeap(int address, int length, int& heapPointer, std::uint8_t* destination);
    void DownloadBreakpoints(std::span<const std::int32_t> addresses, int extra);
    // Overwrites image[0] (debug or run mark) before sending.
    void DownloadVokFile(std::span<std::uint8_t> image, bool debug);
    void Step();
    void Run();
    void Stop();
    void QueueTerminalChar(char c);
    void SendTerminalChar();
    void HandleMessage(const CVOKLinker* linker);
    void SetRunning(bool value);
    bool IsRunning() const { return running; }

    // Discovery
    void DetectDevice();
    // The selected port has no loopback and no DTR reset (TCommOptions::noLoopback).
    bool ResetsByHand() const;
    static constexpr int kHandResetLimitMs = 30000;
    static constexpr int kHandResetSilentMs = 300;
    bool TestPort(const std::string& portName);
    bool AutoChoosePort(std::span<const std::string> knownPorts);
    void OpenConnection(const TPortChoice& choice);

    // Identification, as the Identify table shows it
    const std::string& PortName() const { return portName; }
    const std::string& DeviceType() const { return deviceType; }
    const std::string& VersionText() const { return versionText; }
    bool LoopbackOk() const { return loopbackOk; }
    bool EchoOk() const { return echoOk; }
    bool GotStatus() const { return gotStatus; }

    // For tests and traces
    int PendingEchoes() const { return static_cast<int>(echoes.PendingEchoes()); }
    int TerminalQueueCount() const { return static_cast<int>(terminalQueue.size()); }
    TDebugPort& Port() { return port; }

private:
    class Operation;
    // Counts itself into a depth while it lives: waitDepth (a wait is running),
    // discoveryDepth (the port search is on: its failures end no debugging).
    class DepthScope;

    // Waits for a received byte: IDE-22 once more than limitMs have passed since start;
    // a deadline's error once it has passed.
    void WaitForByte(TClock::time_point start, int limitMs);
    // One bounded wait on the port within those limits.
    void WaitSlice(TClock::time_point start, int limitMs);
    // Throws the error of the first deadline that has passed.
    void CheckDeadlines() const;
    long long DeadlineLeftMs() const;
    const CVOKLinker* MainLinker() const;
    std::size_t ReceivePacketOnce(std::span<std::uint8_t> buffer, bool& discarded);
    void WriteBytes(std::span<const std::uint8_t> bytes);
    // Takes what the port holds into the echo filter; true when a module byte waits.
    bool DrainPort();
    // Reads the start-up bytes after the DTR pulse (Reset's steps 3 to 5).
    void AwaitStartUp(bool runOnly);
    // Drops what arrives until the line has been quiet for kQuietMs (kResynchroniseMs at
    // most) and starts the transport afresh.
    void Resynchronise();
    std::size_t ParseMessage(std::span<const std::uint8_t> chunk, std::size_t pos, const CVOKLinker* linker);
    void HandleUncaughtException(const CVOKLinker* linker);
    void HandleRefusal(const CVOKLinker* linker);
    void ResetTransport();
    // Detection on the selected port; keepOpen leaves it open on success, for the
    // connection that follows (another open could restart the module).
    void Detect(bool keepOpen);
    bool TryPort(const std::string& name, bool keepOpen);
    bool Search(std::span<const std::string> knownPorts, bool keepOpen);
    // The reset of a line without DTR: open the port again, then wait for the module.
    void ResetByHand();
    // True once DSR reads `on`, within the port's lateness of the modem lines.
    bool AwaitDsr(bool on);
    void ResetIdentification();
    // The outermost operation ended by an error: the line is out of step, and on a strict
    // debugging line the debugging ends.
    void OperationFailed();
    bool Strict() const { return options.testMode || options.strictLine; }
    // Waits for a cable to settle; a line without one (TSerialPort::WithoutCable) does not.
    void Pause(int ms);
    void FinishOuterOperation();

    bool Traces(int level) const { return options.debugComLevel >= level; }
    bool TracesSearch() const { return options.traceSearch || Traces(1); }

    TDebugPort& port;
    ITSXCommHost* host;
    TClock& clock;
    TCommOptions options;

    bool running = false;
    EchoFilter echoes;
    void AnswerLastEcho();   // the last byte's echo is to be read as an answer
    // Reads one byte from the port into the echo filter.
    void ReadPortByte();
    // Drops what the port holds (a fresh connection's leftovers).
    void DrainAndDiscard();
    // Module bytes, echoes already taken out.
    void HandleModuleBytes(std::span<const std::uint8_t> bytes, const CVOKLinker* linker);
    bool inMessage = false;
    TClock::time_point lastModuleByte{};
    bool escapePending = false;
    std::array<std::uint8_t, kMessageCapacity + 1> messageBuffer{};
    int messageLength = 0;

    std::deque<char> terminalQueue;

    std::string portName;
    std::string deviceType;
    std::string versionText;
    bool loopbackOk = false;
    bool echoOk = false;
    bool gotStatus = false;

    // The outermost public operation, the waits in progress, and a debugging end the
    // module asked for (message type 4) that runs when the outermost operation returns.
    enum class PendingEnd { None, EndDebug, TestMode, TestModeFailure };
    int operationDepth = 0;
    int waitDepth = 0;
    int discoveryDepth = 0;
    bool outOfStep = false;
    std::vector<const TDeadline*> deadlines;
    std::optional<EError> lineFault;
    PendingEnd pendingEnd = PendingEnd::None;
    bool pendingHasException = false;
    TUncaughtException pendingException;
    std::optional<EError> pendingError;
    // On a strict line bytes no module sends mean a corrupt line: the run or the debugging
    // ends with IDE-10.
    void LineCorrupt(std::uint8_t byte);
    // Debugging ends when the outermost operation does: by the module's exception
    // (exception given) or by an error, which a wait in progress gives up with.
    void PendEndDebug(const TUncaughtException* exception, std::optional<EError> error);
    void FailTestMode(const EError& error);
    bool MessageHasItsLength() const;
    // A wait in progress gives up with the pending end's error, which its caller reports.
    bool WaitWillThrow() const;
};

// The main window's receive event: traces the chunk at debugComLevel 1 and 2 and hands
// it to the connection (when there is one). Errors are reported, never thrown. The
// connection may be destroyed (EndDebug) before this returns.
void HandleReceivedChunk(std::span<const std::uint8_t> chunk, TSXComm* comm, const CVOKLinker* linker,
                         const TCommOptions& options);
// One receive event: the waiting chunk, when there is one or the connection holds bytes
// it has read already, to HandleReceivedChunk.
void PollReceivedData(TDebugPort& port, TSXComm* comm, const CVOKLinker* linker, const TCommOptions& options);
