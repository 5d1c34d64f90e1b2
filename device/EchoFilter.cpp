#include "EchoFilter.h"

#include <algorithm>

void EchoFilter::Reset()
{
    taken = 0;
    runs.clear();
    held.clear();
    heldFrom = 0;
    module.clear();
}

void EchoFilter::Written(std::span<const std::uint8_t> bytes, std::size_t ahead, TimePoint when)
{
    if (bytes.empty())
        return;
    runs.push_back({{bytes.begin(), bytes.end()}, taken + ahead, when});
}

void EchoFilter::ForgetLastWrite()
{
    if (runs.empty())
        return;
    runs.pop_back();
    Match();
}

void EchoFilter::Feed(std::uint8_t byte)
{
    if (held.empty()) {
        heldFrom = taken;
        if (runs.empty() || taken < runs.front().from) {
            ++taken;
            module.push_back(byte);
            return;
        }
    }
    ++taken;
    held.push_back(byte);
    Match();
}

void EchoFilter::Expire(TimePoint now, std::chrono::milliseconds limit)
{
    // With the stream drained, an echo written that long ago is not on its way any more.
    while (!runs.empty() && now - runs.front().when > limit)
        GiveUpFront();
    Match();
}

std::uint8_t EchoFilter::TakeModuleByte()
{
    const std::uint8_t byte = module.front();
    module.pop_front();
    return byte;
}

std::size_t EchoFilter::PendingEchoes() const
{
    std::size_t count = 0;
    for (const Run& r : runs)
        count += r.bytes.size();
    return count;
}

void EchoFilter::GiveUpFront()
{
    if (onLost)
        onLost(runs.front().bytes);
    runs.pop_front();
}

void EchoFilter::Match()
{
    auto moduleByte = [this] {
        module.push_back(held.front());
        held.pop_front();
        ++heldFrom;
    };
    while (!held.empty()) {
        if (runs.empty()) {
            module.insert(module.end(), held.begin(), held.end());
            heldFrom += held.size();
            held.clear();
            return;
        }
        const Run& run = runs.front();
        if (heldFrom < run.from) {   // reached the port before the write
            moduleByte();
            continue;
        }
        const std::size_t n = run.bytes.size();
        const std::size_t k = std::min(held.size(), n);
        if (std::equal(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(k), run.bytes.begin())) {
            if (k < n)
                return;   // the rest of the echo is on its way
            if (onEcho)
                for (std::uint8_t b : run.bytes)
                    onEcho(b);
            held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(n));
            heldFrom += n;
            runs.pop_front();
            continue;
        }
        moduleByte();
        if (heldFrom - run.from > kSlack)
            GiveUpFront();
    }
}
