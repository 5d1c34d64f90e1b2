// The bookkeeping of TSXComm's nesting: which public operation is the outermost, whether
// it ended by an error, whether a wait is running, and whether the port search is on.
// Private to device/.
#pragma once

#include "TSXComm.h"

#include <exception>

// Declared first in an operation's body, so that it is destroyed last. When the
// outermost operation ends (normally or by an error), a debugging or test-mode end the
// module asked for runs; the host may destroy the object then, so nothing of it may be
// touched after this destructor.
class TSXComm::Operation {
public:
    explicit Operation(TSXComm& c) : comm(c), exceptions(std::uncaught_exceptions()) { ++comm.operationDepth; }
    ~Operation()
    {
        if (--comm.operationDepth != 0)
            return;
        if (std::uncaught_exceptions() > exceptions)
            comm.OperationFailed();
        comm.FinishOuterOperation();
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    TSXComm& comm;
    int exceptions;
};

class TSXComm::DepthScope {
public:
    explicit DepthScope(int& d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& depth;
};
