// TClock: the millisecond clock of the protocol's time limits. The system clock in use;
// tests give a virtual one that their fake port advances, so that a 10-second time
// limit costs no real time.
#pragma once

#include <chrono>

class TClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~TClock() = default;
    virtual time_point Now() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// steady_clock and a real sleep.
TClock& SystemClock();
