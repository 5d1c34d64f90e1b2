// IWallClock: the wall clock a module that keeps real time follows (see BoardView's
// real time): its program's waits and reads of the timer take as long on it as they
// take on the module. The steady clock by default; a test gives one that only counts,
// so that the module's real time costs it none and can be checked to the microsecond.
#pragma once

#include "ModuleSide.h"

#include <memory>

class IWallClock {
public:
    using Clock = IModuleSide::Clock;
    virtual ~IWallClock() = default;
    virtual Clock::time_point Now() = 0;
    // Waits until `until`, or less when the line wants attention (a byte from the PC,
    // a reset). Called on the module's thread.
    virtual void WaitUntil(IModuleSide& line, Clock::time_point until) = 0;
};

// The steady clock, waiting on the line.
std::shared_ptr<IWallClock> SteadyWallClock();
