// TSXComm: the serial protocol driver of one connection to a module.
//
// Threading: one thread at a time, no locks. Build steps (OpenConnection,
// DownloadVokFile, Reset) may run on the build worker while the IDE's receive poll is
// detached; everything else runs on the UI thread. Every operation blocks its caller
// until done and reports failure only by throwing EError; none runs an event loop.
//
// Time limits (ms), measured on the clock given at construction:
//   ReadByte            its caller's limit for the echoes together, then again for the byte
//   WaitAcknowledge     5000 for commands, 2000 per image block, 20000 for step and stop,
//                       each byte read with a 5000 limit of its own
//   ReceivePacket       1000 per byte and 2000 per packet; 5000 and 6000 while running
//   Reset               10000 per byte, 10000 to see the start byte after the DTR pulse
//   DetectDevice        200 + 200 for the loopback, 100 for the echo of the debug request
//   a write             4000 without progress (the port's)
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
// An uncaught exception (message type 4) ends debugging, and ending debugging destroys
// this object. So the message only marks the end: the rest of its chunk is dropped, a
// waiting operation gives up with IDE-28 (reported by its caller instead of by the
// message), and the host's EndDebug runs as the last act of the outermost operation.
// The end of the test mode (type 2, 5 or 4 with testMode set) is handled alike, except
// that a waiting operation simply returns: the program is over and the application
// ends with TestModeEnd.
//
// What to trace, whether echoes are expected and whether this is the test mode the
// connection is told by its owner (TCommOptions), at construction or with SetOptions.
#pragma once

#include "EchoFilter.h"
#include "ITSXCommHost.h"
#include "TClock.h"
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
    bool traceSearch = false;        // the port search's steps, whatever the level (Test Connection)
};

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

    // Uses the port, never owns it; does not open it. host may be null (nobody to tell).
    explicit TSXComm(TDebugPort& port, ITSXCommHost* host = nullptr, TClock& clock = SystemClock(),
                     const TCommOptions& options = {});
    // Closes the port if it is open.
    ~TSXComm();
    TSXComm(const TSXComm&) = delete;
    TSXComm& operator=(const TSXComm&) = delete;

    const TCommOptions& Options() const { return options; }
    void SetOptions(const TCommOptions& value) { options = value; }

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
    // For the receive loop of the test mode when nothing arrives: a module sends each
    // message at once, so one begun and silent for seconds lost its closing flag on the
    // line; the run ends with IDE-10 instead of waiting for ever.
    void CheckStalledMessage();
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
    class WaitScope;

    // Waits for a received byte: IDE-22 once more than limitMs have passed since start
    // (or more than outerLimitMs since outerStart, when that is not negative).
    void WaitForByte(TClock::time_point start, int limitMs, TClock::time_point outerStart = {},
                     int outerLimitMs = -1);
    // One bounded wait on the port within those limits (IDE-22 when they have passed).
    void WaitSlice(TClock::time_point start, int limitMs, TClock::time_point outerStart, int outerLimitMs);
    std::uint8_t ReadByteWithin(int limitMs, TClock::time_point outerStart, int outerLimitMs);
    const CVOKLinker* MainLinker() const;
    std::size_t ReceivePacketOnce(std::span<std::uint8_t> buffer, bool& discarded);
    void WriteBytes(std::span<const std::uint8_t> bytes);
    // Takes what the port holds into the echo filter; true when a module byte waits.
    bool DrainPort();
    std::size_t ParseMessage(std::span<const std::uint8_t> chunk, std::size_t pos, const CVOKLinker* linker);
    void HandleUncaughtException(const CVOKLinker* linker);
    void HandleRefusal(const CVOKLinker* linker);
    void ResetTransport();
    void ResetIdentification();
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
    PendingEnd pendingEnd = PendingEnd::None;
    bool pendingHasException = false;
    TUncaughtException pendingException;
    std::optional<EError> pendingError;
    // In the test mode bytes no module sends mean a corrupt line: the run ends with IDE-10.
    void LineCorrupt(std::uint8_t byte);
    void FailTestMode(const EError& error);
    bool MessageHasItsLength() const;
};

// The main window's receive event: traces the chunk at debugComLevel 1 and 2 and hands
// it to the connection (when there is one). Errors are reported, never thrown. The
// connection may be destroyed (EndDebug) before this returns.
void HandleReceivedChunk(std::span<const std::uint8_t> chunk, TSXComm* comm, const CVOKLinker* linker,
                         const TCommOptions& options);
// One receive event: the waiting chunk, when there is one or the connection holds bytes
// it has read already, to HandleReceivedChunk.
void PollReceivedData(TDebugPort& port, TSXComm* comm, const CVOKLinker* linker, const TCommOptions& options);
