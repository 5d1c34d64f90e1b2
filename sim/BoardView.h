// BoardView: the simulated module's board as others see it, and the world's hand on its
// pins.
//
// The module's thread publishes a copy of its board (pins, peripheral slots, EEPROM, the
// tail of what the Uarts sent, the virtual clock) now and then between slices; any
// thread samples the latest copy. Levels and analogue values applied from outside are
// set from any thread and reach the board between slices. Both sides only take a short
// lock to copy: a sampler never holds the machine up for longer than one copy. What a
// sample shows may be up to kPublishEvery plus one slice old; never rely on seeing every
// change (a pin that blinks faster than that may be missed).
//
// Real time: whether the module's virtual time follows the wall clock, switchable while
// it runs.
//
// The world outside (a board file's wires and schedule) and the pin trace are set from
// any thread and taken up by the module: the setup with the next program start, a trace
// at once (and started afresh with each program start, so it holds the program's run).
// A level or value applied from outside reaches the board when it changes; after a
// program start the applied levels of the pins the setup leaves alone are applied again.
//
// Counting (coverage and profiles) is taken up with the next program start too; the
// module publishes the counts every kCountsEvery while the program runs and whenever it
// stops or ends, before it tells the PC so.
#pragma once

// Qt's keyword macro `slots` would swallow the board's member of that name in a window
// that includes this header after Qt's.
#pragma push_macro("slots")
#undef slots
#include "VirtualBoard.h"
#include "VokMachine.h"
#pragma pop_macro("slots")

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct BoardSnapshot {
    struct Pin {
        bool output = false;
        bool level = false;     // what the pin carries now (driven, applied, or a PWM)
        bool applied = false;   // the level applied from outside
        int analog = 0;         // 0 to 255, applied from outside
    };
    struct Slot {
        VirtualBoard::Kind kind = VirtualBoard::Kind::Free;
        bool running = false;
        int pin = 0;
        int a = 0, b = 0;       // Uart: speed; PWM: high and low ticks
        int level = 0;          // DAC: the level it outputs; ADC: what it measured
    };
    std::array<Pin, VirtualBoard::kPinCount> pins{};
    std::array<Slot, VirtualBoard::kSlotCount> peripherals{};
    std::array<std::uint8_t, VirtualBoard::kEepromSize> eeprom{};
    std::array<std::string, VirtualBoard::kPinCount> uartSent{};   // the last kUartShown bytes per pin
    std::array<int, VirtualBoard::kPinCount> wiredFrom{};   // the pin a wire drives it from, or -1
    std::uint64_t micros = 0;       // virtual time since the module was made
    std::uint64_t programMicros = 0;   // since the program started
    std::string traceProblem;       // why the trace asked for is not being written, or empty
    std::uint64_t publications = 0; // 0: nothing published yet
};

class BoardView {
public:
    // The wall time between two publications while a program runs.
    static constexpr std::chrono::milliseconds kPublishEvery{10};
    // The bytes of each pin's Uart output a snapshot holds.
    static constexpr std::size_t kUartShown = 4096;
    // The wall time between two publications of the counts while a program runs.
    static constexpr std::chrono::milliseconds kCountsEvery{250};
    using Counts = VokMachine::ExecutionCounts;

    explicit BoardView(bool realTime = false) : realTime(realTime) {}

    // ---- the module's thread ----
    // Copies the board when kPublishEvery has passed since the last copy, or always
    // when forced.
    void Publish(const VirtualBoard& board, bool force);
    // Gives the board the levels and values applied from outside that changed; after a
    // program start, all of them on the pins the setup leaves alone.
    void ApplyInputs(VirtualBoard& board, bool afterStart);
    // True once after SetSetup or SetTraceFile was called.
    bool TakeChanges() { return changes.exchange(false, std::memory_order_acq_rel); }
    void SetTraceProblem(const std::string& problem);
    // A copy of the counts, for those who sample them.
    void PublishCounts(const Counts& counts);

    // ---- any thread ----
    BoardSnapshot Sample() const;
    // Pin 0 to 15 (others are ignored); analogue values are clamped to 0 to 255.
    void Apply(int pin, bool level);
    void ApplyAnalog(int pin, int value);
    bool Applied(int pin) const;
    // A new program is downloaded: nothing is applied from outside any more (every pin
    // low, every analogue value 0), as the window starts it afresh.
    void ClearApplied();
    int AppliedAnalog(int pin) const;

    void SetRealTime(bool on) { realTime.store(on, std::memory_order_relaxed); }
    bool RealTime() const { return realTime.load(std::memory_order_relaxed); }

    // The world outside for the programs that start from now on (null: nothing).
    void SetSetup(std::shared_ptr<const BoardSetup> setup);
    std::shared_ptr<const BoardSetup> Setup() const;
    // Where the pin trace goes ("": no trace).
    void SetTraceFile(const std::string& path);
    std::string TraceFile() const;
    // Whether the programs that start from now on count their instructions.
    void SetCounting(bool on) { counting.store(on, std::memory_order_relaxed); }
    bool Counting() const { return counting.load(std::memory_order_relaxed); }
    // The counts of the running or last program as last published; null before any.
    std::shared_ptr<const Counts> LatestCounts() const;

private:
    std::atomic<bool> realTime;
    std::atomic<bool> counting{false};
    std::array<std::atomic<bool>, VirtualBoard::kPinCount> applied{};
    std::array<std::atomic<int>, VirtualBoard::kPinCount> analog{};
    std::chrono::steady_clock::time_point lastPublished{};   // module's thread only
    std::atomic<bool> changes{false};
    std::array<bool, VirtualBoard::kPinCount> lastApplied{};   // module's thread only
    std::array<int, VirtualBoard::kPinCount> lastAnalog{};
    mutable std::mutex mutex;
    BoardSnapshot published;
    std::shared_ptr<const BoardSetup> setup;
    std::string traceFile;
    std::string traceProblem;
    std::shared_ptr<const Counts> counts;
};
