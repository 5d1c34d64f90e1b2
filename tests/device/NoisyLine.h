// A noisy line for the end-to-end tests: the cable to a module that drops or changes a
// byte now and then on its way to the PC, seeded so that a failing run can be repeated,
// and the measure a run's text is judged by.
#pragma once

#include "SimLine.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Of the module's bytes, rate / 2 are dropped and rate / 2 have one bit flipped. Reads
// come from one thread (the PC's, or a server's pump); faults may be read from any.
class NoisyLine : public SimLine {
public:
    NoisyLine(std::shared_ptr<SimLine> l, unsigned seed, double rate) : line(std::move(l)), random(seed), rate(rate) {}
    std::size_t Write(std::span<const std::uint8_t> bytes) override { return line->Write(bytes); }
    std::size_t Available() override { return line->Available(); }
    int Read() override
    {
        for (;;) {
            const int b = line->Read();
            if (b < 0) return b;
            const double roll = std::uniform_real_distribution<double>(0, 1)(random);
            if (roll < rate / 2) {
                ++faults;
                continue;   // dropped
            }
            if (roll < rate) {
                ++faults;
                return b ^ (1 << (random() % 8));
            }
            return b;
        }
    }
    bool WaitReadable(std::chrono::milliseconds timeout) override { return line->WaitReadable(timeout); }
    void SetDtr(bool on) override { line->SetDtr(on); }
    void SetRts(bool on) override { line->SetRts(on); }
    bool Dsr() override { return line->Dsr(); }

    std::shared_ptr<SimLine> line;
    std::mt19937 random;
    double rate;
    std::atomic<int> faults{0};
};

// Edit distance of a and b when it is at most limit; limit + 1 otherwise.
inline std::size_t DistanceWithin(const std::string& a, const std::string& b, std::size_t limit)
{
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
    const std::size_t big = limit + 1;
    std::vector<std::size_t> row(b.size() + 1, big), next(b.size() + 1, big);
    for (std::size_t j = 0; j <= std::min(b.size(), limit); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::fill(next.begin(), next.end(), big);
        const std::size_t from = i > limit ? i - limit : 0, to = std::min(b.size(), i + limit);
        if (from == 0) next[0] = i;
        for (std::size_t j = std::max<std::size_t>(from, 1); j <= to; ++j)
            next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), big});
        std::swap(row, next);
    }
    return std::min(row[b.size()], big);
}
