// TDeadline: the moment by which an operation of the device link must be over, and the
// error that says it is not. A time limit per read bounds a silent module only; a module
// that keeps sending (a byte repeated without end, packets back to back) satisfies every
// such limit for ever. So each operation as a whole runs within a deadline: its waits take
// no longer than the time left, and its loops look at the deadline before each byte they
// read, whatever arrives. A deadline is a plain value on a TClock; it never waits itself.
//
// TSXComm holds the deadlines of the operations in progress (TSXComm::Within) and ends
// every wait by the earliest of them; a caller above (a debugger view, a port's own
// negotiation) can put one around a sequence of operations the same way.
#pragma once

#include "EError.h"
#include "TClock.h"

#include <algorithm>
#include <chrono>

class TDeadline {
public:
    TDeadline(TClock& clock, std::chrono::milliseconds limit, const EError& error)
        : clock(&clock), end(clock.Now() + limit), error(error)
    {
    }

    // More than the limit has passed (the limit itself is still in time).
    bool Passed() const { return clock->Now() > end; }
    // Milliseconds left; 0 once passed.
    long long LeftMs() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock->Now()).count();
        return std::max<long long>(left, 0);
    }
    // Throws the deadline's error once it has passed.
    void Check() const
    {
        if (Passed())
            throw error;
    }
    const EError& Error() const { return error; }

private:
    TClock* clock;
    TClock::time_point end;
    EError error;
};
