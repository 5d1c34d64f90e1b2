#include "BoardView.h"

#include <algorithm>

namespace {

bool IsPin(int pin) { return pin >= 0 && pin < VirtualBoard::kPinCount; }

} // namespace

void BoardView::Publish(const VirtualBoard& board, bool force)
{
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastPublished < kPublishEvery) return;
    lastPublished = now;
    std::lock_guard lock(mutex);
    for (int i = 0; i < VirtualBoard::kPinCount; ++i) {
        const VirtualBoard::Pin& p = board.PinState(i);
        published.pins[i] = {p.output, board.ReadPin(i), p.applied, p.analog};
        const std::string& sent = board.uartSent[i];
        published.uartSent[i].assign(sent, sent.size() - std::min(sent.size(), kUartShown));
    }
    for (int i = 0; i < VirtualBoard::kSlotCount; ++i) {
        const VirtualBoard::Slot& s = board.slots[i];
        const int level = s.kind == VirtualBoard::Kind::Adc ? board.PinState(s.pin).analog : s.level;
        published.peripherals[i] = {s.kind, s.running, s.pin, s.a, s.b, level};
    }
    published.eeprom = board.eeprom;
    published.micros = board.Now();
    ++published.publications;
}

void BoardView::ApplyInputs(VirtualBoard& board) const
{
    for (int i = 0; i < VirtualBoard::kPinCount; ++i) {
        board.Apply(i, applied[i].load(std::memory_order_relaxed));
        board.ApplyAnalog(i, analog[i].load(std::memory_order_relaxed));
    }
}

BoardSnapshot BoardView::Sample() const
{
    std::lock_guard lock(mutex);
    return published;
}

void BoardView::Apply(int pin, bool level)
{
    if (IsPin(pin)) applied[pin].store(level, std::memory_order_relaxed);
}

void BoardView::ApplyAnalog(int pin, int value)
{
    if (IsPin(pin)) analog[pin].store(std::clamp(value, 0, 255), std::memory_order_relaxed);
}

bool BoardView::Applied(int pin) const
{
    return IsPin(pin) && applied[pin].load(std::memory_order_relaxed);
}

int BoardView::AppliedAnalog(int pin) const
{
    return IsPin(pin) ? analog[pin].load(std::memory_order_relaxed) : 0;
}
