#include "ReferenceDispatch.h"

#include "Bytecode.h"
#include "Words.h"

#include <algorithm>

namespace {

std::int32_t Signed(std::uint32_t v) { return static_cast<std::int16_t>(v); }
std::uint16_t Word16(std::int64_t v) { return static_cast<std::uint16_t>(v); }

} // namespace

// One instruction at a time on the machine's registers. Every address is formed as the machine forms it (16-bit values and their sums),
// so it stays inside the machine's host buffer.
class ReferenceDispatch::Interpreter {
public:
    Interpreter(VokMachine& machine, std::uint64_t budget) : vm(machine), ram(machine.mem.get()), left(budget) {}

    // One piece of the budget, as the machine's Run gives its loop: the board's time
    // catches up at its end and before each native, and a native that moves the board's
    // next memory event ends it.
    VokMachine::Halt Run()
    {
        const std::uint64_t budget = left;
        vm.pendingHalt = VokMachine::Halt::Budget;
        vm.timeLeft = budget;
        vm.pieceEnds = false;
        while (left > 0 && !vm.pieceEnds) {
            vm.pc &= 0xFFFF;
            if (vm.sp < vm.stackBase || vm.sp > vm.stackLimit) {
                Slow([&] { vm.StackOutOfRange(); });
            } else {
                --left;
                Step();
            }
            if (vm.pendingHalt != VokMachine::Halt::Budget) break;
        }
        vm.pc &= 0xFFFF;
        vm.executed += budget - left;
        vm.CatchUpTime(left);
        return vm.pendingHalt;
    }
    std::uint64_t Left() const { return left; }

private:
    // The stack and operands.
    std::uint16_t Get(std::uint64_t address) const { return LoadWord(ram + address); }
    void Put(std::uint64_t address, std::uint32_t value)
    {
        StoreWord(ram + address, static_cast<std::uint16_t>(value));
        vm.Wrote(static_cast<std::uint32_t>(address));
    }
    void Push(std::uint32_t value)
    {
        StoreWord(ram + vm.sp, static_cast<std::uint16_t>(value));
        vm.sp += 2;
    }
    std::uint16_t Pop()
    {
        vm.sp -= 2;
        return Get(vm.sp);
    }
    std::uint16_t Top() const { return Get(vm.sp - 2); }
    void SetTop(std::uint32_t value) { StoreWord(ram + vm.sp - 2, static_cast<std::uint16_t>(value)); }
    std::uint8_t Byte1() const { return ram[vm.pc + 1]; }
    std::uint16_t Word1() const { return Get(vm.pc + 1); }
    std::uint64_t Local(std::uint32_t index) const { return vm.fp + 2 * static_cast<std::uint64_t>(index); }

    void Jump(std::uint32_t offsetWord) { vm.pc = static_cast<std::uint32_t>(vm.pc + Signed(offsetWord)) & 0xFFFF; }
    void Branch(bool taken)
    {
        if (taken) Jump(Word1());
        else vm.pc += 3;
    }
    template <typename F> void Binary(F f)
    {
        const std::int32_t b = Signed(Pop());
        const std::int32_t a = Signed(Top());
        SetTop(Word16(f(a, b)));
        vm.pc += 1;
    }
    void KeepCarry(std::uint16_t a, std::uint16_t b, bool subtracting)
    {
        vm.carryA = a;
        vm.carryB = b;
        vm.carrySubtract = subtracting;
    }

    // A helper of the machine's, then the scans it charges to the budget.
    template <typename F> void Slow(F helper)
    {
        vm.sliceLeft = left;
        helper();
        left -= std::min(left, vm.extraWork / VokMachine::kScansPerInstruction);
        vm.extraWork = 0;
    }
    void Error(int code)
    {
        Slow([&] { vm.RaiseVmError(code, vm.pc); });
    }
    // The array at ref and an index into it, or false when the error was raised.
    bool InArray(std::uint32_t ref, std::uint32_t index)
    {
        if (ref == 0) {
            Error(VokMachine::kNullPointer);
            return false;
        }
        if (index >= Get(ref + 2)) {
            Error(VokMachine::kArrayIndex);
            return false;
        }
        return true;
    }
    void Load(std::uint32_t index, std::uint32_t length)
    {
        Push(Get(Local(index)));
        vm.pc += length;
    }
    void Store(std::uint32_t index, std::uint32_t length)
    {
        Put(Local(index), Pop());
        vm.pc += length;
    }
    void Constant(std::int32_t value, std::uint32_t length)
    {
        Push(Word16(value));
        vm.pc += length;
    }

    void Step();
    void Wide();
    void TableSwitch();
    void LookupSwitch();
    void NewArray(bool isNewarray);

    VokMachine& vm;
    std::uint8_t* const ram;
    std::uint64_t left;
};

void ReferenceDispatch::Interpreter::Step()
{
    const std::uint32_t at = vm.pc;
    switch (static_cast<Vok>(ram[at])) {
    case Vok::nop: vm.pc += 1; break;
    case Vok::iconst_m1: Constant(-1, 1); break;
    case Vok::iconst_0: Constant(0, 1); break;
    case Vok::iconst_1: Constant(1, 1); break;
    case Vok::iconst_2: Constant(2, 1); break;
    case Vok::iconst_3: Constant(3, 1); break;
    case Vok::iconst_4: Constant(4, 1); break;
    case Vok::iconst_5: Constant(5, 1); break;
    case Vok::bipush: Constant(static_cast<std::int8_t>(Byte1()), 2); break;
    case Vok::sipush: Constant(Signed(Word1()), 3); break;
    case Vok::iload: Load(Byte1(), 2); break;
    case Vok::iload_0: Load(0, 1); break;
    case Vok::iload_1: Load(1, 1); break;
    case Vok::iload_2: Load(2, 1); break;
    case Vok::iload_3: Load(3, 1); break;
    case Vok::istore: Store(Byte1(), 2); break;
    case Vok::istore_0: Store(0, 1); break;
    case Vok::istore_1: Store(1, 1); break;
    case Vok::istore_2: Store(2, 1); break;
    case Vok::istore_3: Store(3, 1); break;
    case Vok::ifeq: Branch(Pop() == 0); break;
    case Vok::ifne: Branch(Pop() != 0); break;
    case Vok::iflt: Branch(Signed(Pop()) < 0); break;
    case Vok::ifle: Branch(Signed(Pop()) <= 0); break;
    case Vok::ifgt: Branch(Signed(Pop()) > 0); break;
    case Vok::ifge: Branch(Signed(Pop()) >= 0); break;
    case Vok::if_icmpeq:
    case Vok::if_acmpeq: { const std::uint16_t b = Pop(); Branch(Pop() == b); break; }
    case Vok::if_icmpne:
    case Vok::if_acmpne: { const std::uint16_t b = Pop(); Branch(Pop() != b); break; }
    case Vok::if_icmplt: { const std::int32_t b = Signed(Pop()); Branch(Signed(Pop()) < b); break; }
    case Vok::if_icmpge: { const std::int32_t b = Signed(Pop()); Branch(Signed(Pop()) >= b); break; }
    case Vok::if_icmpgt: { const std::int32_t b = Signed(Pop()); Branch(Signed(Pop()) > b); break; }
    case Vok::if_icmple: { const std::int32_t b = Signed(Pop()); Branch(Signed(Pop()) <= b); break; }
    case Vok::ireturn: Slow([&] { vm.Return(true); }); break;
    case Vok::return_: Slow([&] { vm.Return(false); }); break;
    case Vok::invokevirtual: {
        // The receiver lies below the parameters.
        const std::uint32_t depth = Byte1();
        if (depth > vm.sp - vm.stackBase) {
            Slow([&] { vm.Fault(ram[at], at); });
            break;
        }
        const std::uint32_t receiver = Get(vm.sp - depth);
        if (receiver == 0) {
            Error(VokMachine::kNullPointer);
            break;
        }
        const std::uint32_t record = Get(receiver) + ram[at + 2];
        Slow([&] { vm.Invoke(record, at + 3); });
        break;
    }
    case Vok::invokestatic: {
        const std::uint32_t record = Word1();
        Slow([&] { vm.Invoke(record, at + 3); });
        break;
    }
    case Vok::getstatic: Push(Get(vm.staticBase + Word1())); vm.pc += 3; break;
    case Vok::putstatic: Put(vm.staticBase + Word1(), Pop()); vm.pc += 3; break;
    case Vok::pop: vm.sp -= 2; vm.pc += 1; break;
    case Vok::pop2: vm.sp -= 4; vm.pc += 1; break;
    case Vok::dup: Push(Top()); vm.pc += 1; break;
    case Vok::dup_x1: {
        const std::uint16_t v1 = Pop(), v2 = Pop();
        Push(v1), Push(v2), Push(v1);
        vm.pc += 1;
        break;
    }
    case Vok::dup_x2: {
        const std::uint16_t v1 = Pop(), v2 = Pop(), v3 = Pop();
        Push(v1), Push(v3), Push(v2), Push(v1);
        vm.pc += 1;
        break;
    }
    case Vok::dup2: {
        const std::uint16_t v1 = Pop(), v2 = Pop();
        Push(v2), Push(v1), Push(v2), Push(v1);
        vm.pc += 1;
        break;
    }
    case Vok::dup2_x1: {
        const std::uint16_t v1 = Pop(), v2 = Pop(), v3 = Pop();
        Push(v2), Push(v1), Push(v3), Push(v2), Push(v1);
        vm.pc += 1;
        break;
    }
    case Vok::dup2_x2: {
        const std::uint16_t v1 = Pop(), v2 = Pop(), v3 = Pop(), v4 = Pop();
        Push(v2), Push(v1), Push(v4), Push(v3), Push(v2), Push(v1);
        vm.pc += 1;
        break;
    }
    case Vok::swap: {
        const std::uint16_t v1 = Pop(), v2 = Pop();
        Push(v1), Push(v2);
        vm.pc += 1;
        break;
    }
    case Vok::iadd:
        KeepCarry(Get(vm.sp - 4), Top(), false);
        Binary([](std::int32_t a, std::int32_t b) { return a + b; });
        break;
    case Vok::isub:
        KeepCarry(Get(vm.sp - 4), Top(), true);
        Binary([](std::int32_t a, std::int32_t b) { return a - b; });
        break;
    case Vok::imul: Binary([](std::int32_t a, std::int32_t b) { return a * b; }); break;
    case Vok::idiv:
        if (Top() == 0) Error(VokMachine::kArithmetic);
        else Binary([](std::int32_t a, std::int32_t b) { return a / b; });
        break;
    case Vok::irem:
        if (Top() == 0) Error(VokMachine::kArithmetic);
        else Binary([](std::int32_t a, std::int32_t b) { return a % b; });
        break;
    case Vok::ineg: SetTop(Word16(-Signed(Top()))); vm.pc += 1; break;
    case Vok::ior: Binary([](std::int32_t a, std::int32_t b) { return a | b; }); break;
    case Vok::iand: Binary([](std::int32_t a, std::int32_t b) { return a & b; }); break;
    case Vok::ixor: Binary([](std::int32_t a, std::int32_t b) { return a ^ b; }); break;
    // Shifts take the distance's low five bits, as on the JDK; an int is 16 bits.
    case Vok::ishl:
        Binary([](std::int32_t a, std::int32_t b) { return static_cast<std::int64_t>(static_cast<std::uint32_t>(a) << (b & 31)); });
        break;
    case Vok::ishr: Binary([](std::int32_t a, std::int32_t b) { return a >> std::min(b & 31, 15); }); break;
    case Vok::iushr:
        Binary([](std::int32_t a, std::int32_t b) { return static_cast<std::int64_t>(static_cast<std::uint16_t>(a) >> (b & 31)); });
        break;
    case Vok::i2b: SetTop(Word16(static_cast<std::int8_t>(Top()))); vm.pc += 1; break;
    case Vok::goto_: Jump(Word1()); break;
    case Vok::arraylength:
        if (Top() == 0) {
            Error(VokMachine::kNullPointer);
            break;
        }
        SetTop(Get(Top() + 2));
        vm.pc += 1;
        break;
    case Vok::athrow: {
        const std::uint32_t ref = Top();
        if (ref == 0) Error(VokMachine::kNullPointer);
        else Slow([&] { vm.Throw(ref, at); });
        break;
    }
    case Vok::checkcast: vm.pc += 3; break;   // the image names no class to check
    case Vok::instanceof: {
        const std::uint32_t ref = Top();
        SetTop(ref != 0 && vm.IsInstance(Get(ref), Word1()) ? 1 : 0);
        vm.pc += 3;
        break;
    }
    case Vok::wide: Wide(); break;
    case Vok::iinc: {
        const std::uint64_t local = Local(Byte1());
        const auto step = static_cast<std::uint16_t>(static_cast<std::int8_t>(ram[at + 2]));
        KeepCarry(Get(local), step, false);
        Put(local, Get(local) + step);
        vm.pc += 3;
        break;
    }
    case Vok::getfield:
        if (Top() == 0) {
            Error(VokMachine::kNullPointer);
            break;
        }
        SetTop(Get(Top() + Word1()));
        vm.pc += 3;
        break;
    case Vok::putfield: {
        const std::uint32_t ref = Get(vm.sp - 4);
        if (ref == 0) {
            Error(VokMachine::kNullPointer);
            break;
        }
        Put(ref + Word1(), Top());
        vm.sp -= 4;
        vm.pc += 3;
        break;
    }
    case Vok::new_: {
        const std::uint32_t classOffset = Word1();
        std::uint32_t address = 0;
        bool made = false;
        Slow([&] { made = vm.Allocate(2u + ram[classOffset + 2], address); });
        if (!made) break;
        StoreWord(ram + address, static_cast<std::uint16_t>(classOffset));
        Push(address);
        vm.pc += 3;
        break;
    }
    case Vok::newarray: NewArray(true); break;
    case Vok::anewarray: NewArray(false); break;
    case Vok::iaload: {
        const std::uint32_t index = Get(vm.sp - 2), ref = Get(vm.sp - 4);
        if (!InArray(ref, index)) break;
        vm.sp -= 2;
        SetTop(Get(ref + 4 + 2 * index));
        vm.pc += 1;
        break;
    }
    case Vok::baload: {
        const std::uint32_t index = Get(vm.sp - 2), ref = Get(vm.sp - 4);
        if (!InArray(ref, index)) break;
        vm.sp -= 2;
        SetTop(Word16(static_cast<std::int8_t>(ram[ref + 4 + index])));
        vm.pc += 1;
        break;
    }
    case Vok::iastore: {
        const std::uint32_t index = Get(vm.sp - 4), ref = Get(vm.sp - 6);
        if (!InArray(ref, index)) break;
        Put(ref + 4 + 2 * index, Top());
        vm.sp -= 6;
        vm.pc += 1;
        break;
    }
    case Vok::bastore: {
        const std::uint32_t index = Get(vm.sp - 4), ref = Get(vm.sp - 6);
        if (!InArray(ref, index)) break;
        ram[ref + 4 + index] = static_cast<std::uint8_t>(Top());
        vm.Wrote(ref + 4 + index);
        vm.sp -= 6;
        vm.pc += 1;
        break;
    }
    case Vok::ldc: Push(Get(vm.stringTable + 2 * Byte1())); vm.pc += 2; break;
    case Vok::ldc_w: Push(Get(vm.stringTable + 2 * ram[at + 2])); vm.pc += 3; break;
    case Vok::jsr: Push(at + 3); Jump(Word1()); break;
    case Vok::ret: vm.pc = Get(Local(Byte1())); break;
    case Vok::tableswitch: TableSwitch(); break;
    case Vok::lookupswitch: LookupSwitch(); break;
    default:   // invokeinterface, ldc2_w, and bytes that are no VOK opcode
        Slow([&] { vm.Fault(ram[at], at); });
        break;
    }
}

void ReferenceDispatch::Interpreter::Wide()
{
    const std::uint32_t at = vm.pc;
    const std::uint32_t index = Get(at + 2);
    switch (static_cast<Vok>(ram[at + 1])) {
    case Vok::iload: Load(index, 4); break;
    case Vok::istore: Store(index, 4); break;
    case Vok::ret: vm.pc = Get(Local(index)); break;
    case Vok::iinc: {
        const std::uint64_t local = Local(index);
        KeepCarry(Get(local), Get(at + 4), false);
        Put(local, Get(local) + Get(at + 4));
        vm.pc += 6;
        break;
    }
    default: Slow([&] { vm.Fault(ram[at + 1], at); }); break;
    }
}

void ReferenceDispatch::Interpreter::TableSwitch()
{
    const std::uint32_t at = vm.pc;
    const std::int32_t key = Signed(Pop());
    const std::int32_t k = key - Signed(Get(at + 3));
    const std::int32_t span = Get(at + 5);
    const std::uint32_t offsetAt = k >= 0 && k <= span ? at + 7 + 2 * static_cast<std::uint32_t>(k) : at + 1;
    vm.pc = at + 1;
    Jump(Get(offsetAt));
}

void ReferenceDispatch::Interpreter::LookupSwitch()
{
    const std::uint32_t at = vm.pc;
    const std::uint16_t key = Pop();
    const std::uint32_t pairs = Get(at + 3);
    std::uint32_t offsetAt = at + 1;
    std::uint32_t k = 0;
    for (; k < pairs; ++k) {
        const std::uint32_t pair = (at + 5 + 4 * k) & 0xFFFF;
        if (Get(pair) == key) {
            offsetAt = pair + 2;
            break;
        }
    }
    // A long scan takes the module time too.
    left -= std::min<std::uint64_t>(left, k / VokMachine::kScansPerInstruction);
    vm.pc = at + 1;
    Jump(Get(offsetAt));
}

void ReferenceDispatch::Interpreter::NewArray(bool isNewarray)
{
    const std::int32_t count = Signed(Top());
    if (count < 0) {
        Error(VokMachine::kNegativeArraySize);
        return;
    }
    const bool bytes = isNewarray && Byte1() == 1;
    std::uint32_t address = 0;
    bool made = false;
    Slow([&] { made = vm.Allocate(4u + static_cast<std::uint32_t>(count) * (bytes ? 1 : 2), address); });
    if (!made) return;
    StoreWord(ram + address, static_cast<std::uint16_t>(vm.objectClass));
    StoreWord(ram + address + 2, static_cast<std::uint16_t>(count));
    SetTop(address);
    vm.pc += isNewarray ? 2 : 3;
}

VokMachine::Halt ReferenceDispatch::Run(VokMachine& machine, std::uint64_t budget)
{
    if (machine.state != VokMachine::State::Ready)
        return machine.state == VokMachine::State::Faulted ? VokMachine::Halt::BadOpcode : VokMachine::Halt::Ended;
    VokMachine::Halt halt = VokMachine::Halt::Budget;
    while (budget > 0) {
        const std::uint64_t piece = std::min(budget, machine.InstructionsBefore(machine.board.NextMemoryEvent()));
        Interpreter interpreter(machine, piece);
        halt = interpreter.Run();
        const std::uint64_t used = piece - interpreter.Left();
        budget -= std::min(budget, used);
        if (halt != VokMachine::Halt::Budget || used == 0) break;
    }
    return halt;
}
