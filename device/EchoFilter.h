// EchoFilter: tells the cable's echoes from the module's bytes in the received stream.
//
// The line's promise (every port and the simulated module keep it): the cable returns
// every byte the PC writes. The echoes of one write enter the PC's received stream
// together and in the order written. They come after the module bytes that had reached
// the PC's port when the write was made and after at most one more (the byte that was on
// the wire then); the module begins nothing while the PC's bytes are on the line, so
// everything it sends later, or had queued without beginning, comes after them. The echo
// is electrical: it never waits behind the module's unsent output.
//
// A port says at each write how many received bytes precede its echo: exactly (the
// simulated module), or as many as it holds at that moment (a serial device, a network
// line). From that place on, the first stretch of the stream equal to the written bytes
// is their echo; everything before it is the module's. Under the promise this is exact:
// where a module byte and the echo could trade places they are equal, so either reading
// leaves the same module bytes, in the same order.
//
// What the promise cannot cover: a network line whose latency hides more than a byte of
// module output from the PC when it writes (an unpaced server can have many kilobytes on
// their way). The echo is still found behind them, but a module byte equal to it among
// them may be taken for it; keep such a line paced (as the real cable is) or local. An
// echo that never comes (line noise) is given up by Expire once the stream is drained and
// the write is older than the limit, or after kSlack module bytes; what was held for it
// then goes on as the module's.
//
// Pure bookkeeping: no I/O, no clock of its own, one thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

class EchoFilter {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Module bytes allowed before an echo that is still to come: more than any port's
    // buffers hold, so that only a lost echo is given up this way.
    static constexpr std::size_t kSlack = 1 << 20;

    // A new stream: nothing taken, nothing pending.
    void Reset();
    // The PC wrote bytes; `ahead` received bytes not yet taken precede their echo.
    void Written(std::span<const std::uint8_t> bytes, std::size_t ahead, TimePoint when);
    // The echo of the last write is to be read as the module's (an answer that is the echo).
    void ForgetLastWrite();
    // One byte taken from the port, in stream order.
    void Feed(std::uint8_t byte);
    // Gives up echoes written before now - limit: what was held for them is the module's.
    // Only for a drained stream: everything the port had received has been fed.
    void Expire(TimePoint now, std::chrono::milliseconds limit);

    bool HasModuleByte() const { return !module.empty(); }
    std::uint8_t TakeModuleByte();
    std::size_t ModuleBytes() const { return module.size(); }
    void DiscardModuleBytes() { module.clear(); }

    // Bytes written whose echo has not been seen yet.
    std::size_t PendingEchoes() const;

    // Called with each echo byte as it is recognised (for the traces).
    std::function<void(std::uint8_t)> onEcho;
    // Called with the bytes of an echo given up.
    std::function<void(std::span<const std::uint8_t>)> onLost;

private:
    struct Run {
        std::vector<std::uint8_t> bytes;
        std::uint64_t from;   // the first stream index its echo may take
        TimePoint when;
    };

    void Match();
    void GiveUpFront();

    std::uint64_t taken = 0;        // stream index of the next byte fed
    std::deque<Run> runs;           // writes whose echo is still to come, oldest first
    std::deque<std::uint8_t> held;  // bytes from the front run's place on, not yet decided
    std::uint64_t heldFrom = 0;     // stream index of held.front()
    std::deque<std::uint8_t> module;
};
