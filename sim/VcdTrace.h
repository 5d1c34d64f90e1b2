// VcdTrace: the pins' level changes written as a Value Change Dump, the format logic
// analysers and waveform viewers (GTKWave, PulseView, sigrok-cli) read.
//
// Timescale 1 µs, one 1-bit wire per pin named pin0 to pin15, times counted from the
// program's start. The file is created (or emptied) at once; what the board reports is
// buffered and written out in large pieces, at each Flush and when the trace is
// destroyed, which also writes the time the trace ends. A trace that cannot be written
// any more (a full disk) stops writing and says so in Problem(); the module goes on.
// One thread at a time (the module's).
#pragma once

#include "VirtualBoard.h"

#include <cstdint>
#include <cstdio>
#include <string>

class VcdTrace final : public VirtualBoard::ITrace {
public:
    // IDE-17 when the file cannot be created.
    explicit VcdTrace(const std::string& path);
    ~VcdTrace() override;
    VcdTrace(const VcdTrace&) = delete;
    VcdTrace& operator=(const VcdTrace&) = delete;

    void Start(std::uint64_t micros, const std::array<bool, VirtualBoard::kPinCount>& levels) override;
    void PinChanged(std::uint64_t micros, int pin, bool level) override;
    void Flush(std::uint64_t micros) override;

    const std::string& Path() const { return path; }
    // Empty while the file is being written; otherwise why it is not.
    const std::string& Problem() const { return problem; }

private:
    void Time(std::uint64_t micros);
    void WriteOut();

    std::string path;
    std::FILE* file = nullptr;
    std::string buffer;
    std::string problem;
    bool headerWritten = false;
    bool anyTime = false;
    std::uint64_t lastTime = 0;
};
