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
        published.wiredFrom[i] = board.Setup() ? board.Setup()->WiredFrom(i) : -1;
        const std::string& sent = board.uartSent[i];
        published.uartSent[i].assign(sent, sent.size() - std::min(sent.size(), kUartShown));
    }
    for (int i = 0; i < VirtualBoard::kSlotCount; ++i) {
        const VirtualBoard::Slot& s = board.Slots()[i];
        published.peripherals[i] = {s.kind, s.running, s.pin, s.a, s.b, s.level};
    }
    published.eeprom = board.eeprom;
    published.micros = board.Now();
    published.programMicros = board.ProgramTime();
    published.traceProblem = traceProblem;
    ++published.publications;
}

void BoardView::ApplyInputs(VirtualBoard& board, bool afterStart)
{
    // Pins the world's schedule or a wire drives keep that after a start, until the
    // user changes them.
    std::array<bool, VirtualBoard::kPinCount> drivenLevel{}, drivenAnalog{};
    if (afterStart && board.Setup()) {
        for (const BoardSetup::Event& e : board.Setup()->events)
            (e.kind == BoardSetup::Event::Kind::Adc ? drivenAnalog : drivenLevel)[e.pin] = true;
        for (const BoardSetup::Wire& w : board.Setup()->wires)
            drivenLevel[w.to] = true;
    }
    for (int i = 0; i < VirtualBoard::kPinCount; ++i) {
        const bool level = applied[i].load(std::memory_order_relaxed);
        const int value = analog[i].load(std::memory_order_relaxed);
        if (afterStart ? !drivenLevel[i] : level != lastApplied[i])
            board.Apply(i, level);
        if (afterStart ? !drivenAnalog[i] : value != lastAnalog[i])
            board.ApplyAnalog(i, value);
        lastApplied[i] = level;
        lastAnalog[i] = value;
    }
}

void BoardView::SetSetup(std::shared_ptr<const BoardSetup> value)
{
    {
        std::lock_guard lock(mutex);
        setup = std::move(value);
    }
    changes.store(true, std::memory_order_release);
}

std::shared_ptr<const BoardSetup> BoardView::Setup() const
{
    std::lock_guard lock(mutex);
    return setup;
}

void BoardView::SetTraceFile(const std::string& path)
{
    {
        std::lock_guard lock(mutex);
        traceFile = path;
        traceProblem.clear();
    }
    changes.store(true, std::memory_order_release);
}

std::string BoardView::TraceFile() const
{
    std::lock_guard lock(mutex);
    return traceFile;
}

void BoardView::SetTraceProblem(const std::string& problem)
{
    std::lock_guard lock(mutex);
    traceProblem = problem;
    published.traceProblem = problem;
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

void BoardView::ClearApplied()
{
    for (int pin = 0; pin < VirtualBoard::kPinCount; ++pin) {
        applied[pin].store(false, std::memory_order_relaxed);
        analog[pin].store(0, std::memory_order_relaxed);
    }
}

bool BoardView::Applied(int pin) const
{
    return IsPin(pin) && applied[pin].load(std::memory_order_relaxed);
}

int BoardView::AppliedAnalog(int pin) const
{
    return IsPin(pin) ? analog[pin].load(std::memory_order_relaxed) : 0;
}

void BoardView::PublishCounts(const Counts& value)
{
    auto copy = std::make_shared<const Counts>(value);
    std::lock_guard lock(mutex);
    counts = std::move(copy);
}

std::shared_ptr<const BoardView::Counts> BoardView::LatestCounts() const
{
    std::lock_guard lock(mutex);
    return counts;
}
