// VokMachine: loading an image, calls and returns, exceptions, the heap and faults.
#include "VokMachine.h"

#include "Words.h"

#include <algorithm>
#include <cstring>

namespace {

// Host bytes behind the RAM: any 16-bit address plus twice any 16-bit index, and a
// little more, so that no address an image can form leaves the buffer.
constexpr std::size_t kHostBytes = 4 * 65536 + 64;
// Stack room kept free below the heap: the normal limit, and the part of it that only
// raising a built-in error may use.
constexpr std::uint32_t kReserve = 256;
constexpr std::uint32_t kLastReserve = 16;

// The opcode a corrupt image or stack is reported with: no VOK opcode has it.
constexpr int kCorrupt = 0xFF;

} // namespace

VokMachine::VokMachine(VirtualBoard& board_, IModuleIo& io_)
    : board(board_), io(io_), mem(NewMemory()),
      breakpoints(std::make_unique<std::bitset<65536>>())
{
}

namespace {
// A destroyed machine's memory and decoded code, for the thread's next machine: fresh
// ones cost their page faults and clearing again, as much as a short run takes.
thread_local std::unique_ptr<std::uint8_t[]> spareMemory;
thread_local std::unique_ptr<VokMachine::DecodedCode> spareDecoded;
} // namespace

VokMachine::~VokMachine()
{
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

void VokMachine::Load(std::span<const std::uint8_t> image)
{
    // Before the stack base moves: the new image starts undecoded.
    ClearDecoded();
    if (!memoryClear) std::memset(mem.get(), 0, kHostBytes);
    memoryClear = false;
    if (!image.empty()) std::memcpy(mem.get(), image.data(), std::min<std::size_t>(image.size(), kMemorySize));
    executed = 0;
    nanosCarried = 0;
    extraWork = 0;
    usingReserve = false;
    carryA = carryB = 0;
    carrySubtract = false;
    faultOpcode = faultPc = uncaughtClass = 0;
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
}

void VokMachine::Fault(int opcode, std::uint32_t at)
{
    state = State::Faulted;
    faultOpcode = opcode;
    faultPc = static_cast<int>(at & 0xFFFF);
    pendingHalt = Halt::BadOpcode;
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
    // The stack ran into the heap's reserve: an OutOfMemoryError, raised with the last
    // bytes of the reserve; running out of those too ends the program.
    if (usingReserve || sp > hp - kLastReserve) {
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
        if (usingReserve || link + VokMemory::kLinkSize > hp - kLastReserve) {
            EndUncaught(outOfMemoryClass, callPc);
            return;
        }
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
    if (link + VokMemory::kLinkSize + 64 > stackLimit) {
        if (usingReserve || link + VokMemory::kLinkSize + 64 > hp - kLastReserve) {
            EndUncaught(outOfMemoryClass, faultAt);
            return;
        }
        usingReserve = true;
        stackLimit = hp - kLastReserve;
    }
    if ((mem[record + VokImage::kFlagsAt] & VokImage::kNativeFlag) ||
        VokImage::ParameterWords(mem[record + VokImage::kParametersAt]) != 1) {
        Fault(mem[faultAt & 0xFFFF], faultAt);
        return;
    }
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
                    if (usingReserve && sp + 64 <= hp - kReserve) {
                        usingReserve = false;
                        stackLimit = hp - kReserve;
                    }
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

bool VokMachine::Allocate(std::uint32_t bytes, std::uint32_t& address)
{
    const std::uint32_t margin = usingReserve ? kLastReserve : kReserve;
    if (bytes > hp || hp - bytes < sp + margin) {
        RaiseVmError(kOutOfMemory, pc);
        return false;
    }
    hp -= bytes;
    std::memset(&mem[hp], 0, bytes);
    stackLimit = hp - margin;
    address = hp;
    return true;
}
