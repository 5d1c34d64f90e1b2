// IModuleLink: what the debugger asks of a stopped module (its stack, its memory, its
// configuration, whether it runs), so that the decoding can be fed plain bytes in tests
// and a TSXComm in the IDE and brelk (TSXCommLink).
//
// Every call blocks until the answer is there and reports failure only by throwing
// EError (the transport's and the commands' errors). One thread at a time.
#pragma once

#include <cstdint>

struct TStackAnswer;

// Module memory, read a range at a time; each answer carries the current heap pointer.
class IModuleMemory {
public:
    virtual ~IModuleMemory() = default;
    // Fills destination with length bytes from address; heapPointer is set from the answer.
    virtual void ReadMemory(int address, int length, int& heapPointer, std::uint8_t* destination) = 0;
};

class IModuleLink : public IModuleMemory {
public:
    // The stack block and its three head words, as the module sent them.
    virtual void ReadStack(TStackAnswer& answer) = 0;
    // The configuration answer's words; word A is the module's total memory.
    virtual void ReadConfig(int& a, int& b, int& c) = 0;
    virtual bool IsRunning() const = 0;
};
