// ReferenceDispatch: the VOK machine's instructions as a plain switch, one case per
// opcode, written apart from the machine's own loop (no decoded code, no fused groups,
// no macros) so that the tests can hold that loop against it.
//
// It runs a VokMachine in place of VokMachine::Run, on the same RAM and registers, and
// takes the machine's own helpers for what is not dispatch (calls, returns, throwing,
// allocation, natives, faults). It keeps the registers in the machine between
// instructions and checks no breakpoints. Slow by design; for tests only.
#pragma once

#include "VokMachine.h"

class ReferenceDispatch {
public:
    static VokMachine::Halt Run(VokMachine& machine, std::uint64_t budget);

private:
    class Interpreter;
};
