// RunImageDirect: runs a linked image on a private module without the serial protocol.
//
// The image goes straight into RAM; the program runs until main returns, an exception
// goes uncaught, the machine faults, or the instruction budget runs out. Terminal text
// is collected; terminal input is taken from a string (then -1, as when nothing is
// typed). For tests, benchmarks and anything else that wants a program's output fast.
#pragma once

#include "VirtualBoard.h"
#include "VokMachine.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct DirectRunOptions {
    std::string terminalInput;
    std::uint64_t budget = 500'000'000;
    bool countInstructions = false;   // run the counting loop and return its counts
};

struct DirectRunResult {
    enum class Outcome { Ended, Uncaught, BadOpcode, NoProgram, OutOfBudget, Refused };
    Outcome outcome = Outcome::NoProgram;
    std::string text;          // everything the program sent to the terminal
    int uncaughtClass = 0;     // class record of an uncaught exception
    int faultPc = 0;           // where it was thrown, or the opcode that faulted
    int faultOpcode = 0;
    std::string refusal;       // why the module ended the program (Refused)
    std::uint64_t instructions = 0;
    std::optional<VokMachine::ExecutionCounts> counts;   // with countInstructions
};

DirectRunResult RunImageDirect(std::span<const std::uint8_t> image, const DirectRunOptions& options = {});
DirectRunResult RunImageDirect(std::span<const std::uint8_t> image, const DirectRunOptions& options,
                               VirtualBoard& board);
