// VirtualBoard: the background peripherals, and the Uart bytes the world sends.
//
// PWM: high for a ticks, low for b ticks, from its start; new times wait for the end of
// the period under way (a time of 0 keeps the pin at the other level, and new times then
// apply at once). DAC: periods of kDacSteps ticks, high for level ticks, the level read
// from program memory as each period starts and again when the pin would fall. Uart
// (8 data bits LSB first, no parity, one stop bit, idle high): a transmitter takes the
// next byte from the program's ring as the one before ends, and looks at an empty ring
// once a byte time; a receiver starts on a falling edge, checks the start bit in its
// middle and samples every bit there, and keeps a byte whose stop bit is high. ADC: the
// reading is stored whenever the pin's analogue value changes, and as it starts.
#include "VirtualBoard.h"

#include <algorithm>

namespace {

// Edge or sample k of a Uart character at speed hundreds of bit/s, from its start:
// k bit times of 10000 / speed µs, rounded to the µs.
std::uint64_t BitTime(int speed, int k)
{
    const std::uint64_t s = static_cast<std::uint64_t>(speed);
    return (static_cast<std::uint64_t>(k) * 10000 + s / 2) / s;
}

// Sample k (0: the start bit, 9: the stop bit) sits in the middle of bit k.
std::uint64_t SampleTime(int speed, int k)
{
    const std::uint64_t s = static_cast<std::uint64_t>(speed);
    return (static_cast<std::uint64_t>(2 * k + 1) * 5000 + s / 2) / s;
}

// The level of bit k of a character: start low, data LSB first, stop high.
bool CharacterBit(std::uint16_t character, int k)
{
    if (k == 0)
        return false;
    if (k >= 9)
        return true;
    return (character >> (k - 1)) & 1;
}

} // namespace

int VirtualBoard::Install(Kind kind, int pin, int a, int b, std::uint16_t array)
{
    int chosen = -1;
    for (int i = 0; i < kSlotCount && chosen < 0; ++i)
        if (slots[i].kind == kind && slots[i].pin == pin)
            chosen = i;
    for (int i = 0; i < kSlotCount && chosen < 0; ++i)
        if (slots[i].kind == Kind::Free)
            chosen = i;
    if (chosen < 0)
        return -1;
    Slot& s = slots[chosen];
    if (s.kind != kind) {
        s = Slot{};
        s.kind = kind;
        s.pin = pin;
    }
    s.a = a;
    s.b = b;
    s.array = array;
    s.running = true;
    StartSlot(s);
    Settle();
    Reschedule();
    return chosen;
}

VirtualBoard::Slot* VirtualBoard::SlotAt(int handle)
{
    if (handle < 0 || handle >= kSlotCount || slots[handle].kind == Kind::Free)
        return nullptr;
    return &slots[handle];
}

void VirtualBoard::SetRunning(int handle, bool running)
{
    Slot& s = slots[handle];
    if (s.running == running)
        return;
    s.running = running;
    if (running) {
        StartSlot(s);
    } else if (s.kind == Kind::UartTx && s.high) {
        s.memoryAt = kNever;   // the character under way is finished, then nothing more
    } else {
        // The pin keeps its level; a receiver drops the character it was reading.
        s.next = s.memoryAt = kNever;
        if (s.kind == Kind::UartRx)
            s.high = false;
    }
    Settle();
    Reschedule();
}

void VirtualBoard::UpdatePwm(int handle, int high, int low)
{
    Slot& s = slots[handle];
    s.nextA = high;
    s.nextB = low;
    // Only a pulse under way delays the new times.
    if (s.running && s.a > 0 && s.b > 0)
        return;
    s.a = high;
    s.b = low;
    if (s.running)
        StartSlot(s);
    Settle();
    Reschedule();
}

int VirtualBoard::TakeReceived(int handle)
{
    Slot& s = slots[handle];
    if (s.received.empty())
        return -1;
    const int byte = s.received.front();
    s.received.pop_front();
    return byte;
}

int VirtualBoard::ReceiverSpeed(int pin) const
{
    for (const Slot& s : slots)
        if (s.kind == Kind::UartRx && s.pin == pin)
            return s.a;
    return 0;
}

// ---- the slots ----

void VirtualBoard::StartSlot(Slot& s)
{
    s.next = s.memoryAt = kNever;
    switch (s.kind) {
    case Kind::Pwm:
        s.nextA = s.a;
        s.nextB = s.b;
        s.high = false;
        s.since = now;
        FirePwm(s);
        break;
    case Kind::Dac:
        s.high = false;
        s.since = now;
        FireDac(s);
        break;
    case Kind::UartTx:
        if (s.high) {
            // Started again while a character was under way: it goes on.
            s.memoryAt = s.since + BitTime(s.a, 10);
            s.next = s.since + BitTime(s.a, s.bit);
            break;
        }
        pins[s.pin].output = true;
        pins[s.pin].driven = true;
        if (!StartNextByte(s))
            s.next = s.memoryAt = now + BitTime(s.a, 10);
        break;
    case Kind::UartRx:
        s.high = false;
        StartUartIn(s.pin);   // bytes from the world waited for a receiver's speed
        break;
    case Kind::Adc:
        StoreAdc(s);
        break;
    case Kind::Free:
        break;
    }
}

void VirtualBoard::FireSlot(int handle)
{
    Slot& s = slots[handle];
    switch (s.kind) {
    case Kind::Pwm: FirePwm(s); break;
    case Kind::Dac: FireDac(s); break;
    case Kind::UartTx: FireTransmitter(s); break;
    case Kind::UartRx: FireReceiver(s); break;
    default: s.next = kNever; break;
    }
}

// Called at the end of each period (and to start): the high phase, or the fall in it.
void VirtualBoard::FirePwm(Slot& s)
{
    Pin& pin = pins[s.pin];
    if (s.high) {
        s.high = false;
        pin.driven = false;
        s.next = s.since + kTick * static_cast<std::uint64_t>(s.a + s.b);
        return;
    }
    s.a = s.nextA;
    s.b = s.nextB;
    s.since = now;
    pin.driven = s.a > 0;
    if (s.a > 0 && s.b > 0) {
        s.high = true;
        s.next = now + kTick * static_cast<std::uint64_t>(s.a);
    } else {
        s.next = kNever;   // a constant level
    }
}

void VirtualBoard::FireDac(Slot& s)
{
    const auto level = [&] {
        if (!memory)
            return 0;
        return std::clamp<int>(static_cast<std::int16_t>(memory->Word(s.array + 4u)), 0, kDacSteps - 1);
    };
    const std::uint64_t period = kTick * kDacSteps;
    Pin& pin = pins[s.pin];
    if (s.high) {
        // The level may have risen meanwhile: stay high while it says so.
        s.level = level();
        const std::uint64_t fall = s.since + kTick * static_cast<std::uint64_t>(s.level);
        if (fall > now) {
            s.next = fall;
            return;
        }
        s.high = false;
        pin.driven = false;
        s.next = s.since + period;
        return;
    }
    s.since = now;
    s.level = level();
    s.high = s.level > 0;
    pin.driven = s.high;
    s.next = s.high ? now + kTick * static_cast<std::uint64_t>(s.level) : now + period;
}

// Takes the next byte of the program's ring and starts it; false when the ring is empty.
bool VirtualBoard::StartNextByte(Slot& s)
{
    if (!memory || !s.running)
        return false;
    const int size = memory->Word(s.array + 2u) - 2;
    const std::uint8_t write = memory->Byte(s.array + 4u);
    const std::uint8_t read = memory->Byte(s.array + 5u);
    if (size < 1 || read == write || read >= size)
        return false;
    s.shift = memory->Byte(s.array + 6u + read);
    memory->SetByte(s.array + 5u, static_cast<std::uint8_t>(read + 1 == size ? 0 : read + 1));
    s.high = true;
    s.since = now;
    s.bit = 1;
    pins[s.pin].driven = false;   // the start bit
    s.next = now + BitTime(s.a, 1);
    s.memoryAt = now + BitTime(s.a, 10);
    return true;
}

void VirtualBoard::FireTransmitter(Slot& s)
{
    if (s.high && s.bit < 10) {
        pins[s.pin].driven = CharacterBit(s.shift, s.bit);
        ++s.bit;
        s.next = s.since + BitTime(s.a, s.bit);
        return;
    }
    if (s.high) {
        s.high = false;
        RecordUartSent(s.pin, static_cast<std::uint8_t>(s.shift));
    }
    s.next = s.memoryAt = kNever;
    if (!s.running || StartNextByte(s))
        return;
    s.next = s.memoryAt = now + BitTime(s.a, 10);   // look at the ring again a byte later
}

// A falling edge is a start bit to a receiver waiting on the pin.
void VirtualBoard::StartReceiving(int pin)
{
    for (Slot& s : slots) {
        if (s.kind != Kind::UartRx || !s.running || s.pin != pin || s.high)
            continue;
        s.high = true;
        s.since = now;
        s.bit = 0;
        s.shift = 0;
        s.next = now + SampleTime(s.a, 0);
    }
}

void VirtualBoard::FireReceiver(Slot& s)
{
    const bool level = pins[s.pin].level;
    if (s.bit == 0 && level) {
        s.high = false;   // not a start bit: a glitch
        s.next = kNever;
        return;
    }
    if (s.bit >= 1 && s.bit <= 8 && level)
        s.shift = static_cast<std::uint16_t>(s.shift | 1u << (s.bit - 1));
    if (s.bit == 9) {
        // A low stop bit is a framing error: the character is dropped.
        if (level && s.received.size() < kReceivedMax)
            s.received.push_back(static_cast<std::uint8_t>(s.shift));
        s.high = false;
        s.next = kNever;
        return;
    }
    ++s.bit;
    s.next = s.since + SampleTime(s.a, s.bit);
}

void VirtualBoard::StoreAdc(Slot& s)
{
    s.level = Analog(s.pin);
    if (memory)
        memory->SetWord(s.array + 4u, static_cast<std::uint16_t>(s.level));
}

// ---- Uart bytes from the world ----

void VirtualBoard::StartUartIn(int pin)
{
    UartIn& in = uartIn[pin];
    if (in.bit != 0 || in.pending.empty())
        return;
    // The world sends at the speed of the receiver listening; with none yet, it waits.
    in.speed = ReceiverSpeed(pin);
    if (in.speed <= 0) {
        in.next = kNever;
        return;
    }
    in.since = now;
    in.byte = in.pending.front();
    in.pending.pop_front();
    pins[pin].applied = false;   // the start bit
    in.bit = 1;
    in.next = now + BitTime(in.speed, 1);
}

void VirtualBoard::FireUartIn(int pin)
{
    UartIn& in = uartIn[pin];
    if (in.bit < 10) {
        pins[pin].applied = CharacterBit(in.byte, in.bit);
        ++in.bit;
        in.next = in.since + BitTime(in.speed, in.bit);
        return;
    }
    in.bit = 0;
    in.next = kNever;
    StartUartIn(pin);
}
