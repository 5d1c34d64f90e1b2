// The bookkeeping of TSXComm's nesting: which public operation is the outermost, and
// whether a wait is running. Private to device/.
#pragma once

#include "TSXComm.h"

// Declared first in an operation's body, so that it is destroyed last. When the
// outermost operation ends (normally or by an error), a debugging or test-mode end the
// module asked for runs; the host may destroy the object then, so nothing of it may be
// touched after this destructor.
class TSXComm::Operation {
public:
    explicit Operation(TSXComm& c) : comm(c) { ++comm.operationDepth; }
    ~Operation()
    {
        if (--comm.operationDepth == 0)
            comm.FinishOuterOperation();
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    TSXComm& comm;
};

class TSXComm::WaitScope {
public:
    explicit WaitScope(TSXComm& c) : comm(c) { ++comm.waitDepth; }
    ~WaitScope() { --comm.waitDepth; }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    TSXComm& comm;
};
