// VokMachine: the native methods of the standard table, on the virtual board.
//
// Each checks its arguments before it changes anything: a value out of range raises
// IllegalArgumentException, a null array NullPointerException, a count past an array's
// end ArrayIndexOutOfBoundsException, as the class library's documentation promises.
#include "VokMachine.h"

#include "NativeMethods.h"
#include "VokImageFormat.h"
#include "Words.h"

#include <algorithm>
#include <cstdio>

namespace {

// The standard table's numbers, as the linker writes them into native method records.
using enum NativeMethod;

constexpr std::uint64_t kTick = VirtualBoard::kTick;
// One bit of shiftIn and shiftOut (µs from the bit's start): the data is set or read at
// 0, the clock rises at kShiftRise and falls at kShiftFall, the next bit starts at kShiftBit.
constexpr std::uint64_t kShiftRise = 5;
constexpr std::uint64_t kShiftFall = 15;
constexpr std::uint64_t kShiftBit = 20;
// A native that waits this long (µs) or longer lets a real-time module catch up.
constexpr std::uint64_t kPacedWait = 1000;

bool IsPin(int pin) { return pin >= 0 && pin < VirtualBoard::kPinCount; }

void ClockPulse(VirtualBoard& board, int clock)
{
    const std::uint64_t bitStart = board.Now();
    board.AdvanceTo(bitStart + kShiftRise);
    board.Drive(clock, true);
    board.AdvanceTo(bitStart + kShiftFall);
    board.Drive(clock, false);
}

} // namespace

struct VokMachine::NativeCall {
    NativeMethod number;
    std::int16_t arg[6];
    std::uint32_t at;        // the invoke instruction
    int result = -0x10000;   // none
    int error = 0;           // a built-in error to raise instead
    bool again = false;      // paused before it had a result: the call is made again
    bool Fail(int code) { error = code; return false; }
};

// Checks an array argument: not null, and holding at least count elements.
bool VokMachine::ArrayArgument(NativeCall& call, std::uint16_t ref, int count, int elementSize)
{
    (void)elementSize;
    if (ref == 0) return call.Fail(kNullPointer);
    if (count < 0) return call.Fail(kIllegalArgument);
    if (count > LoadWord(&mem[ref + 2])) return call.Fail(kArrayIndex);
    return true;
}

void VokMachine::CallNative(int number, int parameterWords, std::uint32_t callPc)
{
    NativeCall call{static_cast<NativeMethod>(number), {}, callPc};
    const std::uint32_t words = static_cast<std::uint32_t>(parameterWords);
    if (sp < stackBase + 2 * words) {
        Fault(mem[callPc & 0xFFFF], callPc);
        return;
    }
    for (std::uint32_t i = 0; i < words && i < 6; ++i)
        call.arg[i] = static_cast<std::int16_t>(LoadWord(&mem[sp - 2 * words + 2 * i]));
    sp -= 2 * words;
    pc = callPc + 3;
    // The board's time catches up with the instructions run so far, so the native acts
    // at the instant the program called it.
    CatchUpTime(sliceLeft);
    const std::uint64_t startedAt = board.Now();
    const std::uint64_t memoryEventBefore = board.NextMemoryEvent();
    // The piece under way was measured to the memory event due then.
    struct PieceCheck {
        VokMachine& machine;
        std::uint64_t before;
        ~PieceCheck() { machine.pieceEnds = machine.pieceEnds || machine.board.NextMemoryEvent() != before; }
    } pieceCheck{*this, memoryEventBefore};

    bool known = NativePins(call) || NativeTime(call) || NativeMemory(call) || NativePeripherals(call);
    if (call.again) {
        // Stopped while it waited: pc stays at the call, so that going on makes it again
        // instead of running on without the result the program expects on its stack.
        sp += 2 * words;
        pc = callPc;
        return;
    }
    if (pendingHalt != Halt::Budget && pendingHalt != Halt::Pause) return;   // returnTwo ended the program, a fault
    if (!known && call.error == 0) {
        Fault(mem[callPc & 0xFFFF], callPc);
        return;
    }
    if (call.error != 0) {
        RaiseVmError(call.error, callPc);
        return;
    }
    if (call.result != -0x10000) {
        StoreWord(&mem[sp], static_cast<std::uint16_t>(call.result));
        sp += 2;
    }
    // A wait, or a look at the clock, on a module that keeps real time ends the slice, so
    // that the wall clock catches up before the program goes on (a blink is seen to
    // blink, a timer takes its time).
    const bool paced = board.Now() - startedAt >= kPacedWait || call.number == latch;
    if (paced && pendingHalt == Halt::Budget && io.KeepsRealTime())
        pendingHalt = Halt::Pause;
}

// Each group answers true when it carried the native out, false when the number is not
// its own or the call failed (call.error then says why).
bool VokMachine::NativePins(NativeCall& call)
{
    const int pin = call.arg[0];
    switch (call.number) {
    case readPin:
        if (!IsPin(pin)) return call.Fail(kIllegalArgument);
        call.result = board.ReadPin(pin) ? 1 : 0;
        return true;
    case writePin:
        if (!IsPin(pin)) return call.Fail(kIllegalArgument);
        board.Drive(pin, call.arg[1] != 0);
        return true;
    case setOutput:
        if (!IsPin(pin)) return call.Fail(kIllegalArgument);
        board.MakeOutput(pin);
        return true;
    case setInput:
        if (!IsPin(pin)) return call.Fail(kIllegalArgument);
        board.MakeInput(pin);
        return true;
    case count: {
        const int ms = call.arg[1];
        const bool toHigh = call.arg[2] != 0;
        if (!IsPin(pin) || ms < 0) return call.Fail(kIllegalArgument);
        board.MakeInput(pin);
        const auto edges = [&] { return toHigh ? board.RisingEdges(pin) : board.FallingEdges(pin); };
        const std::uint32_t before = edges();
        board.Advance(1000ull * static_cast<std::uint64_t>(ms));
        call.result = static_cast<int>(std::min<std::uint32_t>(edges() - before, 32767));
        return true;
    }
    case rcTime: {
        const int timeout = call.arg[1];
        const bool level = call.arg[2] != 0;
        if (!IsPin(pin) || timeout < 1) return call.Fail(kIllegalArgument);
        board.MakeInput(pin);
        const std::uint64_t from = board.Now();
        if (!board.WaitForChange(pin, level, from + kTick * static_cast<std::uint64_t>(timeout))) {
            call.result = -1;
            return true;
        }
        // The firmware looks once a tick: it sees the change at the tick after it.
        const std::uint64_t ticks = (board.Now() - from + kTick - 1) / kTick;
        board.AdvanceTo(from + kTick * ticks);
        call.result = static_cast<int>(ticks);
        return true;
    }
    case pulseIn: {
        const int timeout = call.arg[1];
        const bool level = call.arg[2] != 0;
        if (!IsPin(pin) || timeout < 1) return call.Fail(kIllegalArgument);
        board.MakeInput(pin);
        const std::uint64_t limit = kTick * static_cast<std::uint64_t>(timeout);
        // A pulse begins with an edge into the level: one under way when the call comes
        // is waited out first. Each of the two waits has its own limit.
        const std::uint64_t waitEnd = board.Now() + limit;
        call.result = -1;
        if (board.ReadPin(pin) == level && !board.WaitForChange(pin, level, waitEnd)) return true;
        if (!board.WaitForChange(pin, !level, waitEnd)) return true;
        const std::uint64_t rose = board.Now();
        if (!board.WaitForChange(pin, level, rose + limit)) return true;
        call.result = static_cast<int>((board.Now() - rose + kTick / 2) / kTick);
        return true;
    }
    case pulseOut: {
        const int length = call.arg[1];
        const bool level = call.arg[2] != 0;
        if (!IsPin(pin) || length < 0) return call.Fail(kIllegalArgument);
        board.Drive(pin, level);
        board.Advance(kTick * static_cast<std::uint64_t>(length));
        board.Drive(pin, !level);
        return true;
    }
    case shiftIn: {
        const int clock = call.arg[1], bits = call.arg[2], mode = call.arg[3];
        if (!IsPin(pin) || !IsPin(clock) || bits < 1 || bits > 16 || mode < 0 || mode > 3)
            return call.Fail(kIllegalArgument);
        board.MakeInput(pin);
        board.Drive(clock, false);
        const bool msbFirst = mode == 0 || mode == 2, afterPulse = mode >= 2;
        unsigned value = 0;
        for (int i = 0; i < bits; ++i) {
            bool sample = false;
            if (!afterPulse) sample = board.ReadPin(pin);
            ClockPulse(board, clock);
            if (afterPulse) sample = board.ReadPin(pin);
            board.Advance(kShiftBit - kShiftFall);
            value = msbFirst ? value << 1 | (sample ? 1u : 0u) : value | (sample ? 1u : 0u) << i;
        }
        call.result = static_cast<std::int16_t>(value);
        return true;
    }
    case shiftOut: {
        const int clock = call.arg[1], bits = call.arg[2], mode = call.arg[3];
        const unsigned data = static_cast<std::uint16_t>(call.arg[4]);
        if (!IsPin(pin) || !IsPin(clock) || bits < 1 || bits > 16 || mode < 0 || mode > 1)
            return call.Fail(kIllegalArgument);
        board.Drive(clock, false);
        for (int i = 0; i < bits; ++i) {
            const int shift = mode == 0 ? bits - 1 - i : i;
            board.Drive(pin, (data >> shift) & 1u);
            ClockPulse(board, clock);
            board.Advance(kShiftBit - kShiftFall);
        }
        return true;
    }
    case writeRegister:
    case readRegister:
    case writeObject:
        return RefuseRegisters(call);
    default:
        return false;
    }
}

// The simulated module has no hardware registers: a made-up value would hide that the
// program relies on hardware it does not have, so the program ends, saying which.
bool VokMachine::RefuseRegisters(NativeCall& call)
{
    const int address = call.arg[0];
    if (address < 0 || address > 255) return call.Fail(kIllegalArgument);
    if (call.number == writeObject) {
        const int n = call.arg[2];
        if (!ArrayArgument(call, static_cast<std::uint16_t>(call.arg[1]), n, 1)) return false;
        if (n > 0 && address + n - 1 > 255) return call.Fail(kIllegalArgument);
        if (n == 0) return true;
    }
    char text[160];
    const char* name = call.number == readRegister ? "readRegister" : call.number == writeRegister ? "writeRegister" : "writeObject";
    std::snprintf(text, sizeof text, "CPU.%s: the simulated module has no hardware register %d (0x%02X)", name,
                  address, address);
    Refuse(call.at, text);
    return true;
}

bool VokMachine::NativeTime(NativeCall& call)
{
    switch (call.number) {
    case delay:
        board.Advance(1000ull * static_cast<std::uint64_t>(std::max<int>(call.arg[0], 0)));
        return true;
    case nap:
        if (call.arg[0] < 0 || call.arg[0] > 7) return call.Fail(kIllegalArgument);
        board.Sleep(18000ull << call.arg[0]);
        return true;
    case timerInit:
        board.StartTimer();
        return true;
    case latch: {
        const std::uint16_t ref = static_cast<std::uint16_t>(call.arg[0]);
        if (!ArrayArgument(call, ref, 2, 2)) return false;
        const std::uint32_t ms = board.Millis();
        StoreWord(&mem[ref + 4], static_cast<std::uint16_t>(ms));
        StoreWord(&mem[ref + 6], static_cast<std::uint16_t>(ms >> 16));
        Wrote(ref + 4);
        return true;
    }
    case carry: {
        const unsigned a = carryA, b = carryB;
        call.result = (carrySubtract ? a < b : a + b > 0xFFFF) ? 1 : 0;
        return true;
    }
    case returnTwo:
        Return(false);
        if (pendingHalt == Halt::Budget) Return(false);
        return true;
    case message: {
        const std::uint16_t ref = static_cast<std::uint16_t>(call.arg[0]);
        const int length = call.arg[1];
        if (!ArrayArgument(call, ref, length, 1)) return false;
        for (int from = 0; from < length; from += 256)
            io.TerminalText({&mem[ref + 4 + from], static_cast<std::size_t>(std::min(256, length - from))});
        // The text waited for the line; a command that came meanwhile goes first.
        if (io.ShouldPause()) pendingHalt = Halt::Pause;
        return true;
    }
    case getByte:
        call.result = io.TerminalPoll();
        if (io.ShouldPause()) {
            pendingHalt = Halt::Pause;
            call.again = call.result < 0;
        }
        return true;
    default:
        return false;
    }
}

bool VokMachine::NativeMemory(NativeCall& call)
{
    const int address = call.arg[0];
    switch (call.number) {
    case readSRAM:
        if (address < 0 || address >= VirtualBoard::kSramSize) return call.Fail(kIllegalArgument);
        call.result = board.sram[address];
        return true;
    case writeSRAM:
        if (address < 0 || address >= VirtualBoard::kSramSize) return call.Fail(kIllegalArgument);
        board.sram[address] = static_cast<std::uint8_t>(call.arg[1]);
        return true;
    case eeRead:
        if (address < 0) return call.Fail(kIllegalArgument);
        call.result = board.eeprom[address];
        return true;
    case eeWrite: {
        // The stored program's pages are protected.
        const int pages = VokImage::PagesOf(board.eeprom[VokImage::kPagesAt]);
        if (address < pages * VokImage::kPageSize) return call.Fail(kIllegalArgument);
        board.eeprom[address] = static_cast<std::uint8_t>(call.arg[1]);
        board.Advance(3000);
        return true;
    }
    default:
        return false;
    }
}

bool VokMachine::NativePeripherals(NativeCall& call)
{
    using Kind = VirtualBoard::Kind;
    const int pin = call.arg[0];
    auto installed = [&](int slot) {
        if (slot < 0) return call.Fail(kIllegalArgument);
        call.result = slot;
        return true;
    };
    switch (call.number) {
    case uninstall:
    case install: {
        if (!board.SlotAt(call.arg[0])) return call.Fail(kIllegalArgument);
        board.SetRunning(call.arg[0], call.number == install);
        return true;
    }
    case txInit: {
        const int speed = call.arg[1];
        const std::uint16_t ring = static_cast<std::uint16_t>(call.arg[2]);
        if (ring == 0) return call.Fail(kNullPointer);
        const int length = LoadWord(&mem[ring + 2]);
        if (!IsPin(pin) || speed < 12 || speed > 576 || length < 3 || length > 129)
            return call.Fail(kIllegalArgument);
        mem[ring + 4] = 0;
        mem[ring + 5] = 0;
        Wrote(ring + 4);
        board.Drive(pin, true);
        return installed(board.Install(Kind::UartTx, pin, speed, 0, ring));
    }
    case rxInit: {
        const int speed = call.arg[1];
        if (!IsPin(pin) || speed < 12 || speed > 576) return call.Fail(kIllegalArgument);
        board.MakeInput(pin);
        return installed(board.Install(Kind::UartRx, pin, speed, 0, 0));
    }
    case rxRead: {
        VirtualBoard::Slot* slot = board.SlotAt(call.arg[0]);
        if (!slot || slot->kind != Kind::UartRx) return call.Fail(kIllegalArgument);
        call.result = board.TakeReceived(call.arg[0]);
        return true;
    }
    case pwmInstall:
    case pwmUpdate: {
        const int high = call.arg[1], low = call.arg[2];
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return call.Fail(kIllegalArgument);
        if (call.number == pwmUpdate) {
            VirtualBoard::Slot* slot = board.SlotAt(call.arg[0]);
            if (!slot || slot->kind != Kind::Pwm) return call.Fail(kIllegalArgument);
            board.UpdatePwm(call.arg[0], high, low);
            return true;
        }
        if (!IsPin(pin)) return call.Fail(kIllegalArgument);
        board.MakeOutput(pin);
        return installed(board.Install(Kind::Pwm, pin, high, low, 0));
    }
    case dacInstall:
    case adcInstall: {
        const std::uint16_t array = static_cast<std::uint16_t>(call.arg[1]);
        if (!ArrayArgument(call, array, 1, 2)) return false;
        if (!IsPin(pin)) return call.Fail(kIllegalArgument);
        const bool dac = call.number == dacInstall;
        if (dac) board.MakeOutput(pin);
        else board.MakeInput(pin);
        // The ADC's first reading is stored as it starts.
        return installed(board.Install(dac ? Kind::Dac : Kind::Adc, pin, 0, 0, array));
    }
    default:
        return false;
    }
}
