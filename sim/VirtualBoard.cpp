#include "VirtualBoard.h"

VirtualBoard::VirtualBoard()
{
    eeprom.fill(0xFF);   // an erased EEPROM
}

void VirtualBoard::Reset()
{
    pins = {};
    sram.fill(0);
    timerRunning = false;
    timerStart = 0;
    slots = {};
    for (std::string& sent : uartSent) sent.clear();
}

bool VirtualBoard::ReadPin(int pin) const
{
    const Pin& p = pins[pin];
    for (const Slot& s : slots) {
        if (s.kind != Kind::Pwm || !s.running || s.pin != pin) continue;
        // A running PWM drives its pin high for a ticks, then low for b ticks.
        const std::uint64_t period = 10ull * static_cast<std::uint64_t>(s.a + s.b);
        if (period == 0) continue;
        return (now - s.since) % period < 10ull * static_cast<std::uint64_t>(s.a);
    }
    return p.output ? p.driven : p.applied;
}

void VirtualBoard::Drive(int pin, bool level)
{
    pins[pin].output = true;
    pins[pin].driven = level;
}

void VirtualBoard::FeedUart(int pin, std::uint8_t byte)
{
    for (Slot& s : slots)
        if (s.kind == Kind::UartRx && s.pin == pin && s.running && s.received.size() < 16)
            s.received.push_back(byte);
}

void VirtualBoard::RecordUartSent(int pin, std::uint8_t byte)
{
    std::string& sent = uartSent[pin];
    // A program may send for ever: the oldest bytes go, a sixteenth of the tail at a
    // time, so that each byte is moved only a few times.
    if (sent.size() >= kUartTail) sent.erase(0, sent.size() - kUartTail + kUartTail / 16);
    sent.push_back(static_cast<char>(byte));
}

void VirtualBoard::StartTimer()
{
    if (timerRunning) return;
    timerRunning = true;
    timerStart = now;
}

std::uint32_t VirtualBoard::Millis() const
{
    return timerRunning ? static_cast<std::uint32_t>((now - timerStart) / 1000) : 0;
}

int VirtualBoard::Install(Kind kind, int pin, int a, int b, std::uint16_t array)
{
    int free = -1;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& s = slots[i];
        if (s.kind == kind && s.pin == pin) {
            s.a = a;
            s.b = b;
            s.array = array;
            s.running = true;
            return i;
        }
        if (s.kind == Kind::Free && free < 0) free = i;
    }
    if (free < 0) return -1;
    Slot& s = slots[free];
    s = Slot{};
    s.kind = kind;
    s.pin = pin;
    s.a = a;
    s.b = b;
    s.array = array;
    s.running = true;
    s.since = now;
    return free;
}

VirtualBoard::Slot* VirtualBoard::SlotAt(int handle)
{
    if (handle < 0 || handle >= kSlotCount || slots[handle].kind == Kind::Free) return nullptr;
    return &slots[handle];
}
