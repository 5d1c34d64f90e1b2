// VirtualBoard: what a program can observe of the module's hardware, on virtual time.
//
// Sixteen pins (direction, driven level, level applied from outside, analogue value),
// the 32 KB EEPROM (the stored image lives at its start), the 256-byte scratch SRAM,
// the millisecond timer and the six background peripheral slots (Uart transmitter and
// receiver, PWM, DAC, ADC), with the world outside the module that a board file
// describes: wires from an output to an input, and a schedule of levels, clocks, ADC
// readings and Uart bytes.
//
// Time is counted in microseconds of virtual time, and the board is a discrete-event
// simulation: every peripheral, clock and scheduled change knows when it next acts, and
// AdvanceTo carries them all out in time order, each at its own instant. So a pin's
// level changes exactly when it would on the module, a native that watches a pin (count,
// pulseIn, rcTime, shiftIn) sees every change, a receiving Uart samples its pin bit by
// bit, and a trace gets every change with its time. Nothing here sleeps, and with no
// peripheral, schedule or wire active, moving time on costs one comparison.
//
// Peripherals that work on program memory (the Uart's transmit ring, the DAC level, the
// ADC result) reach it through the IMemory the machine attaches; the machine stops its
// instructions at NextMemoryEvent, so that these see memory as the program left it at
// that instant.
//
// Not thread-safe: the module's thread owns it; others read it only while the module is
// quiet (tests, after a run).
#pragma once

#include "BoardSetup.h"

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class VirtualBoard {
public:
    static constexpr int kPinCount = 16;
    static constexpr int kEepromSize = 32768;
    static constexpr int kSramSize = 256;
    static constexpr int kSlotCount = 6;
    static constexpr std::uint64_t kTick = 10;   // µs: the module's unit of pin timing
    static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
    // A DAC switches its pin in periods of this many ticks, high for level of them.
    static constexpr int kDacSteps = 256;
    // A Uart receiver keeps this many bytes; one more is dropped.
    static constexpr std::size_t kReceivedMax = 16;

    enum class Kind : std::uint8_t { Free, UartTx, UartRx, Pwm, Dac, Adc };

    // Program memory, as the peripherals that work on it reach it.
    class IMemory {
    public:
        virtual ~IMemory() = default;
        virtual std::uint8_t Byte(std::uint32_t address) = 0;
        virtual void SetByte(std::uint32_t address, std::uint8_t value) = 0;
        std::uint16_t Word(std::uint32_t address)
        {
            return static_cast<std::uint16_t>(Byte(address) << 8 | Byte(address + 1));
        }
        void SetWord(std::uint32_t address, std::uint16_t value)
        {
            SetByte(address, static_cast<std::uint8_t>(value >> 8));
            SetByte(address + 1, static_cast<std::uint8_t>(value));
        }
    };
    // Sees every level change of every pin, in time order; times are µs since the
    // program started.
    class ITrace {
    public:
        virtual ~ITrace() = default;
        virtual void Start(std::uint64_t micros, const std::array<bool, kPinCount>& levels) = 0;
        virtual void PinChanged(std::uint64_t micros, int pin, bool level) = 0;
        // Nothing changed up to micros; a good moment to write out what was buffered.
        virtual void Flush(std::uint64_t micros) = 0;
    };

    struct Slot {
        Kind kind = Kind::Free;
        bool running = false;
        int pin = 0;
        int a = 0, b = 0;              // Uart: speed in hundreds of bit/s; PWM: high and low ticks
        std::uint16_t array = 0;       // program array the peripheral works on (Uart ring, DAC, ADC)
        int level = 0;                 // DAC: the level it outputs; ADC: the reading it stored last
        std::deque<std::uint8_t> received;   // Uart receiver: up to kReceivedMax bytes

        // Timing (see VirtualBoard.cpp): the slot's next event, and for a transmitter the
        // next one that reads the ring.
        std::uint64_t next = kNever;
        std::uint64_t memoryAt = kNever;
        std::uint64_t since = 0;       // PWM and DAC: start of the period; Uart: of the byte
        int nextA = 0, nextB = 0;      // PWM: times taken over at the end of the period
        bool high = false;             // PWM and DAC: the phase; Uart: a byte is under way
        int bit = 0;                   // Uart: the next bit edge or sample, 0 to 10
        std::uint16_t shift = 0;       // Uart: the byte being sent or received
    };
    struct Pin {
        bool output = false;
        bool driven = false;    // level driven as an output
        bool applied = false;   // level applied from outside, read as an input
        int analog = 0;         // 0 to 255, what an ADC on the pin measures
        bool level = false;     // what the pin carries now
    };

    VirtualBoard();
    ~VirtualBoard();
    VirtualBoard(const VirtualBoard&) = delete;
    VirtualBoard& operator=(const VirtualBoard&) = delete;

    // The world outside for the runs that start after the next Reset (null: nothing).
    void SetSetup(std::shared_ptr<const BoardSetup> setup);
    const BoardSetup* Setup() const { return setup.get(); }
    // Where peripherals reach program memory (null: they do without).
    void AttachMemory(IMemory* memory) { this->memory = memory; }
    // Where pin changes go from now on (null: nowhere); Start is called at once.
    void AttachTrace(ITrace* trace);
    ITrace* Trace() const { return trace; }

    // Power-on or reset: pins inputs, SRAM 0, timer stopped, slots free, the world's
    // schedule from its start. EEPROM stays. The program's time starts now.
    void Reset();

    // ---- time ----
    std::uint64_t Now() const { return now; }
    // µs since the last Reset (the program's time).
    std::uint64_t ProgramTime() const { return now - start; }
    // Carries out every event up to target, in time order, and sets the time to target.
    void AdvanceTo(std::uint64_t target);
    void Advance(std::uint64_t micros) { AdvanceTo(now + micros); }
    // The time of the next event that reads or writes program memory, or kNever.
    std::uint64_t NextMemoryEvent() const { return nextMemoryAt; }
    // Low-power sleep: the module's peripherals stand still for micros; the world goes on.
    void Sleep(std::uint64_t micros);
    // Moves time on until pin's level differs from level, at most to deadline; true when
    // it changed (the time is then the instant it did).
    bool WaitForChange(int pin, bool level, std::uint64_t deadline);

    // ---- pins: number 0 to 15 (callers check the range) ----
    bool ReadPin(int pin) const { return pins[pin].level; }
    void Drive(int pin, bool level);
    void MakeInput(int pin);
    void MakeOutput(int pin);
    // The world outside: a level or an analogue value applied to a pin (a pin that a wire
    // drives keeps the wire's level).
    void Apply(int pin, bool level);
    void ApplyAnalog(int pin, int value);
    const Pin& PinState(int pin) const { return pins[pin]; }
    // Changes of the pin's level to high and to low since the last Reset.
    std::uint32_t RisingEdges(int pin) const { return rising[pin]; }
    std::uint32_t FallingEdges(int pin) const { return falling[pin]; }

    // ---- memories ----
    std::array<std::uint8_t, kEepromSize> eeprom;
    std::array<std::uint8_t, kSramSize> sram{};

    // The millisecond counter: 0 until started.
    void StartTimer();
    std::uint32_t Millis() const;

    // ---- peripheral slots ----
    // Returns the slot, or -1 when all six are taken. Installing the same kind on the
    // same pin again gives that slot new settings.
    int Install(Kind kind, int pin, int a, int b, std::uint16_t array);
    Slot* SlotAt(int handle);
    const std::array<Slot, kSlotCount>& Slots() const { return slots; }
    // Stops a slot (it keeps its settings) or starts it again.
    void SetRunning(int handle, bool running);
    // New PWM times, taken over when the pulse running now ends.
    void UpdatePwm(int handle, int high, int low);
    // A receiver's oldest byte, or -1.
    int TakeReceived(int handle);

    // Bytes every Uart transmitter has sent, by pin, for whoever watches the pins: the
    // last kUartTail of them (what a window can show), never more.
    static constexpr std::size_t kUartTail = 64 * 1024;
    std::array<std::string, kPinCount> uartSent;
    void RecordUartSent(int pin, std::uint8_t byte);

private:
    struct Clock {
        int hz = 0;                    // 0: off
        std::uint64_t from = 0;        // the first edge (high)
        std::uint64_t edges = 0;       // edges made so far
        std::uint64_t next = kNever;
    };
    struct UartIn {                    // bytes the world sends to a pin
        std::deque<std::uint8_t> pending;
        int speed = 0;                 // of the byte under way
        std::uint8_t byte = 0;
        std::uint64_t since = 0;
        int bit = 0;                   // next edge, 0 to 10; 0 with pending bytes: waiting
        std::uint64_t next = kNever;
    };

    bool Level(int pin, int depth = 0) const;
    int Analog(int pin) const;
    void Settle();
    void Reschedule();
    void FireDue();
    void FireStimulus(const BoardSetup::Event& event);
    void FireClock(int pin);
    void FireUartIn(int pin);
    void StartUartIn(int pin);
    void FireSlot(int handle);
    void FirePwm(Slot& s);
    void FireDac(Slot& s);
    void FireTransmitter(Slot& s);
    bool StartNextByte(Slot& s);
    void FireReceiver(Slot& s);
    void StartReceiving(int pin);
    void StoreAdc(Slot& s);
    void StartSlot(Slot& s);
    int ReceiverSpeed(int pin) const;

    std::array<Pin, kPinCount> pins;
    std::array<std::uint32_t, kPinCount> rising{};
    std::array<std::uint32_t, kPinCount> falling{};
    std::array<int, kPinCount> wiredFrom{};
    std::array<Slot, kSlotCount> slots;
    std::array<Clock, kPinCount> clocks;
    std::array<UartIn, kPinCount> uartIn;

    std::shared_ptr<const BoardSetup> setup;
    std::size_t nextStimulus = 0;
    IMemory* memory = nullptr;
    ITrace* trace = nullptr;

    std::uint64_t now = 0;
    std::uint64_t start = 0;           // when the program started
    std::uint64_t nextAt = kNever;     // the earliest event of all
    std::uint64_t nextMemoryAt = kNever;
    bool sleeping = false;
    bool timerRunning = false;
    std::uint64_t timerStart = 0;
};
