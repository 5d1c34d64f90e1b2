// Firmware: the module's side of the serial protocol, and the owner of its machine.
//
// After a reset it sends kComStartLoad, listens briefly for the debug request, sends
// kComEndLoad with its revision, then runs the stored program (run mark in the image
// and no debug request) or waits for the debugger. It answers every command of the PC:
// status, configuration, stack and memory packets (flag, escaped payload with its
// checksum, flag), the acknowledgements, image and breakpoint blocks
// (escaped, checked by their checksum; a bad block is not acknowledged, so the PC's time
// limit reports it), run, stop and step; and it sends its own messages (kComMessage,
// type, escaped contents, flag): stopped, terminal text, uncaught exception, unknown
// opcode. Bytes it does not understand are ignored; a block that stops half-way is
// dropped after a second. The end of a program is reported once: a Run after it is only
// acknowledged (a Run with nothing to run whose end was never reported gets a stop).
// After the PC answered a terminal poll with "nothing typed", the next poll waits 5 ms
// or until the PC sends a byte, so a program waiting for input does not spin.
//
// Status activity byte: 0 stopped (waiting for commands), 1 running, 2 ended (main
// returned, an exception went uncaught, or the machine faulted), 3 no program.
// Configuration words: A total memory (32768), B stack base, C heap pointer.
//
// With each start it takes up the view's board setup (wires and the world's schedule) and
// whether to count instructions, and starts the view's pin trace afresh; a trace asked
// for while it runs starts at once. The counts go to the view now and then while the
// program runs, and before every stop is reported. A
// program the module refuses to go on with (Halt::Refused) is reported with the module's
// own message kMessageRefused, then kMessageStopped. The stack answer holds the newest
// stack bytes (a deeper stack loses its oldest part); its first word is sp.
//
// Runs on the module's thread only (Main); everything else it reaches through the line
// and the board view (published at most every 10 ms, and whenever the module waits).
#pragma once

#include "BoardView.h"
#include "ModuleIo.h"
#include "VcdTrace.h"
#include "ModuleSide.h"
#include "VirtualBoard.h"
#include "VokMachine.h"
#include "WallClock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FirmwareOptions {
    std::string eepromFile;          // kept there as well as in memory
    // Where the board is published and the pins are driven from outside, and whether
    // virtual time follows the wall clock; null: a view of the firmware's own.
    std::shared_ptr<BoardView> view;
    // The wall clock real time follows; null: the steady clock.
    std::shared_ptr<IWallClock> wallClock;
};

class Firmware : public IModuleIo {
public:
    static constexpr std::uint8_t kRevision = 1;
    // How long after kComStartLoad the debug request is waited for.
    static constexpr std::chrono::milliseconds kDebugRequestWindow{150};

    Firmware(IModuleSide& line, FirmwareOptions options);
    ~Firmware() override;

    // The module's life: returns when the line shuts down.
    void Main();

    // IModuleIo
    void TerminalText(std::span<const std::uint8_t> text) override;
    int TerminalPoll() override;
    bool ShouldPause() override;
    bool KeepsRealTime() override { return view->RealTime(); }

private:
    enum class Mode : std::uint8_t { Stopped, Running };
    enum class Parse : std::uint8_t { Command, TerminalChar, Block };

    void StartUp();
    void StartTrace();
    // Hands the counts to the view (at most every kCountsEvery unless forced).
    void PublishCounts(bool force);
    void Load(std::span<const std::uint8_t> image);
    void RunSlice();
    void StartPace();
    bool WaitForWallClock();   // true when the program had to wait for it
    void Report(VokMachine::Halt halt);
    void HandleByte(std::uint8_t byte);
    void HandleCommand(std::uint8_t command);
    void HandleBlock();
    void Step();
    void ExpireBlock();

    void SendByte(std::uint8_t byte);
    void SendPacket(std::vector<std::uint8_t> payload);   // adds the checksum and framing
    void SendMessage(std::uint8_t type, std::span<const std::uint8_t> contents);
    void SendStatus();
    void SendConfiguration();
    void SendStack();
    void SendMemory(int address, int length);
    void SaveEeprom();
    void LoadEepromFile();
    int Activity() const;

    IModuleSide& line;
    FirmwareOptions options;
    std::shared_ptr<BoardView> view;
    std::shared_ptr<IWallClock> wallClock;
    VirtualBoard board;
    VokMachine machine;
    std::unique_ptr<VcdTrace> trace;   // destroyed before the board it watches
    std::string tracePath;

    Mode mode = Mode::Stopped;
    std::uint64_t resetsSeen = 0;
    bool inMachine = false;          // a native is waiting inside machine.Run
    bool pauseRequested = false;
    bool discardProgram = false;     // a download began while a native waited
    bool endReported = false;        // the PC was told that the loaded program ended
    bool eepromDirty = false;
    int downloadAddress = -1;        // where the next image block goes; -1 before a first block

    Parse parse = Parse::Command;
    std::vector<std::uint8_t> block;
    std::size_t blockLength = 0;
    bool blockEscape = false;
    IModuleSide::Clock::time_point blockStarted;

    bool pollOutstanding = false;
    bool pollAnswered = false;
    int pollAnswer = -1;
    int lateCharacter = -1;          // an answer that came after its poll gave up
    bool lastPollEmpty = false;      // the PC answered the last poll: nothing typed

    // Real-time pacing: wall clock and virtual time when the program last started running,
    // the virtual time moved on by the slices that were not paced.
    IModuleSide::Clock::time_point paceWall;   // on wallClock
    std::uint64_t paceVirtual = 0;
    bool pacing = false;             // the last slice kept real time
    IModuleSide::Clock::time_point countsPublished{};
};
