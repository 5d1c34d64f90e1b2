/*
 * Runs a linked image on a VokMachine, with its own VirtualBoard or a given one, and turns the
 * machine's final state and last halt into a DirectRunResult. StringIo is the machine's IModuleIo:
 * it appends terminal bytes to result.text and hands out the input string one byte per poll. The
 * run goes in slices until the budget is spent or the machine is no longer Ready.
 */
#include "DirectRun.h"

#include <algorithm>

namespace {

class StringIo : public IModuleIo {
public:
    StringIo(std::string& out, const std::string& in) : text(out), input(in) {}
    void TerminalText(std::span<const std::uint8_t> bytes) override { text.append(bytes.begin(), bytes.end()); }
    int TerminalPoll() override
    {
        // The cast through uint8_t keeps bytes above 127 in 0..255; after the last byte every poll
        // returns -1.
        return next < input.size() ? static_cast<std::uint8_t>(input[next++]) : -1;
    }
    bool ShouldPause() override { return false; }

private:
    // Both references point into RunImageDirect's result and options, which outlive this object.
    std::string& text;
    const std::string& input;
    std::size_t next = 0;
};

} // namespace

DirectRunResult RunImageDirect(std::span<const std::uint8_t> image, const DirectRunOptions& options)
{
    VirtualBoard board;
    return RunImageDirect(image, options, board);
}

DirectRunResult RunImageDirect(std::span<const std::uint8_t> image, const DirectRunOptions& options,
                               VirtualBoard& board)
{
    DirectRunResult result;
    StringIo io(result.text, options.terminalInput);
    VokMachine machine(board, io);
    machine.SetCounting(options.countInstructions);
    machine.Load(image);
    using Halt = VokMachine::Halt;
    using Outcome = DirectRunResult::Outcome;
    // A failed load keeps the default outcome NoProgram and zeroed fields.
    if (machine.CurrentState() == VokMachine::State::NoProgram) return result;
    std::uint64_t left = options.budget;
    Halt halt = Halt::Budget;
    // Slices, so that the background peripherals get their turn as on the module.
    while (left > 0 && machine.CurrentState() == VokMachine::State::Ready) {
        // Example: a budget of 100000 runs slices of 65536, then 34464.
        const std::uint64_t slice = std::min<std::uint64_t>(left, 1 << 16);
        halt = machine.Run(slice);
        left -= std::min(left, slice);
        // Budget and Pause go on to the next slice while Ready; any other halt ends the loop.
        if (halt != Halt::Budget && halt != Halt::Pause) break;
    }
    switch (machine.CurrentState()) {
    case VokMachine::State::Ready: result.outcome = Outcome::OutOfBudget; break;
    case VokMachine::State::Ended:
        // The Ended state is told apart by the last halt: Uncaught, Refused, otherwise a normal
        // end.
        result.outcome = halt == Halt::Uncaught ? Outcome::Uncaught : halt == Halt::Refused ? Outcome::Refused : Outcome::Ended;
        break;
    case VokMachine::State::Faulted: result.outcome = Outcome::BadOpcode; break;
    case VokMachine::State::NoProgram: result.outcome = Outcome::NoProgram; break;
    }
    result.uncaughtClass = machine.UncaughtClass();
    result.faultPc = machine.FaultPc();
    result.faultOpcode = machine.FaultOpcode();
    result.refusal = machine.RefusalText();
    result.instructions = machine.Executed();
    if (machine.Counts()) result.counts = *machine.Counts();
    return result;
}
