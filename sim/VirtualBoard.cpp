// VirtualBoard: pins, time and the event schedule; the peripherals are in
// BoardPeripherals.cpp.
//
// Every source of events (the board file's schedule, each pin's clock and incoming Uart
// bytes, each slot) keeps the time it next acts, always later than now or kNever.
// AdvanceTo moves time to the earliest of them, lets each one due act, and settles the
// pins after each act: a pin's level is what it drives as an output, else what its wire
// carries, else what the world applies. A settled change is counted, traced, and may
// start a receiver.
#include "VirtualBoard.h"

#include <algorithm>

VirtualBoard::VirtualBoard()
{
    eeprom.fill(0xFF);   // an erased EEPROM
    wiredFrom.fill(-1);
}

VirtualBoard::~VirtualBoard() = default;

void VirtualBoard::SetSetup(std::shared_ptr<const BoardSetup> value)
{
    setup = std::move(value);
}

void VirtualBoard::AttachTrace(ITrace* value)
{
    trace = value;
    if (!trace)
        return;
    std::array<bool, kPinCount> levels{};
    for (int p = 0; p < kPinCount; ++p)
        levels[p] = pins[p].level;
    trace->Start(now - start, levels);
}

void VirtualBoard::Reset()
{
    pins = {};
    rising = {};
    falling = {};
    sram.fill(0);
    timerRunning = false;
    timerStart = 0;
    slots = {};
    clocks = {};
    uartIn = {};
    for (std::string& sent : uartSent)
        sent.clear();
    nextStimulus = 0;
    sleeping = false;
    start = now;
    wiredFrom.fill(-1);
    if (setup) {
        for (const BoardSetup::Wire& w : setup->wires)
            wiredFrom[w.to] = w.from;
        // A pin that the world sends Uart bytes to is a serial line: idle high.
        for (const BoardSetup::Event& e : setup->events)
            if (e.kind == BoardSetup::Event::Kind::Uart)
                pins[e.pin].applied = true;
    }
    for (int p = 0; p < kPinCount; ++p)
        pins[p].level = Level(p);
    Reschedule();
}

// ---- time ----

void VirtualBoard::AdvanceTo(std::uint64_t target)
{
    while (nextAt <= target) {
        now = std::max(now, nextAt);
        FireDue();
        Reschedule();
    }
    now = std::max(now, target);
}

void VirtualBoard::FireDue()
{
    if (setup) {
        while (nextStimulus < setup->events.size() && start + setup->events[nextStimulus].at <= now) {
            FireStimulus(setup->events[nextStimulus++]);
            Settle();
        }
    }
    for (int p = 0; p < kPinCount; ++p) {
        if (clocks[p].next <= now) {
            FireClock(p);
            Settle();
        }
        if (uartIn[p].next <= now) {
            FireUartIn(p);
            Settle();
        }
    }
    if (!sleeping) {
        for (int i = 0; i < kSlotCount; ++i) {
            if (slots[i].next <= now) {
                FireSlot(i);
                Settle();
            }
        }
    }
    // Every source has moved on; one that did not would hold time still for ever.
    for (int p = 0; p < kPinCount; ++p) {
        if (clocks[p].next <= now) clocks[p].next = now + 1;
        if (uartIn[p].next <= now) uartIn[p].next = now + 1;
    }
    for (Slot& s : slots) {
        if (s.next <= now) s.next = now + 1;
        if (s.memoryAt <= now) s.memoryAt = now + 1;
    }
}

void VirtualBoard::Reschedule()
{
    std::uint64_t next = kNever;
    if (setup && nextStimulus < setup->events.size())
        next = start + setup->events[nextStimulus].at;
    // The schedule may set an ADC's reading: the program must see it at its time.
    std::uint64_t memoryNext = next;
    for (int p = 0; p < kPinCount; ++p)
        next = std::min({next, clocks[p].next, uartIn[p].next});
    if (!sleeping) {
        for (const Slot& s : slots) {
            next = std::min(next, s.next);
            memoryNext = std::min(memoryNext, s.memoryAt);
        }
    }
    nextAt = next;
    nextMemoryAt = memoryNext;
}

void VirtualBoard::Sleep(std::uint64_t micros)
{
    sleeping = true;
    Reschedule();
    AdvanceTo(now + micros);
    sleeping = false;
    // The peripherals take up where they stood.
    for (Slot& s : slots) {
        if (s.next != kNever) s.next += micros;
        if (s.memoryAt != kNever) s.memoryAt += micros;
        s.since += micros;
    }
    Settle();
    Reschedule();
}

bool VirtualBoard::WaitForChange(int pin, bool level, std::uint64_t deadline)
{
    for (;;) {
        if (pins[pin].level != level)
            return true;
        if (nextAt > deadline) {
            AdvanceTo(deadline);
            return false;
        }
        AdvanceTo(nextAt);
    }
}

// ---- pins ----

bool VirtualBoard::Level(int pin, int depth) const
{
    const Pin& p = pins[pin];
    if (p.output)
        return p.driven;
    if (wiredFrom[pin] >= 0 && depth < kPinCount)
        return Level(wiredFrom[pin], depth + 1);
    return p.applied;
}

int VirtualBoard::Analog(int pin) const
{
    const int source = wiredFrom[pin];
    if (source < 0)
        return pins[pin].analog;
    // Through a wire an ADC measures what drives it: a DAC's level, or a logic level.
    for (const Slot& s : slots)
        if (s.kind == Kind::Dac && s.running && s.pin == source && pins[source].output)
            return s.level;
    return Level(source) ? 255 : 0;
}

void VirtualBoard::Settle()
{
    for (int p = 0; p < kPinCount; ++p) {
        const bool level = Level(p);
        if (level == pins[p].level)
            continue;
        pins[p].level = level;
        ++(level ? rising : falling)[p];
        if (trace)
            trace->PinChanged(now - start, p, level);
        if (!level && !sleeping)
            StartReceiving(p);
    }
    if (sleeping)
        return;
    for (Slot& s : slots)
        if (s.kind == Kind::Adc && s.running && Analog(s.pin) != s.level)
            StoreAdc(s);
}

void VirtualBoard::Drive(int pin, bool level)
{
    pins[pin].output = true;
    pins[pin].driven = level;
    Settle();
    Reschedule();
}

void VirtualBoard::MakeInput(int pin)
{
    pins[pin].output = false;
    Settle();
    Reschedule();
}

void VirtualBoard::MakeOutput(int pin)
{
    pins[pin].output = true;
    Settle();
    Reschedule();
}

void VirtualBoard::Apply(int pin, bool level)
{
    pins[pin].applied = level;
    Settle();
    Reschedule();
}

void VirtualBoard::ApplyAnalog(int pin, int value)
{
    pins[pin].analog = std::clamp(value, 0, 255);
    Settle();
    Reschedule();
}

// ---- the world's schedule ----

void VirtualBoard::FireStimulus(const BoardSetup::Event& event)
{
    using EventKind = BoardSetup::Event::Kind;
    const int pin = event.pin;
    switch (event.kind) {
    case EventKind::Level:
        clocks[pin] = {};
        pins[pin].applied = event.value != 0;
        break;
    case EventKind::Clock:
        clocks[pin] = {};
        if (event.value > 0) {
            clocks[pin].hz = event.value;
            clocks[pin].from = now;
            FireClock(pin);
        }
        break;
    case EventKind::Adc:
        pins[pin].analog = event.value;
        break;
    case EventKind::Uart:
        uartIn[pin].pending.insert(uartIn[pin].pending.end(), event.bytes.begin(), event.bytes.end());
        StartUartIn(pin);
        break;
    }
}

void VirtualBoard::FireClock(int pin)
{
    Clock& c = clocks[pin];
    pins[pin].applied = c.edges % 2 == 0;
    ++c.edges;
    const std::uint64_t hz = static_cast<std::uint64_t>(c.hz);
    c.next = c.from + (c.edges * 1'000'000 + hz) / (2 * hz);
}

// ---- the millisecond counter ----

void VirtualBoard::StartTimer()
{
    if (timerRunning)
        return;
    timerRunning = true;
    timerStart = now;
}

std::uint32_t VirtualBoard::Millis() const
{
    return timerRunning ? static_cast<std::uint32_t>((now - timerStart) / 1000) : 0;
}

void VirtualBoard::RecordUartSent(int pin, std::uint8_t byte)
{
    std::string& sent = uartSent[pin];
    // A program may send for ever: the oldest bytes go, a sixteenth of the tail at a
    // time, so that each byte is moved only a few times.
    if (sent.size() >= kUartTail)
        sent.erase(0, sent.size() - kUartTail + kUartTail / 16);
    sent.push_back(static_cast<char>(byte));
}
