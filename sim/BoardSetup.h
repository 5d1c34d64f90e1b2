// BoardSetup: what is outside the simulated module for one run, read from a board file.
//
//   # comments; times are milliseconds of virtual time since the program started
//   wire 6 7                 # output pin 6 drives input pin 7 for the whole run
//   at 1 pin 3 clock 200     # a 200 Hz square wave on pin 3 from 1 ms on (clock 0 stops it)
//   at 150 pin 4 high        # the level applied to input pin 4 from 150 ms on (or low)
//   at 210 adc 2 200         # the ADC on pin 2 reads 200 (0 to 255) from 210 ms on
//   at 250 uart 1 "ok!\n"    # these bytes arrive on pin 1 at the receiving Uart's speed
//
// Times may have up to three decimals (microseconds). Events at the same time happen in
// the order of the file. A pin driven by a wire takes no other input. The reader checks
// everything before anything runs: a wrong line is IDE-57 with the file, the line and
// what was expected there; an unreadable file IDE-2.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct BoardSetup {
    struct Wire {
        int from = 0;   // the output that drives
        int to = 0;     // the input it drives
    };
    struct Event {
        enum class Kind : std::uint8_t { Level, Clock, Adc, Uart };
        std::uint64_t at = 0;   // µs since the program started
        Kind kind = Kind::Level;
        int pin = 0;
        int value = 0;          // Level: 0 or 1; Clock: Hz (0 stops it); Adc: 0 to 255
        std::string bytes;      // Uart
    };
    std::vector<Wire> wires;
    std::vector<Event> events;   // in time order; equal times in file order
    std::string name;            // what it was read from (a file's path)

    bool Empty() const { return wires.empty() && events.empty(); }
    // The pin's driving wire, or -1.
    int WiredFrom(int pin) const;
};

// Text in the board file's syntax; name is what errors call it (the file's path).
BoardSetup ParseBoardSetup(std::string_view text, const std::string& name);
BoardSetup ReadBoardFile(const std::string& path);
// The setup as a board file that reads back the same.
std::string FormatBoardSetup(const BoardSetup& setup);
