// VirtualBoard: what a program can observe of the module's hardware, on virtual time.
//
// Sixteen pins (direction, driven level, level applied from outside), the 32 KB EEPROM
// (the stored image lives at its start), the 256-byte scratch SRAM, the hardware
// registers (the board has none: writes vanish, reads give 0), the millisecond timer
// and the six background peripheral slots (Uart, PWM, DAC, ADC). Time is counted in
// microseconds of virtual time: the machine advances it by instruction counts, delay
// and nap; nothing here sleeps. Peripherals that work on program memory (the Uart's
// transmit ring, the DAC level and ADC result arrays) are served by the machine at slice
// boundaries through ServePeripherals.
//
// Not thread-safe: the module's thread owns it; others read it only while the module is
// quiet (tests, after a run).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class VirtualBoard {
public:
    static constexpr int kPinCount = 16;
    static constexpr int kEepromSize = 32768;
    static constexpr int kSramSize = 256;
    static constexpr int kSlotCount = 6;

    enum class Kind : std::uint8_t { Free, UartTx, UartRx, Pwm, Dac, Adc };
    struct Slot {
        Kind kind = Kind::Free;
        bool running = false;
        int pin = 0;
        int a = 0, b = 0;              // Uart: speed; PWM: high and low ticks
        std::uint16_t array = 0;       // program array the firmware serves (Uart ring, DAC, ADC)
        int level = 0;                 // DAC: the level it last output
        std::uint64_t since = 0;       // virtual µs of the last service or the PWM start
        std::deque<std::uint8_t> received;   // Uart receiver: up to 16 bytes
    };
    struct Pin {
        bool output = false;
        bool driven = false;    // level driven as an output
        bool applied = false;   // level applied from outside, read as an input
        int analog = 0;         // 0 to 255, what an ADC on the pin measures
    };

    VirtualBoard();

    // Power-on or reset: pins inputs, SRAM 0, timer stopped, slots free. EEPROM stays.
    void Reset();

    // Time
    std::uint64_t Now() const { return now; }
    void Advance(std::uint64_t micros) { now += micros; }

    // Pins: number 0 to 15 (callers check the range).
    bool ReadPin(int pin) const;
    void Drive(int pin, bool level);
    void MakeInput(int pin) { pins[pin].output = false; }
    void MakeOutput(int pin) { pins[pin].output = true; }
    // The world outside: a level or an analogue value applied to a pin, a byte arriving
    // at a Uart receiver's pin.
    void Apply(int pin, bool level) { pins[pin].applied = level; }
    void ApplyAnalog(int pin, int value) { pins[pin].analog = value; }
    void FeedUart(int pin, std::uint8_t byte);
    const Pin& PinState(int pin) const { return pins[pin]; }

    // Memories
    std::array<std::uint8_t, kEepromSize> eeprom;
    std::array<std::uint8_t, kSramSize> sram{};

    // The millisecond counter: 0 until started.
    void StartTimer();
    std::uint32_t Millis() const;

    // Peripheral slots: Install returns the slot, or -1 when all six are taken.
    int Install(Kind kind, int pin, int a, int b, std::uint16_t array);
    Slot* SlotAt(int handle);
    std::array<Slot, kSlotCount> slots;

    // Bytes every Uart transmitter has sent, by pin, for whoever watches the pins: the
    // last kUartTail of them (what a window can show), never more.
    static constexpr std::size_t kUartTail = 64 * 1024;
    std::array<std::string, kPinCount> uartSent;
    void RecordUartSent(int pin, std::uint8_t byte);

private:
    std::array<Pin, kPinCount> pins;
    std::uint64_t now = 0;
    bool timerRunning = false;
    std::uint64_t timerStart = 0;
};
