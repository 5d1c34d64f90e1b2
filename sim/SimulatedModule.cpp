// SimulatedModule: the cable (echo, modem lines, byte queues with their pacing) and the
// module's thread running the firmware.
#include "SimulatedModule.h"

#include "BoardView.h"
#include "Firmware.h"
#include "ModuleSide.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxUnread = 64 * 1024;
// On a paced line the module's UART holds this many bytes not yet begun; a program that
// sends more waits for the line, as on the module, so its answers never queue far behind.
constexpr std::size_t kUartFifo = 16;

struct TimedByte {
    std::uint8_t value;
    Clock::time_point due;   // when its last bit has reached the PC
    bool echo = false;
};

class Module final : public SimLine, public IModuleSide {
public:
    explicit Module(const SimulatedModuleOptions& options)
        : byteTime(options.baud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / options.baud)
                                    : std::chrono::nanoseconds(0)),
          pcInProcess(options.pcInProcess)
    {
        FirmwareOptions firmwareOptions;
        firmwareOptions.eepromFile = options.eepromFile;
        firmwareOptions.view = options.view ? options.view : std::make_shared<BoardView>(options.realTime);
        firmwareOptions.wallClock = options.wallClock;
        firmware = std::make_unique<Firmware>(*this, firmwareOptions);
        thread = std::thread([this] { firmware->Main(); });
    }

    ~Module() override
    {
        {
            std::lock_guard lock(mutex);
            quit = true;
            attention = true;
        }
        moduleWake.notify_all();
        thread.join();
        firmware.reset();
    }

    // ---- SimLine: the PC's side ----

    // The echo is electrical: each byte comes back as it crosses the wire, after the
    // module byte already on the wire and ahead of everything the module has not begun,
    // which waits until the PC's bytes have passed (see device/EchoFilter.h).
    std::size_t Write(std::span<const std::uint8_t> bytes) override
    {
        std::size_t ahead = 0;
        {
            std::lock_guard lock(mutex);
            const Clock::time_point now = Clock::now();
            std::size_t at = toPc.size() - NotArrived(now);
            if (at < toPc.size() && !toPc[at].echo && toPc[at].due <= now + byteTime)
                ++at;   // on the wire
            for (std::size_t i = at; i < toPc.size(); ++i)
                if (toPc[i].echo) at = i + 1;   // the PC's earlier bytes still crossing
            ahead = at;
            std::vector<TimedByte> run;
            Clock::time_point last = at > 0 ? toPc[at - 1].due : Clock::time_point{};
            for (std::uint8_t b : bytes) {
                const Clock::time_point due = Paced(toModuleClock);
                // A side that does not read loses what overflows its buffer, as on a
                // real line; the simulator's memory stays bounded.
                if (toModule.size() < kMaxUnread)
                    toModule.push_back({b, due});
                last = std::max(last, due);
                if (toPc.size() + run.size() < kMaxUnread)
                    run.push_back({b, last, true});
            }
            toPc.insert(toPc.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
            // What the module had not begun follows the PC's bytes.
            for (std::size_t i = at + run.size(); i < toPc.size(); ++i) {
                last = std::max(toPc[i].due, last + byteTime);
                toPc[i].due = last;
            }
            toPcClock = std::max(toPcClock, last);
            attention = true;
        }
        moduleWake.notify_all();
        pcWake.notify_all();
        return ahead;
    }

    std::size_t Available() override
    {
        std::lock_guard lock(mutex);
        return DueForPc(Clock::now());
    }

    int Read() override
    {
        int b = -1;
        {
            std::lock_guard lock(mutex);
            if (DueForPc(Clock::now()) == 0) return -1;
            b = toPc.front().value;
            toPc.pop_front();
        }
        moduleWake.notify_all();   // room for a module waiting to send
        return b;
    }

    bool WaitReadable(std::chrono::milliseconds timeout) override
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        std::unique_lock lock(mutex);
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (DueForPc(now) > 0) return true;
            if (now >= deadline) return false;
            // A byte on its way is due at its time; wake for it.
            const Clock::time_point next = toPc.empty() ? deadline : std::min(deadline, toPc.front().due);
            pcWaiting = true;
            if (pcInProcess) moduleWake.notify_all();
            pcWake.wait_until(lock, next);
            pcWaiting = false;
        }
    }

    void SetDtr(bool on) override
    {
        {
            std::lock_guard lock(mutex);
            if (on == dtr) return;
            dtr = on;
            if (!on) ++resets;   // the pulse ends: the module starts
            attention = true;
        }
        moduleWake.notify_all();
    }

    void SetRts(bool on) override
    {
        std::lock_guard lock(mutex);
        rts = on;
    }

    bool Dsr() override
    {
        std::lock_guard lock(mutex);
        return rts;   // the cable loops RTS back to DSR
    }

    // ---- IModuleSide: the module's side ----

    void Send(std::span<const std::uint8_t> bytes) override
    {
        std::unique_lock lock(mutex);
        const std::uint64_t resetsAtStart = resets;
        for (std::uint8_t b : bytes) {
            for (;;) {
                if (quit || dtr || resets != resetsAtStart) break;
                const Clock::time_point now = Clock::now();
                const std::size_t waiting = NotArrived(now);
                if (toPc.size() < kMaxUnread && (byteTime.count() == 0 || waiting < kUartFifo)) break;
                // Wait for the PC to read, or for the oldest byte on its way to arrive.
                pcWake.notify_all();
                if (waiting == 0) {
                    moduleWake.wait(lock);
                    continue;
                }
                // A copy: the reader may pop that byte while the wait has the lock released.
                const Clock::time_point oldest = toPc[toPc.size() - waiting].due;
                moduleWake.wait_until(lock, oldest);
            }
            if (quit || dtr || resets != resetsAtStart) return;   // a reset drops what was being sent
            toPc.push_back({b, Paced(toPcClock)});
        }
        lock.unlock();
        pcWake.notify_all();
    }

    int Receive(Clock::time_point deadline) override { return ReceiveByte(deadline, false); }
    int ReceiveUnlessPcWaits(Clock::time_point deadline) override { return ReceiveByte(deadline, pcInProcess); }

    int ReceiveByte(Clock::time_point deadline, bool pcSilenceEnds)
    {
        std::unique_lock lock(mutex);
        const std::uint64_t resetsAtStart = resets;
        for (;;) {
            if (quit || dtr || resets != resetsAtStart) return kInterrupted;
            const Clock::time_point now = Clock::now();
            if (!toModule.empty() && toModule.front().due <= now) {
                const int b = toModule.front().value;
                toModule.pop_front();
                attention = !toModule.empty();
                return b;
            }
            if (now >= deadline) return kTimeout;
            if (pcSilenceEnds && pcWaiting && toPc.empty() && toModule.empty()) return kTimeout;
            const Clock::time_point next = toModule.empty() ? deadline : std::min(deadline, toModule.front().due);
            moduleWake.wait_until(lock, next);
        }
    }

    void WaitAttention(Clock::time_point deadline) override
    {
        std::unique_lock lock(mutex);
        const std::uint64_t resetsAtStart = resets;
        const bool dtrAtStart = dtr;
        moduleWake.wait_until(lock, deadline, [&] {
            return quit || dtr != dtrAtStart || resets != resetsAtStart ||
                   (!toModule.empty() && toModule.front().due <= Clock::now());
        });
    }

    bool Attention() override { return attention.load(std::memory_order_relaxed); }

    std::uint64_t Resets() override
    {
        std::lock_guard lock(mutex);
        return resets;
    }

    bool HeldInReset() override
    {
        std::lock_guard lock(mutex);
        return dtr;
    }

    bool ShuttingDown() override
    {
        std::lock_guard lock(mutex);
        return quit;
    }

    void DropInput() override
    {
        std::lock_guard lock(mutex);
        toModule.clear();
        attention = false;
    }

private:
    // The moment a byte queued now has crossed the wire (called with the lock held).
    Clock::time_point Paced(Clock::time_point& lineClock)
    {
        const Clock::time_point now = Clock::now();
        if (byteTime.count() == 0) return now;
        lineClock = std::max(lineClock, now) + byteTime;
        return lineClock;
    }

    // Bytes still crossing the wire or queued behind them: a suffix, since due times
    // never decrease along the queue.
    std::size_t NotArrived(Clock::time_point now) const
    {
        if (byteTime.count() == 0) return 0;
        std::size_t n = 0;
        for (auto it = toPc.rbegin(); it != toPc.rend() && it->due > now; ++it) ++n;
        return n;
    }

    std::size_t DueForPc(Clock::time_point now) const { return toPc.size() - NotArrived(now); }

    const std::chrono::nanoseconds byteTime;
    const bool pcInProcess;
    std::mutex mutex;
    std::condition_variable moduleWake;   // the module thread waits on it
    std::condition_variable pcWake;       // the PC side waits on it
    std::deque<TimedByte> toPc;
    std::deque<TimedByte> toModule;
    Clock::time_point toPcClock{};
    Clock::time_point toModuleClock{};
    bool dtr = false;
    bool rts = false;
    bool quit = false;
    bool pcWaiting = false;   // in WaitReadable, with nothing to read
    std::uint64_t resets = 0;
    std::atomic<bool> attention{false};
    std::unique_ptr<Firmware> firmware;
    std::thread thread;
};

} // namespace

std::shared_ptr<SimLine> MakeSimulatedModule(const SimulatedModuleOptions& options)
{
    return std::make_shared<Module>(options);
}

namespace {

struct SharedModule {
    std::mutex made;
    const std::shared_ptr<BoardView> view = std::make_shared<BoardView>();
    std::shared_ptr<SimLine> module;
};

SharedModule& Shared()
{
    static SharedModule shared;
    return shared;
}

} // namespace

std::shared_ptr<SimLine> SharedSimulatedModule()
{
    SharedModule& shared = Shared();
    std::lock_guard lock(shared.made);
    if (!shared.module) {
        SimulatedModuleOptions options;
        options.view = shared.view;
        options.pcInProcess = true;
        shared.module = MakeSimulatedModule(options);
    }
    return shared.module;
}

std::shared_ptr<BoardView> SharedSimulatedBoard()
{
    return Shared().view;
}
