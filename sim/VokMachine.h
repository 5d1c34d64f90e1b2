// VokMachine: the module's virtual machine, running a linked VOK image from its RAM.
//
// Memory is 32 KB: the image at address 0, the stack growing upwards from the header's
// stack base, the static variables at S = 32768 - 2 * static count - 1 and the heap
// growing downwards below them. All words are 16 bits, high byte first, as the debugger
// reads them. A frame is the method's locals (its parameters first, taken over from the
// caller's operand stack), then the caller's method record, the caller's frame pointer
// and the return address, then the operand stack.
//
// The machine never trusts the image: every address it forms is a 16-bit value (or the
// sum of two) and the host buffer behind the RAM is large enough for any of them, so a
// hostile image can only make the program misbehave or fault, never touch host memory.
// Nothing is subtracted from an address unchecked: the stack pointer is between its
// base (at least 20) and its limit when an instruction starts, so an instruction's own
// few pops stay inside, and counts taken from the image (a call's parameters, the
// receiver's depth) are compared with the stack's depth before they are used.
// Program faults it cannot hand to the program (an opcode it does not carry out, a
// broken stack) end the run with Halt::BadOpcode; built-in errors go to
// Throwable.throwVMException, so the program can catch them.
//
// Run executes up to a budget of instructions and says why it stopped. The board's time
// follows the instructions (kNanosPerInstruction each): it catches up before every native,
// so a native acts at the instant the program calls it, and a budget runs in pieces that
// end where a peripheral works on program memory. A native the simulated board cannot
// carry out (a hardware register) ends the program with Halt::Refused and a reason. A native that was
// waiting when the io asked for a pause (a terminal poll cut short by a Stop) and has no
// result yet leaves pc at its call, so the next Run makes the call again. Breakpoints are
// checked only when some are set (a separate instance of the loop). Counting (how often
// each instruction ran and each method was entered, for coverage and profiles) is a third
// instance, used only while it is on: the fast loop has no trace of it. One thread at a
// time.
// The fast loop keeps the code decoded as it first runs it; every store the machine
// makes below the stack base forgets what it can change (in the checking loop, all of
// it, when the fast loop next starts); RAM has no other writer (Load starts the
// decoding afresh).
#pragma once

#include "ModuleIo.h"
#include "VirtualBoard.h"
#include "VokImageFormat.h"
#include "VokMemoryLayout.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The dispatch loop is also built for processors that load and store big-endian words
// in one instruction (movbe); the loader picks the clone the processor can run. Not
// under ThreadSanitizer: the loader runs the picking code before the sanitizer is ready.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 11 && defined(__x86_64__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__)
#define VOK_LOOP_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define VOK_LOOP_CLONES
#endif

class VokMachine {
public:
    static constexpr int kMemorySize = VokMemory::kModuleMemory;
    // Virtual time one instruction takes on the module.
    static constexpr std::uint64_t kNanosPerInstruction = 2000;
    // Steps of a scan (switch pairs, handler entries, frames) that cost one instruction.
    static constexpr std::uint64_t kScansPerInstruction = 8;

    enum class State : std::uint8_t {
        NoProgram,   // nothing loaded, or no program stored
        Ready,       // can run: stopped at pc
        Ended,       // main returned, or an uncaught exception ended it
        Faulted,     // a corrupt image or an instruction the machine does not carry out
    };
    enum class Halt : std::uint8_t {
        Budget,       // the budget ran out; still Ready
        Breakpoint,   // stopped before the instruction at a breakpoint; still Ready
        Pause,        // the io asked for a pause; still Ready
        Ended,        // main returned
        Uncaught,     // an exception nobody caught: UncaughtClass, FaultPc
        BadOpcode,    // FaultOpcode at FaultPc
        Refused,      // the module cannot do what the program asked at FaultPc: RefusalText
    };

    VokMachine(VirtualBoard& board, IModuleIo& io);
    ~VokMachine();
    VokMachine(const VokMachine&) = delete;
    VokMachine& operator=(const VokMachine&) = delete;

    // Copies the image into cleared RAM and prepares main's frame. A corrupt header
    // leaves the machine Faulted (FaultOpcode 0xFF); an empty one (no run/debug mark)
    // NoProgram.
    void Load(std::span<const std::uint8_t> image);

    Halt Run(std::uint64_t budget);
    // Instructions executed since Load.
    std::uint64_t Executed() const { return executed; }

    // Counts per image address, since the program's start (Load clears them): the
    // instructions executed there, and the calls that entered a method whose code begins
    // there (main's start counts once). Scan steps charged to the budget are no
    // instructions: the counts add up to Executed() less those.
    struct ExecutionCounts {
        static constexpr std::size_t kAddresses = 65536;
        std::vector<std::uint64_t> instructions = std::vector<std::uint64_t>(kAddresses);
        std::vector<std::uint64_t> entries = std::vector<std::uint64_t>(kAddresses);
    };
    // Turning counting on starts the counts afresh (main's entry counted when nothing
    // ran yet); off drops them.
    void SetCounting(bool on);
    // Null while counting is off.
    const ExecutionCounts* Counts() const { return counts.get(); }

    State CurrentState() const { return state; }
    int FaultOpcode() const { return faultOpcode; }
    int FaultPc() const { return faultPc; }           // the instruction's address
    int UncaughtClass() const { return uncaughtClass; }
    const std::string& RefusalText() const { return refusal; }

    // Registers, as the status and stack answers report them.
    int Pc() const { return static_cast<int>(pc & 0xFFFF); }
    int Sp() const { return static_cast<int>(sp); }
    int Fp() const { return static_cast<int>(fp); }
    int Method() const { return static_cast<int>(method); }
    int HeapPointer() const { return static_cast<int>(hp); }
    int StackBase() const { return static_cast<int>(stackBase); }
    int StaticBase() const { return static_cast<int>(staticBase); }

    // RAM as the PC reads it: addresses outside 0 to 32767 read 0.
    std::uint8_t Byte(int address) const;
    int Word(int address) const;   // BE16, unsigned

    // Breakpoints: image addresses; the machine stops before executing one (except the
    // first instruction of a Run, so that a run can leave a breakpoint).
    void SetBreakpoints(std::span<const int> addresses);

    // One entry per address, and a tail past the last one that stays undecoded: a step
    // from near 0xFFFF (the longest is 6 bytes) reads there before pc wraps.
    static constexpr std::size_t kDecodedEntries = 65536 + 8;
    // The decoded code of the fast and the counting loop: per address, the handler to jump
    // to, and for a fused group its pushes' sources, which the handler reads straight from
    // the table (up to three locals' indexes, or two and a 16-bit constant, in four bytes,
    // which the host can also index scaled). An entry not decoded yet holds the decoding
    // entry of the loop instance that filled the table.
    struct DecodedCode {
        const void* undecoded = nullptr;
        const void* handlers[kDecodedEntries];
        std::uint8_t sources[kDecodedEntries][4];
        // The counting loop's: where a fused group's second and third pushes start.
        std::uint8_t pushOffsets[kDecodedEntries];
    };
private:
    // The codes of the built-in errors, as Throwable.throwVMException(int) of the class
    // library takes them.
    enum VmError : int {
        kArithmetic = 1, kNullPointer = 2, kArrayIndex = 3, kNegativeArraySize = 4, kOutOfMemory = 6,
        kIllegalArgument = 7,
    };

    // The loop's instances: without checks; checking breakpoints (and counting, when
    // counting is on); counting.
    enum class Loop : std::uint8_t { Fast, Checking, Counting };
    template <Loop Kind> VOK_LOOP_CLONES Halt Execute(std::uint64_t budget);
    void CountMainEntry();

    // Slow paths; each works on the saved registers.
    void Invoke(std::uint32_t record, std::uint32_t returnPc);
    void Return(bool withValue);
    void CallNative(int number, int parameterWords, std::uint32_t callPc);
    void RaiseVmError(int code, std::uint32_t faultAt);
    void Throw(std::uint32_t object, std::uint32_t faultAt);
    bool Allocate(std::uint32_t bytes, std::uint32_t& address);
    void KeepFree(std::uint32_t free);
    std::uint32_t NormalFree() const;
    void StackOutOfRange();
    bool IsInstance(std::uint32_t classOffset, std::uint32_t of) const;
    void Fault(int opcode, std::uint32_t at);
    void EndUncaught(std::uint32_t classOffset, std::uint32_t at);
    int LocalWords(std::uint32_t record) const
    {
        return VokImage::ParameterWords(mem[record + VokImage::kParametersAt]) +
               (mem[record + VokImage::kLocalsAt] >> 1);
    }
    void Refuse(std::uint32_t at, const std::string& text);
    // Moves the board's time on by the instructions run since it last caught up, given
    // the budget left now.
    void CatchUpTime(std::uint64_t left);
    // Instructions that run before the board's time reaches at (at least one).
    std::uint64_t InstructionsBefore(std::uint64_t at) const;
    static std::unique_ptr<std::uint8_t[]> NewMemory();
    static std::unique_ptr<DecodedCode> NewDecoded();
    // Forgets every decoded entry; they lie below the stack base only.
    void ClearDecoded()
    {
        if (decoded) std::fill(decoded->handlers, decoded->handlers + stackBase, decoded->undecoded);
        codeWritten = false;
    }
    // A slow path's store: one below the stack base may have changed code the loop
    // has decoded.
    void Wrote(std::uint32_t address)
    {
        if (address < stackBase) codeWritten = true;
    }

    // Natives (VokNatives.cpp): a result below 0 means none; errors go through
    // RaiseVmError and return false.
    struct NativeCall;
    bool NativePins(NativeCall& call);
    bool NativeTime(NativeCall& call);
    bool NativeMemory(NativeCall& call);
    bool NativePeripherals(NativeCall& call);
    bool ArrayArgument(NativeCall& call, std::uint16_t ref, int count, int elementSize);
    bool RefuseRegisters(NativeCall& call);

    // The board's peripherals reach RAM through this, as the machine's slow paths do.
    class BoardMemory final : public VirtualBoard::IMemory {
    public:
        explicit BoardMemory(VokMachine& machine) : machine(machine) {}
        std::uint8_t Byte(std::uint32_t address) override { return machine.mem[address & 0x1FFFF]; }
        void SetByte(std::uint32_t address, std::uint8_t value) override
        {
            machine.mem[address & 0x1FFFF] = value;
            machine.Wrote(address & 0x1FFFF);
        }

    private:
        VokMachine& machine;
    };

    VirtualBoard& board;
    IModuleIo& io;
    BoardMemory boardMemory{*this};
    std::unique_ptr<std::uint8_t[]> mem;   // RAM plus room for every address a 16-bit sum can form
    bool memoryClear = true;               // all zero: nothing loaded or run since it was cleared

    std::uint32_t pc = 0, sp = 0, fp = 0, method = 0;
    std::uint32_t hp = 0, stackLimit = 0;
    std::uint32_t stackBase = 0, staticBase = 0;
    std::uint32_t objectClass = 0, throwVmRecord = 0, stringTable = 0, outOfMemoryClass = 0;
    bool raising = false;   // a built-in error is being raised: the reserve may be used
    std::uint32_t raisedBytes = 0;   // heap that error objects took out of the reserve
    std::uint64_t executed = 0;
    std::uint64_t sliceLeft = 0;      // budget left in the running slice (for natives' time)
    std::uint64_t timeLeft = 0;       // budget left when the board's time last caught up
    std::uint64_t endLeft = 0;        // budget the last Execute left unused
    bool checkFirstBreakpoint = false;   // false: a run leaves the breakpoint it stands on
    bool pieceEnds = false;   // a native moved the board's next memory event
    std::uint64_t nanosCarried = 0;
    std::uint64_t extraWork = 0;      // scan steps a slow path took, charged to the budget

    // The operands of the last int addition or subtraction, for CPU.carry.
    std::uint16_t carryA = 0, carryB = 0;
    bool carrySubtract = false;

    State state = State::NoProgram;
    int faultOpcode = 0;
    int faultPc = 0;
    int uncaughtClass = 0;
    std::string refusal;
    Halt pendingHalt = Halt::Budget;   // set by the slow paths

    // Never decoded at or above the stack base; see VokMachine.cpp.
    std::unique_ptr<DecodedCode> decoded;
    bool codeWritten = false;   // below the stack base, since the loop last decoded

    std::unique_ptr<std::bitset<65536>> breakpoints;
    bool hasBreakpoints = false;

    std::unique_ptr<ExecutionCounts> counts;   // null: not counting

    // The tests' plain dispatch, which runs the machine in place of Run.
    friend class ReferenceDispatch;
};
