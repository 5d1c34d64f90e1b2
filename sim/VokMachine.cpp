// VokMachine: the dispatch loop. One VOK instruction per handler; the loop keeps its
// registers in locals and leaves every rare path (natives, exceptions, allocation,
// faults) to helpers that work on the saved registers. With GCC or Clang each handler
// checks the budget and the stack and jumps straight to the next one, through a table
// of the code decoded as it is first run, where a push and what takes it can be one
// fused handler (VokFused.inc); elsewhere a switch. Timing note: on the machines
// measured, the chain from one pc to the next sets the pace. A handler whose next pc
// waits on a load (an operand, an entry's field) holds up the jumps after it; one that
// adds a constant lets them run ahead. Past that, fewer jumps and fewer host
// instructions both pay; a larger loop can cost more than it saves, as GCC then keeps
// fewer of the registers in registers.
#include "VokMachine.h"

#include "Bytecode.h"
#include "Words.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

// GCC and Clang can jump through a table of label addresses (-DVOK_THREADED=0 builds
// the switch instead).
#ifndef VOK_THREADED
#if defined(__GNUC__)
#define VOK_THREADED 1
#else
#define VOK_THREADED 0
#endif
#endif

namespace {

constexpr std::uint32_t kNull = 0;

inline std::int16_t S16(std::uint32_t v) { return static_cast<std::int16_t>(v); }

constexpr unsigned Op(Vok v) { return static_cast<std::uint8_t>(v); }

// Decoded entries stay below the stack base by this much: an instruction that pops an
// empty stack (a broken image) writes a few bytes below it, and a fused pair reads the
// opcode after its first part.
constexpr std::uint32_t kUndecodedBelowStack = 16;
static_assert(kUndecodedBelowStack < VokImage::kHeaderSize, "a runnable image's stack base lies above it");
// The longest fused group's decoded bytes (seven of pushes, the taker and the
// instruction paired with it) less one: a store this far before an entry's address can
// change what its group was decoded from.
constexpr std::uint64_t kFusedReach = 8;

// The decoded entries a word or byte stored at address can change.
inline void ForgetDecoded(VokMachine::DecodedCode* code, std::uint64_t address)
{
    for (std::uint64_t at = address > kFusedReach ? address - kFusedReach : 0; at <= address + 1; ++at)
        code->handlers[at] = code->undecoded;
}

#include "VokFused.inc"

} // namespace

// Registers live in locals; SAVE hands them to a helper, LOAD takes them back.
#define SAVE() (pc = rpc & 0xFFFF, sp = rsp, fp = rfp, method = rmethod, sliceLeft = left)
#define LOAD() (rpc = pc, rsp = sp, rfp = fp, rmethod = method, limit = stackLimit, room = limit - lo)
#define PUSH(v) (StoreWord(m + rsp, static_cast<std::uint16_t>(v)), rsp += 2)
#define POP() (rsp -= 2, LoadWord(m + rsp))
#define TOP() LoadWord(m + rsp - 2)
#define SET_TOP(v) StoreWord(m + rsp - 2, static_cast<std::uint16_t>(v))
#define LOCAL(i) (m + rfp + 2 * static_cast<std::uint64_t>(i))
#define OPERAND8() m[rpc + 1]
#define OPERAND16() LoadWord(m + rpc + 1)
#define BRANCH(cond)                                                                      \
    do {                                                                                  \
        if (cond) rpc = (rpc + static_cast<std::uint32_t>(S16(OPERAND16()))) & 0xFFFF;    \
        else rpc += 3;                                                                    \
    } while (0)
#if VOK_THREADED
// The next instruction's checks, repeated at the end of every handler. A handler that
// leaves sp where it found it skips the stack's check: sp passed it when it started.
// One that only pushed cannot have gone below the base, one that only popped cannot
// have passed the limit.
// The budget is counted down and tested in one step; one already spent wraps below
// zero, and spent puts it back. A jump by an offset wraps pc itself; a step past the
// last address reads the decoded code's tail, which leads to op_decode, which wraps it:
// the mask is off the path from one pc to the next.
#define DISPATCH(stackOutside)                                                            \
    do {                                                                                  \
        if (Traced) goto next;                                                            \
        if (stackOutside) [[unlikely]] goto next;                                         \
        if (static_cast<std::int64_t>(--left) < 0) [[unlikely]] goto spent;               \
        if (Counting) ++instructionCounts[rpc & 0xFFFF];                                  \
        JUMP();                                                                           \
    } while (0)
#define NEXT() DISPATCH(rsp - lo > room)
#define NEXT_SAME_SP() DISPATCH(false)
#define NEXT_PUSHED() DISPATCH(rsp > limit)
#define NEXT_POPPED() DISPATCH(rsp < lo)
#define NEXT_GROUP() DISPATCH(false)
// The next handler: the fast loop reads it from the decoded code, one load that needs
// only pc; the checking loop never gets here.
#define JUMP() goto *(Traced ? table[m[rpc]] : code->handlers[rpc])
// A store below the stack base may have changed an instruction: its entries are decoded
// again when reached. The checking loop does not use them; it leaves them to be cleared
// when the fast loop next starts.
#define STORED_AT(address)                                                                \
    do {                                                                                  \
        if ((address) < lo) [[unlikely]] {                                                \
            if (Traced) codeWritten = true;                                               \
            else ForgetDecoded(code, address);                                            \
        }                                                                                 \
    } while (0)
#define CASE(name) op_##name
#else
#define STORED_AT(address) (void)0
#define NEXT() goto next
#define NEXT_SAME_SP() goto next
#define NEXT_PUSHED() goto next
#define NEXT_POPPED() goto next
#define CASE(name) case Vok::name
#endif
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
#define DO_LOAD(index, length) (PUSH(LoadWord(LOCAL(index))), rpc += (length))
#define DO_CONST(value) (PUSH(value), rpc += 1)
template <VokMachine::Loop Kind>
VokMachine::Halt VokMachine::Execute(std::uint64_t budget)
{
    // Every instruction of the checking loop goes through next:, where its checks are
    // done; the fast and counting loops jump from handler to handler, the counting loop
    // counting as it goes (a fused group counts each of its parts).
    // The checking loop counts too while counting is on.
    constexpr bool Traced = Kind == Loop::Checking;
    constexpr bool Counting = Kind == Loop::Counting;
    // In locals: the machine's stores through m could alias the members.
    std::uint64_t* const instructionCounts = counts ? counts->instructions.data() : nullptr;
    std::uint64_t* const entryCounts = counts ? counts->entries.data() : nullptr;
    // The budget counts down as a signed number (see DISPATCH): a larger one runs part.
    budget = std::min<std::uint64_t>(budget, std::numeric_limits<std::int64_t>::max());
    std::uint8_t* const m = mem.get();
    const std::uint32_t lo = stackBase;
    // Host-width registers: the handlers index memory with them without widening first.
    std::uint64_t rpc, rsp, rfp, rmethod, limit, room;
    std::uint32_t record = 0;   // the method a call goes to
    std::uint64_t left = budget;
    bool first = !checkFirstBreakpoint;
    timeLeft = budget;
    pendingHalt = Halt::Budget;
    LOAD();

#if VOK_THREADED
    // One jump per handler instead of the switch's single shared one: each opcode's
    // successor is predicted on its own.
    void* table[256];
    std::fill(std::begin(table), std::end(table), &&op_bad);
#define VOK_LABEL(name) table[static_cast<std::uint8_t>(Vok::name)] = &&op_##name;
    VOK_OPCODES(VOK_LABEL)
#undef VOK_LABEL
    // The decoded code (see the header): an undecoded entry leads to op_decode; a loop
    // instance that did not fill it, or a slow path's store below the stack base, has
    // it cleared.
    const void* const decodeEntry = &&op_decode;
    DecodedCode* code = nullptr;
    void* fusedLabels[kFusedKinds][kFusedTakers];
    {
        void** out = &fusedLabels[0][0];
        VOK_FUSED_LABELS(out)
    }
    const std::uint32_t decodedEnd = lo - kUndecodedBelowStack;
    if constexpr (!Traced) {
        if (!decoded) decoded = NewDecoded();
        if (decoded->undecoded != decodeEntry) {
            // Filled by another instance of the loop (or never): every entry anew.
            decoded->undecoded = decodeEntry;
            std::fill(std::begin(decoded->handlers), std::end(decoded->handlers), decodeEntry);
            codeWritten = false;
        }
        if (codeWritten) ClearDecoded();
        code = decoded.get();
    }
#endif

next:
    if (!left) goto out;
    rpc &= 0xFFFF;
    // The stack stays between its base and the heap's reserve; a method that pushes
    // without end or pops below its frame is stopped here, before it can do harm.
    if (rsp - lo > room) [[unlikely]] SLOW(StackOutOfRange());
    if constexpr (Traced) {
        if (!first && breakpoints->test(rpc)) {
            SAVE();
            pendingHalt = Halt::Breakpoint;
            goto out;
        }
        first = false;
    }
    --left;
    if (Counting || (Traced && instructionCounts)) ++instructionCounts[rpc];
#if VOK_THREADED
    goto *table[m[rpc]];
    {
#else
    switch (static_cast<Vok>(m[rpc])) {
#endif
        CASE(nop): rpc += 1; NEXT_SAME_SP();
        CASE(iconst_m1): DO_CONST(-1); NEXT_PUSHED();
        CASE(iconst_0): DO_CONST(0); NEXT_PUSHED();
        CASE(iconst_1): DO_CONST(1); NEXT_PUSHED();
        CASE(iconst_2): DO_CONST(2); NEXT_PUSHED();
        CASE(iconst_3): DO_CONST(3); NEXT_PUSHED();
        CASE(iconst_4): DO_CONST(4); NEXT_PUSHED();
        CASE(iconst_5): DO_CONST(5); NEXT_PUSHED();
        CASE(bipush): PUSH(static_cast<std::int8_t>(OPERAND8())); rpc += 2; NEXT_PUSHED();
        CASE(sipush): PUSH(OPERAND16()); rpc += 3; NEXT_PUSHED();
        CASE(iload): DO_LOAD(OPERAND8(), 2); NEXT_PUSHED();
        CASE(iload_0): DO_LOAD(0, 1); NEXT_PUSHED();
        CASE(iload_1): DO_LOAD(1, 1); NEXT_PUSHED();
        CASE(iload_2): DO_LOAD(2, 1); NEXT_PUSHED();
        CASE(iload_3): DO_LOAD(3, 1); NEXT_PUSHED();
        CASE(istore): StoreWord(LOCAL(OPERAND8()), POP()); rpc += 2; NEXT_POPPED();
        CASE(istore_0): StoreWord(LOCAL(0), POP()); rpc += 1; NEXT_POPPED();
        CASE(istore_1): StoreWord(LOCAL(1), POP()); rpc += 1; NEXT_POPPED();
        CASE(istore_2): StoreWord(LOCAL(2), POP()); rpc += 1; NEXT_POPPED();
        CASE(istore_3): StoreWord(LOCAL(3), POP()); rpc += 1; NEXT_POPPED();
        CASE(ifeq): BRANCH(POP() == 0); NEXT_POPPED();
        CASE(ifne): BRANCH(POP() != 0); NEXT_POPPED();
        CASE(iflt): BRANCH(S16(POP()) < 0); NEXT_POPPED();
        CASE(ifle): BRANCH(S16(POP()) <= 0); NEXT_POPPED();
        CASE(ifgt): BRANCH(S16(POP()) > 0); NEXT_POPPED();
        CASE(ifge): BRANCH(S16(POP()) >= 0); NEXT_POPPED();
        CASE(if_icmpeq): { const auto b = POP(); BRANCH(POP() == b); NEXT_POPPED(); }
        CASE(if_icmpne): { const auto b = POP(); BRANCH(POP() != b); NEXT_POPPED(); }
        CASE(if_icmplt): { const auto b = S16(POP()); BRANCH(S16(POP()) < b); NEXT_POPPED(); }
        CASE(if_icmpge): { const auto b = S16(POP()); BRANCH(S16(POP()) >= b); NEXT_POPPED(); }
        CASE(if_icmpgt): { const auto b = S16(POP()); BRANCH(S16(POP()) > b); NEXT_POPPED(); }
        CASE(if_icmple): { const auto b = S16(POP()); BRANCH(S16(POP()) <= b); NEXT_POPPED(); }
        CASE(if_acmpeq): { const auto b = POP(); BRANCH(POP() == b); NEXT_POPPED(); }
        CASE(if_acmpne): { const auto b = POP(); BRANCH(POP() != b); NEXT_POPPED(); }

        CASE(ireturn):
        CASE(return_): {
            const bool withValue = m[rpc] == static_cast<std::uint8_t>(Vok::ireturn);
            const std::uint16_t value = withValue ? TOP() : 0;
            const std::uint32_t link = VokMemory::LinkAt(rfp, LocalWords(rmethod));
            const std::uint32_t callerMethod = LoadWord(m + link + VokMemory::kCallerMethodAt);
            const std::uint32_t callerFp = LoadWord(m + link + VokMemory::kCallerFrameAt);
            if (callerMethod == VokMemory::kOutermostCaller || rmethod == throwVmRecord || callerFp < lo || callerFp >= rfp)
                SLOW(Return(withValue));
            rsp = rfp;
            rpc = LoadWord(m + link + VokMemory::kReturnPcAt);
            rfp = callerFp;
            rmethod = callerMethod;
            if (withValue) PUSH(value);
            NEXT();
        }
        CASE(invokevirtual): {
            // The receiver lies below the parameters; a count reaching below the stack's
            // base is a broken image (rsp >= lo here).
            if (OPERAND8() > rsp - lo) SLOW(Fault(m[rpc], rpc));
            const std::uint32_t receiver = LoadWord(m + rsp - OPERAND8());
            if (receiver == kNull) VM_ERROR(kNullPointer);
            record = LoadWord(m + receiver) + m[rpc + 2];
            goto invoke;
        }
        CASE(invokestatic): {
            record = OPERAND16();
        invoke:
            const std::uint32_t parameterWords = VokImage::ParameterWords(m[record + VokImage::kParametersAt]);
            // Natives, too few words for the parameters and no room for the frame go the
            // slow way, which faults or raises the error. Compared before subtracting:
            // the new frame pointer must not wrap below zero.
            if ((m[record + VokImage::kFlagsAt] & VokImage::kNativeFlag) || rsp - lo < 2 * parameterWords)
                SLOW(Invoke(record, rpc + 3));
            const std::uint32_t newFp = rsp - 2 * parameterWords;
            const std::uint32_t linkAt = VokMemory::LinkAt(newFp, parameterWords + (m[record + VokImage::kLocalsAt] >> 1));
            if (linkAt + VokMemory::kLinkSize > limit) SLOW(Invoke(record, rpc + 3));
            // A few words as a rule: a call to memset would cost more.
            for (std::uint64_t at = rsp; at < linkAt; at += 2) StoreWord(m + at, 0);
            StoreWord(m + linkAt + VokMemory::kCallerMethodAt, static_cast<std::uint16_t>(rmethod));
            StoreWord(m + linkAt + VokMemory::kCallerFrameAt, static_cast<std::uint16_t>(rfp));
            StoreWord(m + linkAt + VokMemory::kReturnPcAt, static_cast<std::uint16_t>(rpc + 3));
            rfp = newFp;
            rsp = linkAt + VokMemory::kLinkSize;
            rmethod = record;
            rpc = LoadWord(m + record + VokImage::kCodeAt);
            if (Counting || (Traced && entryCounts)) ++entryCounts[rpc];
            NEXT();
        }
        CASE(getstatic): PUSH(LoadWord(m + staticBase + OPERAND16())); rpc += 3; NEXT_PUSHED();
        CASE(putstatic): StoreWord(m + staticBase + OPERAND16(), POP()); rpc += 3; NEXT_POPPED();

        CASE(pop): rsp -= 2; rpc += 1; NEXT_POPPED();
        CASE(pop2): rsp -= 4; rpc += 1; NEXT_POPPED();
        CASE(dup): PUSH(TOP()); rpc += 1; NEXT_PUSHED();
        CASE(dup_x1): {
            const auto v1 = POP(), v2 = POP();
            PUSH(v1); PUSH(v2); PUSH(v1);
            rpc += 1;
            NEXT();
        }
        CASE(dup_x2): {
            const auto v1 = POP(), v2 = POP(), v3 = POP();
            PUSH(v1); PUSH(v3); PUSH(v2); PUSH(v1);
            rpc += 1;
            NEXT();
        }
        CASE(dup2): {
            const auto v1 = POP(), v2 = POP();
            PUSH(v2); PUSH(v1); PUSH(v2); PUSH(v1);
            rpc += 1;
            NEXT();
        }
        CASE(dup2_x1): {
            const auto v1 = POP(), v2 = POP(), v3 = POP();
            PUSH(v2); PUSH(v1); PUSH(v3); PUSH(v2); PUSH(v1);
            rpc += 1;
            NEXT();
        }
        CASE(dup2_x2): {
            const auto v1 = POP(), v2 = POP(), v3 = POP(), v4 = POP();
            PUSH(v2); PUSH(v1); PUSH(v4); PUSH(v3); PUSH(v2); PUSH(v1);
            rpc += 1;
            NEXT();
        }
        CASE(swap): {
            const auto v1 = POP(), v2 = POP();
            PUSH(v1); PUSH(v2);
            rpc += 1;
            NEXT();
        }
        CASE(iadd):
            carryA = LoadWord(m + rsp - 4); carryB = TOP(); carrySubtract = false;
            BINARY(a + b);
            NEXT_POPPED();
        CASE(isub):
            carryA = LoadWord(m + rsp - 4); carryB = TOP(); carrySubtract = true;
            BINARY(a - b);
            NEXT_POPPED();
        CASE(ineg): SET_TOP(-S16(TOP())); rpc += 1; NEXT_SAME_SP();
        CASE(ior): BINARY(a | b); NEXT_POPPED();
        CASE(iand): BINARY(a & b); NEXT_POPPED();
        CASE(ixor): BINARY(a ^ b); NEXT_POPPED();
        CASE(ishl): BINARY(static_cast<std::uint32_t>(a) << (b & 31)); NEXT_POPPED();
        CASE(ishr): BINARY(a >> ((b & 31) > 15 ? 15 : (b & 31))); NEXT_POPPED();
        CASE(iushr): BINARY(static_cast<std::uint32_t>(static_cast<std::uint16_t>(a)) >> (b & 31)); NEXT_POPPED();
        CASE(i2b): SET_TOP(static_cast<std::int8_t>(TOP())); rpc += 1; NEXT_SAME_SP();
        CASE(imul): BINARY(a * b); NEXT_POPPED();
        CASE(idiv):
            if (TOP() == 0) VM_ERROR(kArithmetic);
            BINARY(a / b);
            NEXT_POPPED();
        CASE(irem):
            if (TOP() == 0) VM_ERROR(kArithmetic);
            BINARY(a % b);
            NEXT_POPPED();
        CASE(goto_): rpc = (rpc + static_cast<std::uint32_t>(S16(OPERAND16()))) & 0xFFFF; NEXT_SAME_SP();

        CASE(arraylength): {
            const std::uint32_t ref = TOP();
            if (ref == kNull) VM_ERROR(kNullPointer);
            SET_TOP(LoadWord(m + ref + VokMemory::kCountAt));
            rpc += 1;
            NEXT_SAME_SP();
        }
        CASE(athrow): {
            const std::uint32_t ref = TOP();
            if (ref == kNull) VM_ERROR(kNullPointer);
            SLOW(Throw(ref, rpc));
        }
        CASE(checkcast): rpc += 3; NEXT_SAME_SP();   // the image names no class to check
        CASE(instanceof): {
            const std::uint32_t ref = TOP();
            SET_TOP(ref != kNull && IsInstance(LoadWord(m + ref), OPERAND16()) ? 1 : 0);
            rpc += 3;
            NEXT();
        }
        CASE(wide): {
            const std::uint32_t index = LoadWord(m + rpc + 2);
            switch (static_cast<Vok>(m[rpc + 1])) {
            case Vok::iload: PUSH(LoadWord(LOCAL(index))); rpc += 4; NEXT();
            case Vok::istore: StoreWord(LOCAL(index), POP()); rpc += 4; NEXT();
            case Vok::ret: rpc = LoadWord(LOCAL(index)); NEXT();
            case Vok::iinc: {
                std::uint8_t* local = LOCAL(index);
                carryA = LoadWord(local); carryB = LoadWord(m + rpc + 4); carrySubtract = false;
                StoreWord(local, static_cast<std::uint16_t>(carryA + carryB));
                rpc += 6;
                NEXT_SAME_SP();
            }
            default: SLOW(Fault(m[rpc + 1], rpc));
            }
            NEXT();
        }
        CASE(iinc): {
            std::uint8_t* local = LOCAL(OPERAND8());
            carryA = LoadWord(local);
            carryB = static_cast<std::uint16_t>(static_cast<std::int8_t>(m[rpc + 2]));
            carrySubtract = false;
            StoreWord(local, static_cast<std::uint16_t>(carryA + carryB));
            rpc += 3;
            NEXT_SAME_SP();
        }
        CASE(getfield): {
            const std::uint32_t ref = TOP();
            if (ref == kNull) VM_ERROR(kNullPointer);
            SET_TOP(LoadWord(m + ref + OPERAND16()));
            rpc += 3;
            NEXT_SAME_SP();
        }
        CASE(putfield): {
            const std::uint32_t ref = LoadWord(m + rsp - 4);
            if (ref == kNull) VM_ERROR(kNullPointer);
            StoreWord(m + ref + OPERAND16(), TOP());
            STORED_AT(ref + OPERAND16());
            rsp -= 4;
            rpc += 3;
            NEXT();
        }
        CASE(new_): {
            const std::uint32_t classOffset = OPERAND16();
            std::uint32_t address = 0;
            SAVE();
            if (!Allocate(VokMemory::kFieldsAt + m[classOffset + VokImage::kFieldBytesAt], address)) goto resume;
            LOAD();
            StoreWord(m + address, static_cast<std::uint16_t>(classOffset));
            PUSH(address);
            rpc += 3;
            NEXT();
        }
        CASE(newarray):
        CASE(anewarray): {
            const std::int32_t count = S16(TOP());
            if (count < 0) VM_ERROR(kNegativeArraySize);
            const bool isNewarray = m[rpc] == static_cast<std::uint8_t>(Vok::newarray);
            const bool bytes = isNewarray && OPERAND8() == 1;
            std::uint32_t address = 0;
            SAVE();
            if (!Allocate(VokMemory::kElementsAt + static_cast<std::uint32_t>(count) * (bytes ? 1 : 2), address)) goto resume;
            LOAD();
            StoreWord(m + address + VokMemory::kClassAt, static_cast<std::uint16_t>(objectClass));
            StoreWord(m + address + VokMemory::kCountAt, static_cast<std::uint16_t>(count));
            SET_TOP(address);
            rpc += isNewarray ? 2 : 3;
            NEXT();
        }
        CASE(iaload): {
            const std::uint32_t index = LoadWord(m + rsp - 2), ref = LoadWord(m + rsp - 4);
            if (ref == kNull) VM_ERROR(kNullPointer);
            if (index >= LoadWord(m + ref + VokMemory::kCountAt)) VM_ERROR(kArrayIndex);
            rsp -= 2;
            SET_TOP(LoadWord(m + ref + VokMemory::kElementsAt + 2 * index));
            rpc += 1;
            NEXT_POPPED();
        }
        CASE(iastore): {
            const std::uint32_t index = LoadWord(m + rsp - 4), ref = LoadWord(m + rsp - 6);
            if (ref == kNull) VM_ERROR(kNullPointer);
            if (index >= LoadWord(m + ref + VokMemory::kCountAt)) VM_ERROR(kArrayIndex);
            StoreWord(m + ref + VokMemory::kElementsAt + 2 * index, TOP());
            STORED_AT(ref + VokMemory::kElementsAt + 2 * index);
            rsp -= 6;
            rpc += 1;
            NEXT_POPPED();
        }
        CASE(baload): {
            const std::uint32_t index = LoadWord(m + rsp - 2), ref = LoadWord(m + rsp - 4);
            if (ref == kNull) VM_ERROR(kNullPointer);
            if (index >= LoadWord(m + ref + VokMemory::kCountAt)) VM_ERROR(kArrayIndex);
            rsp -= 2;
            SET_TOP(static_cast<std::int8_t>(m[ref + VokMemory::kElementsAt + index]));
            rpc += 1;
            NEXT_POPPED();
        }
        CASE(bastore): {
            const std::uint32_t index = LoadWord(m + rsp - 4), ref = LoadWord(m + rsp - 6);
            if (ref == kNull) VM_ERROR(kNullPointer);
            if (index >= LoadWord(m + ref + VokMemory::kCountAt)) VM_ERROR(kArrayIndex);
            m[ref + VokMemory::kElementsAt + index] = static_cast<std::uint8_t>(TOP());
            STORED_AT(ref + VokMemory::kElementsAt + index);
            rsp -= 6;
            rpc += 1;
            NEXT_POPPED();
        }
        CASE(ldc): PUSH(LoadWord(m + stringTable + 2 * OPERAND8())); rpc += 2; NEXT_PUSHED();
        CASE(ldc_w): PUSH(LoadWord(m + stringTable + 2 * m[rpc + 2])); rpc += 3; NEXT_PUSHED();
        CASE(jsr):
            PUSH(rpc + 3);
            rpc = (rpc + static_cast<std::uint32_t>(S16(OPERAND16()))) & 0xFFFF;
            NEXT();
        CASE(ret): rpc = LoadWord(LOCAL(OPERAND8())); NEXT();
        CASE(tableswitch): {
            const std::int32_t key = S16(POP());
            const std::int32_t low = S16(LoadWord(m + rpc + 3));
            const std::int32_t span = LoadWord(m + rpc + 5);
            const std::int32_t k = key - low;
            const std::uint32_t at = (k >= 0 && k <= span) ? rpc + 7 + 2 * static_cast<std::uint32_t>(k) : rpc + 1;
            rpc = (rpc + 1 + static_cast<std::uint32_t>(S16(LoadWord(m + at)))) & 0xFFFF;
            NEXT();
        }
        CASE(lookupswitch): {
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
            rpc = (rpc + 1 + static_cast<std::uint32_t>(S16(LoadWord(m + at)))) & 0xFFFF;
            NEXT();
        }
#if VOK_THREADED
    op_decode:
        // First run of the instruction at rpc (its checks are done): its handler is
        // remembered, unless rpc is at or above the stack base, where data comes and goes.
        rpc &= 0xFFFF;
        if constexpr (!Traced) {
            if (rpc < decodedEnd) {
                void* handler = table[m[rpc]];
                const FusedGroup group = GroupAt(m, rpc, decodedEnd);
                if (group.kind >= 0) handler = fusedLabels[group.kind][group.taker];
                std::copy(group.sources.begin(), group.sources.end(), code->sources[rpc]);
                if constexpr (Counting) code->pushOffsets[rpc] = group.pushOffsets;
                code->handlers[rpc] = handler;
                goto *handler;
            }
        }
        goto *table[m[rpc]];
    VOK_FUSED_HANDLERS
    op_invokeinterface:
    op_ldc2_w:
    op_bad:
#else
        default:
#endif
            // invokeinterface, ldc2_w, and bytes that are no VOK opcode at all.
            SLOW(Fault(m[rpc], rpc));
        }

#if VOK_THREADED
spent:
    left = 0;
    goto out;
#endif

resume:
    LOAD();
#if VOK_THREADED
    if (!Traced && codeWritten) ClearDecoded();
#endif
    left -= std::min(left, extraWork / kScansPerInstruction);
    extraWork = 0;
    // A native moved the board's next memory event: Run starts a new piece that ends there.
    if (pieceEnds && pendingHalt == Halt::Budget) goto out;
    if (pendingHalt == Halt::Budget) goto next;
out:
    if (pendingHalt == Halt::Budget) SAVE();
    executed += budget - left;
    endLeft = left;
    CatchUpTime(left);
    return pendingHalt;
}

// The budget runs in pieces that end where a peripheral of the board works on program
// memory, so that it sees memory as the program left it at that instant.
VokMachine::Halt VokMachine::Run(std::uint64_t budget)
{
    if (state != State::Ready) return state == State::Faulted ? Halt::BadOpcode : Halt::Ended;
    checkFirstBreakpoint = false;
    Halt halt = Halt::Budget;
    while (budget > 0) {
        const std::uint64_t piece = std::min(budget, InstructionsBefore(board.NextMemoryEvent()));
        pieceEnds = false;
        halt = hasBreakpoints ? Execute<Loop::Checking>(piece)
               : counts       ? Execute<Loop::Counting>(piece)
                              : Execute<Loop::Fast>(piece);
        checkFirstBreakpoint = true;
        const std::uint64_t used = piece - std::min(piece, endLeft);
        budget -= std::min(budget, used);
        if (halt != Halt::Budget || used == 0) break;
    }
    return halt;
}
