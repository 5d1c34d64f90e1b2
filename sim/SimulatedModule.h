// SimulatedModule: a module with its cable, as a SimLine, running on its own thread.
//
// Bytes from the PC are echoed and reach the firmware; the firmware's bytes queue for
// the PC (at most 64 KB wait unread: beyond that the module waits, as it would on a real
// line). RTS is looped back to DSR; a DTR pulse resets the module (it is held while DTR
// is raised and starts when it is lowered). A new module is idle until its first reset.
// With baud pacing every byte takes its time on the wire in both directions (10 bits
// per byte); with real-time pacing the program's waits and its reads of the timer follow
// the wall clock, while its instructions run at full speed.
//
// The PC side may be used from any one thread at a time; destroying the module stops
// its thread. The EEPROM survives resets, and with an EEPROM file it survives the process.
// The board is seen and its pins driven through the view (see BoardView.h).
#pragma once

#include "SimLine.h"

#include <memory>
#include <string>

class BoardView;
class IWallClock;

struct SimulatedModuleOptions {
    std::string eepromFile;   // empty: the EEPROM lives in memory only
    bool realTime = false;    // for a view the module makes; a view given keeps its own
    int baud = 0;             // 0: bytes travel at once
    std::shared_ptr<BoardView> view;   // null: the module's own
    // The PC's side is this process's own driver (the port "sim"), not a server for a
    // remote one: when it waits for the module with everything read and nothing sent, it
    // sends nothing more until the module answers, so the start-up's wait for a debug
    // request ends at once.
    bool pcInProcess = false;
    std::shared_ptr<IWallClock> wallClock;   // what real time follows; null: the steady clock
};

std::shared_ptr<SimLine> MakeSimulatedModule(const SimulatedModuleOptions& options = {});
