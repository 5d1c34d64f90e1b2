// VokMachine: loading an image, calls and returns, exceptions, the heap and faults.
#include "VokMachine.h"

#include "Words.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Host bytes behind the RAM: any 16-bit address plus twice any 16-bit index, and a
// little more, so that no address an image can form leaves the buffer.
constexpr std::size_t kHostBytes = 4 * 65536 + 64;
// Room kept free between the stack and the heap. Running code keeps kReserve free;
// raising a built-in error may use all but kLastReserve of it, for the frames of
// throwVMException and the error's constructors and for the error object, so that an
// error is thrown however full the stack or the heap is. The class library's raise takes
// about a hundred bytes.
constexpr std::uint32_t kReserve = 256;
constexpr std::uint32_t kLastReserve = 16;
// The least room throwVMException's own frame needs to start.
constexpr std::uint32_t kRaiseFrame = 16;
// Error objects made while raising come out of the reserve, and so may a handler reached
// with less than kReserve free; never more than this much of it, which still leaves a
// raise enough. The stack's limit follows from the heap and this, never from where a
// handler happened to stand, so doing the same thing again ends the same way.
constexpr std::uint32_t kHandlerRoom = 32;
static_assert(kReserve - kHandlerRoom - kLastReserve >= 128, "a raise takes about a hundred bytes");

// The opcode a corrupt image or stack is reported with: no VOK opcode has it.
constexpr int kCorrupt = 0xFF;

} // namespace

VokMachine::VokMachine(VirtualBoard& board_, IModuleIo& io_)
    : board(board_), io(io_), mem(NewMemory()),
      breakpoints(std::make_unique<std::bitset<65536>>())
{
    board.AttachMemory(&boardMemory);
}

namespace {
// A destroyed machine's memory and decoded code, for the thread's next machine: fresh
// ones cost their page faults and clearing again, as much as a short run takes.
thread_local std::unique_ptr<std::uint8_t[]> spareMemory;
thread_local std::unique_ptr<VokMachine::DecodedCode> spareDecoded;
} // namespace

VokMachine::~VokMachine()
{
    board.AttachMemory(nullptr);
    if (mem && !spareMemory) spareMemory = std::move(mem);
    if (decoded && !spareDecoded) {
        ClearDecoded();
        spareDecoded = std::move(decoded);
    }
}

std::unique_ptr<std::uint8_t[]> VokMachine::NewMemory()
{
    if (!spareMemory) return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[kHostBytes]());
    std::memset(spareMemory.get(), 0, kHostBytes);
    return std::move(spareMemory);
}

std::unique_ptr<VokMachine::DecodedCode> VokMachine::NewDecoded()
{
    if (spareDecoded) return std::move(spareDecoded);
    return std::make_unique<DecodedCode>();
}

std::uint8_t VokMachine::Byte(int address) const
{
    return address >= 0 && address < kMemorySize ? mem[address] : 0;
}

int VokMachine::Word(int address) const
{
    return Byte(address) << 8 | Byte(address + 1);
}

void VokMachine::SetBreakpoints(std::span<const int> addresses)
{
    breakpoints->reset();
    for (int a : addresses) breakpoints->set(static_cast<std::size_t>(a & 0xFFFF));
    hasBreakpoints = breakpoints->any();
}

void VokMachine::SetCounting(bool on)
{
    counts.reset();
    if (!on) return;
    counts = std::make_unique<ExecutionCounts>();
    if (executed == 0) CountMainEntry();
}

void VokMachine::CountMainEntry()
{
    if (counts && state == State::Ready) ++counts->entries[pc & 0xFFFF];
}

void VokMachine::Load(std::span<const std::uint8_t> image)
{
    // Before the stack base moves: the new image starts undecoded.
    ClearDecoded();
    if (!memoryClear) std::memset(mem.get(), 0, kHostBytes);
    memoryClear = false;
    if (!image.empty()) std::memcpy(mem.get(), image.data(), std::min<std::size_t>(image.size(), kMemorySize));
    executed = 0;
    if (counts) {
        std::fill(counts->instructions.begin(), counts->instructions.end(), 0);
        std::fill(counts->entries.begin(), counts->entries.end(), 0);
    }
    nanosCarried = 0;
    extraWork = 0;
    raising = false;
    raisedBytes = 0;
    carryA = carryB = 0;
    carrySubtract = false;
    faultOpcode = faultPc = uncaughtClass = 0;
    refusal.clear();
    pc = sp = fp = method = 0;
    hp = kMemorySize;
    stackBase = staticBase = 0;
    stackLimit = 0;
    using namespace VokImage;
    if (image.size() < kHeaderSize || (mem[kMarkAt] != kRunMark && mem[kMarkAt] != kDebugMark)) {
        state = State::NoProgram;
        return;
    }
    state = State::Faulted;
    faultOpcode = kCorrupt;
    stackBase = LoadWord(&mem[kStackBaseAt]);
    staticBase = kMemorySize - mem[kStaticBytesAt] - 1;
    hp = staticBase;
    stackLimit = hp - kReserve;
    method = LoadWord(&mem[kMainRecordAt]);
    objectClass = LoadWord(&mem[kObjectClassAt]);
    throwVmRecord = LoadWord(&mem[kThrowVmRecordAt]);
    stringTable = LoadWord(&mem[kStringTableAt]);
    outOfMemoryClass = LoadWord(&mem[kOutOfMemoryClassAt]);
    // What the machine needs to start at all; anything else a corrupt image gets wrong
    // shows up as a fault while it runs.
    if (mem[kVersionAt] != kVersion || stackBase < kHeaderSize || image.size() > stackBase ||
        stackBase + 2 * kReserve > staticBase || method < kHeaderSize || method + kMethodRecordSize > stackBase ||
        (mem[method + kFlagsAt] & kNativeFlag))
        return;
    fp = stackBase;
    const std::uint32_t link = VokMemory::LinkAt(fp, LocalWords(method));
    StoreWord(&mem[link + VokMemory::kCallerMethodAt], VokMemory::kOutermostCaller);
    StoreWord(&mem[link + VokMemory::kCallerFrameAt], 0);
    StoreWord(&mem[link + VokMemory::kReturnPcAt], 0);
    sp = link + VokMemory::kLinkSize;
    pc = LoadWord(&mem[method + kCodeAt]);
    if (sp > stackLimit) return;
    faultOpcode = 0;
    state = State::Ready;
    CountMainEntry();
}

void VokMachine::Fault(int opcode, std::uint32_t at)
{
    state = State::Faulted;
    faultOpcode = opcode;
    faultPc = static_cast<int>(at & 0xFFFF);
    pendingHalt = Halt::BadOpcode;
}

void VokMachine::Refuse(std::uint32_t at, const std::string& text)
{
    state = State::Ended;
    faultPc = static_cast<int>(at & 0xFFFF);
    refusal = text;
    pendingHalt = Halt::Refused;
}

void VokMachine::CatchUpTime(std::uint64_t left)
{
    const std::uint64_t ran = timeLeft - std::min(timeLeft, left);
    timeLeft = left;
    nanosCarried += ran * kNanosPerInstruction;
    board.Advance(nanosCarried / 1000);
    nanosCarried %= 1000;
}

std::uint64_t VokMachine::InstructionsBefore(std::uint64_t at) const
{
    if (at == VirtualBoard::kNever) return std::numeric_limits<std::uint64_t>::max();
    if (at <= board.Now()) return 1;
    // nanosCarried is below a microsecond: the difference stays positive.
    const std::uint64_t nanos = (at - board.Now()) * 1000 - nanosCarried;
    return std::max<std::uint64_t>(1, (nanos + kNanosPerInstruction - 1) / kNanosPerInstruction);
}

void VokMachine::EndUncaught(std::uint32_t classOffset, std::uint32_t at)
{
    state = State::Ended;
    uncaughtClass = static_cast<int>(classOffset);
    faultPc = static_cast<int>(at & 0xFFFF);
    pendingHalt = Halt::Uncaught;
}

void VokMachine::StackOutOfRange()
{
    if (sp < stackBase) {
        Fault(mem[pc & 0xFFFF], pc);
        return;
    }
    // The stack ran into the reserve: an OutOfMemoryError, raised with the reserve;
    // running out of that too ends the program.
    if (sp > hp - kLastReserve) {
        EndUncaught(outOfMemoryClass, pc);
        return;
    }
    RaiseVmError(kOutOfMemory, pc);
}

void VokMachine::Invoke(std::uint32_t record, std::uint32_t returnPc)
{
    const std::uint32_t callPc = returnPc - 3;
    const int parameterWords = VokImage::ParameterWords(mem[record + VokImage::kParametersAt]);
    if (mem[record + VokImage::kFlagsAt] & VokImage::kNativeFlag) {
        CallNative(LoadWord(&mem[record + VokImage::kCodeAt]), parameterWords, callPc);
        return;
    }
    const std::uint32_t newFp = sp - 2 * static_cast<std::uint32_t>(parameterWords);
    if (sp < stackBase + 2u * static_cast<std::uint32_t>(parameterWords)) {
        Fault(mem[callPc & 0xFFFF], callPc);
        return;
    }
    const std::uint32_t link = VokMemory::LinkAt(newFp, LocalWords(record));
    if (link + VokMemory::kLinkSize > stackLimit) {
        RaiseVmError(kOutOfMemory, callPc);
        return;
    }
    std::memset(&mem[sp], 0, link - sp);
    StoreWord(&mem[link + VokMemory::kCallerMethodAt], static_cast<std::uint16_t>(method));
    StoreWord(&mem[link + VokMemory::kCallerFrameAt], static_cast<std::uint16_t>(fp));
    StoreWord(&mem[link + VokMemory::kReturnPcAt], static_cast<std::uint16_t>(returnPc));
    fp = newFp;
    sp = link + VokMemory::kLinkSize;
    method = record;
    pc = LoadWord(&mem[record + VokImage::kCodeAt]);
    if (counts) ++counts->entries[pc & 0xFFFF];
}

void VokMachine::Return(bool withValue)
{
    const std::uint16_t value = withValue ? LoadWord(&mem[sp - 2]) : 0;
    const std::uint32_t link = VokMemory::LinkAt(fp, LocalWords(method));
    const std::uint32_t callerMethod = LoadWord(&mem[link + VokMemory::kCallerMethodAt]);
    const std::uint32_t callerFp = LoadWord(&mem[link + VokMemory::kCallerFrameAt]);
    const std::uint32_t returnPc = LoadWord(&mem[link + VokMemory::kReturnPcAt]);
    if (callerMethod == VokMemory::kOutermostCaller) {
        state = State::Ended;
        pendingHalt = Halt::Ended;
        return;
    }
    // throwVMException returns only when it had nothing to throw for OUT_OF_MEMORY; its
    // return address is one past the faulting instruction.
    if (method == throwVmRecord) {
        EndUncaught(outOfMemoryClass, returnPc - 1);
        return;
    }
    if (callerFp < stackBase || callerFp >= fp) {
        Fault(mem[pc & 0xFFFF], pc);
        return;
    }
    sp = fp;
    fp = callerFp;
    method = callerMethod;
    pc = returnPc;
    if (withValue) {
        StoreWord(&mem[sp], value);
        sp += 2;
    }
}

// Calls Throwable.throwVMException(code) as if the faulting instruction had: its return
// address is one past that instruction, which is what the handler search looks for.
void VokMachine::RaiseVmError(int code, std::uint32_t faultAt)
{
    const std::uint32_t record = throwVmRecord;
    const std::uint32_t link = VokMemory::LinkAt(sp, 1 + (mem[record + VokImage::kLocalsAt] >> 1));
    // Not even the raise fits: the program cannot be told, it ends.
    if (link + VokMemory::kLinkSize + kRaiseFrame > hp - kLastReserve) {
        EndUncaught(outOfMemoryClass, faultAt);
        return;
    }
    if ((mem[record + VokImage::kFlagsAt] & VokImage::kNativeFlag) ||
        VokImage::ParameterWords(mem[record + VokImage::kParametersAt]) != 1) {
        Fault(mem[faultAt & 0xFFFF], faultAt);
        return;
    }
    // Until a handler takes the error, the raise may use the reserve. An error raised
    // meanwhile (no heap left for the error object) is raised the same way: an
    // OutOfMemoryError, which needs no heap, then reaches the handler instead.
    raising = true;
    KeepFree(kLastReserve);
    StoreWord(&mem[sp], static_cast<std::uint16_t>(code));
    sp += 2;
    Invoke(record, faultAt + 1);
}

bool VokMachine::IsInstance(std::uint32_t classOffset, std::uint32_t of) const
{
    // A corrupt superclass chain could loop: no program has 256 levels.
    for (int depth = 0; depth < 256 && classOffset != VokImage::kNoSuperclass; ++depth) {
        if (classOffset == of) return true;
        classOffset = LoadWord(&mem[classOffset]);
    }
    return false;
}

void VokMachine::Throw(std::uint32_t object, std::uint32_t faultAt)
{
    const std::uint32_t thrownClass = LoadWord(&mem[object]);
    std::uint32_t key = faultAt + 1;
    std::uint32_t reportAt = faultAt;
    std::uint32_t frameMethod = method, frameFp = fp;
    for (int depth = 0; depth < 16384; ++depth) {
        const std::uint32_t locals = 2 * static_cast<std::uint32_t>(LocalWords(frameMethod));
        ++extraWork;
        if (mem[frameMethod + VokImage::kParametersAt] & VokImage::kHasHandlers) {
            const std::uint32_t table = LoadWord(&mem[frameMethod + VokImage::kHandlersAt]);
            const int count = mem[table];
            extraWork += static_cast<std::uint64_t>(count);
            for (int i = 0; i < count; ++i) {
                const std::uint8_t* entry = &mem[table + 1 + VokImage::kHandlerSize * i];
                if (LoadWord(entry) <= key && key < LoadWord(entry + 2) &&
                    IsInstance(thrownClass, LoadWord(entry + 4))) {
                    method = frameMethod;
                    fp = frameFp;
                    sp = frameFp + locals + VokMemory::kLinkSize;
                    StoreWord(&mem[sp], static_cast<std::uint16_t>(object));
                    sp += 2;
                    pc = LoadWord(entry + 6);
                    raising = false;
                    // A handler starts where its error was raised, or nearer the base;
                    // only its own push can take it past the limit.
                    const std::uint32_t handlerFree = hp > sp ? hp - sp : 0;
                    KeepFree(std::max(kReserve - kHandlerRoom, std::min(NormalFree(), handlerFree)));
                    return;
                }
            }
        }
        const std::uint32_t link = frameFp + locals;
        const std::uint32_t callerMethod = LoadWord(&mem[link + VokMemory::kCallerMethodAt]);
        const std::uint32_t callerFp = LoadWord(&mem[link + VokMemory::kCallerFrameAt]);
        const std::uint32_t returnPc = LoadWord(&mem[link + VokMemory::kReturnPcAt]);
        if (callerMethod == VokMemory::kOutermostCaller) break;
        if (callerFp < stackBase || callerFp >= frameFp) {
            Fault(mem[faultAt & 0xFFFF], faultAt);
            return;
        }
        // A built-in error is reported where it happened, not inside throwVMException.
        if (frameMethod == throwVmRecord) reportAt = returnPc - 1;
        frameMethod = callerMethod;
        frameFp = callerFp;
        key = returnPc;
    }
    EndUncaught(thrownClass, reportAt);
}

std::uint32_t VokMachine::NormalFree() const
{
    return kReserve - raisedBytes;
}

// The stack may grow to `free` bytes below the heap; never is its limit below its base.
void VokMachine::KeepFree(std::uint32_t free)
{
    stackLimit = hp > stackBase + free ? hp - free : stackBase;
}

bool VokMachine::Allocate(std::uint32_t bytes, std::uint32_t& address)
{
    const std::uint32_t margin = raising ? kLastReserve : NormalFree();
    if (bytes > hp || hp - bytes < sp + margin) {
        RaiseVmError(kOutOfMemory, pc);
        return false;
    }
    if (raising)
        raisedBytes = std::min(kHandlerRoom, raisedBytes + bytes);
    hp -= bytes;
    std::memset(&mem[hp], 0, bytes);
    KeepFree(margin);
    address = hp;
    return true;
}
