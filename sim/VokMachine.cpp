// VokMachine: the dispatch loop. One VOK instruction per case; the loop keeps its
// registers in locals and leaves every rare path (natives, exceptions, allocation,
// faults) to helpers that work on the saved registers.
#include "VokMachine.h"

#include "Bytecode.h"
#include "Words.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kNull = 0;

inline std::int16_t S16(std::uint32_t v) { return static_cast<std::int16_t>(v); }

// Steps of a scan (switch pairs, handler entries, frames) that cost one instruction.
constexpr std::uint64_t kScansPerInstruction = 8;

} // namespace

// Registers live in locals; SAVE hands them to a helper, LOAD takes them back.
#define SAVE() (pc = rpc, sp = rsp, fp = rfp, method = rmethod, sliceLeft = left)
#define LOAD() (rpc = pc, rsp = sp, rfp = fp, rmethod = method, limit = stackLimit)
#define PUSH(v) (StoreWord(m + rsp, static_cast<std::uint16_t>(v)), rsp += 2)
#define POP() (rsp -= 2, LoadWord(m + rsp))
#define TOP() LoadWord(m + rsp - 2)
#define SET_TOP(v) StoreWord(m + rsp - 2, static_cast<std::uint16_t>(v))
#define LOCAL(i) (m + rfp + 2 * (i))
#define OPERAND8() m[rpc + 1]
#define OPERAND16() LoadWord(m + rpc + 1)
#define BRANCH(cond)                                                                      \
    do {                                                                                  \
        if (cond) rpc += static_cast<std::uint32_t>(S16(OPERAND16()));                    \
        else rpc += 3;                                                                    \
    } while (0)
// Leaves the loop body for a helper's verdict: go on where the helper left the
// registers, or stop when it ended, faulted or asked to pause.
#define SLOW(call)                                                                        \
    do {                                                                                  \
        SAVE();                                                                           \
        call;                                                                             \
        goto resume;                                                                      \
    } while (0)
#define VM_ERROR(code) SLOW(RaiseVmError(code, rpc))
#define BINARY(expr)                                                                      \
    do {                                                                                  \
        const std::int32_t b = S16(POP());                                                \
        const std::int32_t a = S16(TOP());                                                \
        (void)a; (void)b;                                                                 \
        SET_TOP(expr);                                                                    \
        rpc += 1;                                                                         \
    } while (0)

template <bool Traced>
VokMachine::Halt VokMachine::Execute(std::uint64_t budget)
{
    std::uint8_t* const m = mem.get();
    const std::uint32_t lo = stackBase;
    std::uint32_t rpc, rsp, rfp, rmethod, limit;
    std::uint64_t left = budget;
    bool first = true;
    pendingHalt = Halt::Budget;
    LOAD();

    while (left) {
        rpc &= 0xFFFF;
        // The stack stays between its base and the heap's reserve; a method that pushes
        // without end or pops below its frame is stopped here, before it can do harm.
        if (rsp - lo > limit - lo) [[unlikely]] SLOW(StackOutOfRange());
        if constexpr (Traced) {
            if (!first && breakpoints->test(rpc)) {
                SAVE();
                pendingHalt = Halt::Breakpoint;
                break;
            }
            first = false;
        }
        --left;
        switch (static_cast<Vok>(m[rpc])) {
        case Vok::nop: rpc += 1; break;
        case Vok::iconst_m1: PUSH(-1); rpc += 1; break;
        case Vok::iconst_0: PUSH(0); rpc += 1; break;
        case Vok::iconst_1: PUSH(1); rpc += 1; break;
        case Vok::iconst_2: PUSH(2); rpc += 1; break;
        case Vok::iconst_3: PUSH(3); rpc += 1; break;
        case Vok::iconst_4: PUSH(4); rpc += 1; break;
        case Vok::iconst_5: PUSH(5); rpc += 1; break;
        case Vok::bipush: PUSH(static_cast<std::int8_t>(OPERAND8())); rpc += 2; break;
        case Vok::sipush: PUSH(OPERAND16()); rpc += 3; break;
        case Vok::iload: PUSH(LoadWord(LOCAL(OPERAND8()))); rpc += 2; break;
        case Vok::iload_0: PUSH(LoadWord(LOCAL(0))); rpc += 1; break;
        case Vok::iload_1: PUSH(LoadWord(LOCAL(1))); rpc += 1; break;
        case Vok::iload_2: PUSH(LoadWord(LOCAL(2))); rpc += 1; break;
        case Vok::iload_3: PUSH(LoadWord(LOCAL(3))); rpc += 1; break;
        case Vok::istore: StoreWord(LOCAL(OPERAND8()), POP()); rpc += 2; break;
        case Vok::istore_0: StoreWord(LOCAL(0), POP()); rpc += 1; break;
        case Vok::istore_1: StoreWord(LOCAL(1), POP()); rpc += 1; break;
        case Vok::istore_2: StoreWord(LOCAL(2), POP()); rpc += 1; break;
        case Vok::istore_3: StoreWord(LOCAL(3), POP()); rpc += 1; break;
        case Vok::ifeq: BRANCH(POP() == 0); break;
        case Vok::ifne: BRANCH(POP() != 0); break;
        case Vok::iflt: BRANCH(S16(POP()) < 0); break;
        case Vok::ifle: BRANCH(S16(POP()) <= 0); break;
        case Vok::ifgt: BRANCH(S16(POP()) > 0); break;
        case Vok::ifge: BRANCH(S16(POP()) >= 0); break;
        case Vok::if_icmpeq: { const auto b = POP(); BRANCH(POP() == b); break; }
        case Vok::if_icmpne: { const auto b = POP(); BRANCH(POP() != b); break; }
        case Vok::if_icmplt: { const auto b = S16(POP()); BRANCH(S16(POP()) < b); break; }
        case Vok::if_icmpge: { const auto b = S16(POP()); BRANCH(S16(POP()) >= b); break; }
        case Vok::if_icmpgt: { const auto b = S16(POP()); BRANCH(S16(POP()) > b); break; }
        case Vok::if_icmple: { const auto b = S16(POP()); BRANCH(S16(POP()) <= b); break; }
        case Vok::if_acmpeq: { const auto b = POP(); BRANCH(POP() == b); break; }
        case Vok::if_acmpne: { const auto b = POP(); BRANCH(POP() != b); break; }

        case Vok::ireturn:
        case Vok::return_: {
            const bool withValue = m[rpc] == static_cast<std::uint8_t>(Vok::ireturn);
            const std::uint16_t value = withValue ? TOP() : 0;
            const std::uint32_t link = rfp + 2 * LocalWords(rmethod);
            const std::uint32_t callerMethod = LoadWord(m + link);
            const std::uint32_t callerFp = LoadWord(m + link + 2);
            if (callerMethod == 0xFFFF || rmethod == throwVmRecord || callerFp < lo || callerFp >= rfp)
                SLOW(Return(withValue));
            rsp = rfp;
            rpc = LoadWord(m + link + 4);
            rfp = callerFp;
            rmethod = callerMethod;
            if (withValue) PUSH(value);
            break;
        }
        case Vok::invokevirtual: {
            // The receiver lies below the parameters; a count reaching below the stack's
            // base is a broken image (rsp >= lo here).
            if (OPERAND8() > rsp - lo) SLOW(Fault(m[rpc], rpc));
            const std::uint32_t receiver = LoadWord(m + rsp - OPERAND8());
            if (receiver == kNull) VM_ERROR(kNullPointer);
            const std::uint32_t record = LoadWord(m + receiver) + m[rpc + 2];
            SLOW(Invoke(record, rpc + 3));
        }
        case Vok::invokestatic: {
            const std::uint32_t record = OPERAND16();
            const std::uint32_t parameterWords = VokImage::ParameterWords(m[record + VokImage::kParametersAt]);
            // Natives, too few words for the parameters and no room for the frame go the
            // slow way, which faults or raises the error. Compared before subtracting:
            // the new frame pointer must not wrap below zero.
            if ((m[record + VokImage::kFlagsAt] & VokImage::kNativeFlag) || rsp - lo < 2 * parameterWords)
                SLOW(Invoke(record, rpc + 3));
            const std::uint32_t newFp = rsp - 2 * parameterWords;
            const std::uint32_t linkAt = newFp + 2 * (parameterWords + (m[record + VokImage::kLocalsAt] >> 1));
            if (linkAt + 6 > limit) SLOW(Invoke(record, rpc + 3));
            std::memset(m + rsp, 0, linkAt - rsp);
            StoreWord(m + linkAt, static_cast<std::uint16_t>(rmethod));
            StoreWord(m + linkAt + 2, static_cast<std::uint16_t>(rfp));
            StoreWord(m + linkAt + 4, static_cast<std::uint16_t>(rpc + 3));
            rfp = newFp;
            rsp = linkAt + 6;
            rmethod = record;
            rpc = LoadWord(m + record + VokImage::kCodeAt);
            break;
        }
        case Vok::getstatic: PUSH(LoadWord(m + staticBase + OPERAND16())); rpc += 3; break;
        case Vok::putstatic: StoreWord(m + staticBase + OPERAND16(), POP()); rpc += 3; break;

        case Vok::pop: rsp -= 2; rpc += 1; break;
        case Vok::pop2: rsp -= 4; rpc += 1; break;
        case Vok::dup: PUSH(TOP()); rpc += 1; break;
        case Vok::dup_x1: {
            const auto v1 = POP(), v2 = POP();
            PUSH(v1); PUSH(v2); PUSH(v1);
            rpc += 1;
            break;
        }
        case Vok::dup_x2: {
            const auto v1 = POP(), v2 = POP(), v3 = POP();
            PUSH(v1); PUSH(v3); PUSH(v2); PUSH(v1);
            rpc += 1;
            break;
        }
        case Vok::dup2: {
            const auto v1 = POP(), v2 = POP();
            PUSH(v2); PUSH(v1); PUSH(v2); PUSH(v1);
            rpc += 1;
            break;
        }
        case Vok::dup2_x1: {
            const auto v1 = POP(), v2 = POP(), v3 = POP();
            PUSH(v2); PUSH(v1); PUSH(v3); PUSH(v2); PUSH(v1);
            rpc += 1;
            break;
        }
        case Vok::dup2_x2: {
            const auto v1 = POP(), v2 = POP(), v3 = POP(), v4 = POP();
            PUSH(v2); PUSH(v1); PUSH(v4); PUSH(v3); PUSH(v2); PUSH(v1);
            rpc += 1;
            break;
        }
        case Vok::swap: {
            const auto v1 = POP(), v2 = POP();
            PUSH(v1); PUSH(v2);
            rpc += 1;
            break;
        }
        case Vok::iadd:
            carryA = LoadWord(m + rsp - 4); carryB = TOP(); carrySubtract = false;
            BINARY(a + b);
            break;
        case Vok::isub:
            carryA = LoadWord(m + rsp - 4); carryB = TOP(); carrySubtract = true;
            BINARY(a - b);
            break;
        case Vok::ineg: SET_TOP(-S16(TOP())); rpc += 1; break;
        case Vok::ior: BINARY(a | b); break;
        case Vok::iand: BINARY(a & b); break;
        case Vok::ixor: BINARY(a ^ b); break;
        case Vok::ishl: BINARY(static_cast<std::uint32_t>(a) << (b & 31)); break;
        case Vok::ishr: BINARY(a >> ((b & 31) > 15 ? 15 : (b & 31))); break;
        case Vok::iushr: BINARY(static_cast<std::uint32_t>(static_cast<std::uint16_t>(a)) >> (b & 31)); break;
        case Vok::i2b: SET_TOP(static_cast<std::int8_t>(TOP())); rpc += 1; break;
        case Vok::imul: BINARY(a * b); break;
        case Vok::idiv:
            if (TOP() == 0) VM_ERROR(kArithmetic);
            BINARY(a / b);
            break;
        case Vok::irem:
            if (TOP() == 0) VM_ERROR(kArithmetic);
            BINARY(a % b);
            break;
        case Vok::goto_: rpc += static_cast<std::uint32_t>(S16(OPERAND16())); break;

        case Vok::arraylength: {
            const std::uint32_t ref = TOP();
            if (ref == kNull) VM_ERROR(kNullPointer);
            SET_TOP(LoadWord(m + ref + 2));
            rpc += 1;
            break;
        }
        case Vok::athrow: {
            const std::uint32_t ref = TOP();
            if (ref == kNull) VM_ERROR(kNullPointer);
            SLOW(Throw(ref, rpc));
        }
        case Vok::checkcast: rpc += 3; break;   // the image names no class to check
        case Vok::instanceof: {
            const std::uint32_t ref = TOP();
            SET_TOP(ref != kNull && IsInstance(LoadWord(m + ref), OPERAND16()) ? 1 : 0);
            rpc += 3;
            break;
        }
        case Vok::wide: {
            const std::uint32_t index = LoadWord(m + rpc + 2);
            switch (static_cast<Vok>(m[rpc + 1])) {
            case Vok::iload: PUSH(LoadWord(LOCAL(index))); rpc += 4; break;
            case Vok::istore: StoreWord(LOCAL(index), POP()); rpc += 4; break;
            case Vok::ret: rpc = LoadWord(LOCAL(index)); break;
            case Vok::iinc: {
                std::uint8_t* local = LOCAL(index);
                carryA = LoadWord(local); carryB = LoadWord(m + rpc + 4); carrySubtract = false;
                StoreWord(local, static_cast<std::uint16_t>(carryA + carryB));
                rpc += 6;
                break;
            }
            default: SLOW(Fault(m[rpc + 1], rpc));
            }
            break;
        }
        case Vok::iinc: {
            std::uint8_t* local = LOCAL(OPERAND8());
            carryA = LoadWord(local);
            carryB = static_cast<std::uint16_t>(static_cast<std::int8_t>(m[rpc + 2]));
            carrySubtract = false;
            StoreWord(local, static_cast<std::uint16_t>(carryA + carryB));
            rpc += 3;
            break;
        }
        case Vok::getfield: {
            const std::uint32_t ref = TOP();
            if (ref == kNull) VM_ERROR(kNullPointer);
            SET_TOP(LoadWord(m + ref + OPERAND16()));
            rpc += 3;
            break;
        }
        case Vok::putfield: {
            const std::uint32_t ref = LoadWord(m + rsp - 4);
            if (ref == kNull) VM_ERROR(kNullPointer);
            StoreWord(m + ref + OPERAND16(), TOP());
            rsp -= 4;
            rpc += 3;
            break;
        }
        case Vok::new_: {
            const std::uint32_t classOffset = OPERAND16();
            std::uint32_t address = 0;
            SAVE();
            if (!Allocate(2u + m[classOffset + 2], address)) goto resume;
            LOAD();
            StoreWord(m + address, static_cast<std::uint16_t>(classOffset));
            PUSH(address);
            rpc += 3;
            break;
        }
        case Vok::newarray:
        case Vok::anewarray: {
            const std::int32_t count = S16(TOP());
            if (count < 0) VM_ERROR(kNegativeArraySize);
            const bool isNewarray = m[rpc] == static_cast<std::uint8_t>(Vok::newarray);
            const bool bytes = isNewarray && OPERAND8() == 1;
            std::uint32_t address = 0;
            SAVE();
            if (!Allocate(4u + static_cast<std::uint32_t>(count) * (bytes ? 1 : 2), address)) goto resume;
            LOAD();
            StoreWord(m + address, static_cast<std::uint16_t>(objectClass));
            StoreWord(m + address + 2, static_cast<std::uint16_t>(count));
            SET_TOP(address);
            rpc += isNewarray ? 2 : 3;
            break;
        }
        case Vok::iaload: {
            const std::uint32_t index = LoadWord(m + rsp - 2), ref = LoadWord(m + rsp - 4);
            if (ref == kNull) VM_ERROR(kNullPointer);
            if (index >= LoadWord(m + ref + 2)) VM_ERROR(kArrayIndex);
            rsp -= 2;
            SET_TOP(LoadWord(m + ref + 4 + 2 * index));
            rpc += 1;
            break;
        }
        case Vok::iastore: {
            const std::uint32_t index = LoadWord(m + rsp - 4), ref = LoadWord(m + rsp - 6);
            if (ref == kNull) VM_ERROR(kNullPointer);
            if (index >= LoadWord(m + ref + 2)) VM_ERROR(kArrayIndex);
            StoreWord(m + ref + 4 + 2 * index, TOP());
            rsp -= 6;
            rpc += 1;
            break;
        }
        case Vok::baload: {
            const std::uint32_t index = LoadWord(m + rsp - 2), ref = LoadWord(m + rsp - 4);
            if (ref == kNull) VM_ERROR(kNullPointer);
            if (index >= LoadWord(m + ref + 2)) VM_ERROR(kArrayIndex);
            rsp -= 2;
            SET_TOP(static_cast<std::int8_t>(m[ref + 4 + index]));
            rpc += 1;
            break;
        }
        case Vok::bastore: {
            const std::uint32_t index = LoadWord(m + rsp - 4), ref = LoadWord(m + rsp - 6);
            if (ref == kNull) VM_ERROR(kNullPointer);
            if (index >= LoadWord(m + ref + 2)) VM_ERROR(kArrayIndex);
            m[ref + 4 + index] = static_cast<std::uint8_t>(TOP());
            rsp -= 6;
            rpc += 1;
            break;
        }
        case Vok::ldc: PUSH(LoadWord(m + stringTable + 2 * OPERAND8())); rpc += 2; break;
        case Vok::ldc_w: PUSH(LoadWord(m + stringTable + 2 * m[rpc + 2])); rpc += 3; break;
        case Vok::jsr:
            PUSH(rpc + 3);
            rpc += static_cast<std::uint32_t>(S16(OPERAND16()));
            break;
        case Vok::ret: rpc = LoadWord(LOCAL(OPERAND8())); break;
        case Vok::tableswitch: {
            const std::int32_t key = S16(POP());
            const std::int32_t low = S16(LoadWord(m + rpc + 3));
            const std::int32_t span = LoadWord(m + rpc + 5);
            const std::int32_t k = key - low;
            const std::uint32_t at = (k >= 0 && k <= span) ? rpc + 7 + 2 * static_cast<std::uint32_t>(k) : rpc + 1;
            rpc += 1 + static_cast<std::uint32_t>(S16(LoadWord(m + at)));
            break;
        }
        case Vok::lookupswitch: {
            const std::uint16_t key = POP();
            const std::uint32_t pairs = LoadWord(m + rpc + 3);
            std::uint32_t at = rpc + 1;
            std::uint32_t k = 0;
            for (; k < pairs; ++k) {
                const std::uint32_t pair = (rpc + 5 + 4 * k) & 0xFFFF;
                if (LoadWord(m + pair) == key) {
                    at = pair + 2;
                    break;
                }
            }
            // A long scan is charged to the budget (it takes the module time too), so that
            // an image's 65535 pairs cannot make a slice last for seconds.
            left -= std::min<std::uint64_t>(left, k / kScansPerInstruction);
            rpc += 1 + static_cast<std::uint32_t>(S16(LoadWord(m + at)));
            break;
        }
        default:
            // invokeinterface, ldc2_w, and bytes that are no VOK opcode at all.
            SLOW(Fault(m[rpc], rpc));
        }
        continue;

    resume:
        LOAD();
        left -= std::min(left, extraWork / kScansPerInstruction);
        extraWork = 0;
        if (pendingHalt != Halt::Budget) break;
    }
    if (pendingHalt == Halt::Budget) SAVE();
    const std::uint64_t ran = budget - left;
    executed += ran;
    nanosCarried += ran * kNanosPerInstruction;
    board.Advance(nanosCarried / 1000);
    nanosCarried %= 1000;
    return pendingHalt;
}

VokMachine::Halt VokMachine::Run(std::uint64_t budget)
{
    if (state != State::Ready) return state == State::Faulted ? Halt::BadOpcode : Halt::Ended;
    const Halt halt = hasBreakpoints ? Execute<true>(budget) : Execute<false>(budget);
    ServePeripherals();
    return halt;
}
