// A paced line on a virtual clock that keeps the cable's promise to the letter (see
// device/EchoFilter.h): each byte takes its time on the wire; the echoes of one write
// arrive together after the module byte that was on the wire when it was made; the
// module begins nothing while the PC's bytes cross. The module's output is a script of
// bytes, each with the earliest moment it may begin, sent back to back otherwise.
#pragma once

#include "TClock.h"
#include "TSerialPort.h"

#include "EError.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <vector>

struct PacedLine {
    using Ns = std::chrono::nanoseconds;

    explicit PacedLine(Ns byteTime) : byteTime(byteTime) {}

    struct Scheduled {
        std::uint8_t value;
        Ns at;   // when its last bit reaches the PC
        bool echo;
    };

    const Ns byteTime;
    Ns now{0};
    // The port tells the exact place of each echo (as the simulated module does), or
    // only the bytes it holds (as a serial device does).
    bool exactPlace = true;
    bool echo = true;

    std::deque<std::pair<std::uint8_t, Ns>> script;   // module bytes not begun, earliest start
    std::deque<Scheduled> onTheWay;                   // begun, ordered by arrival
    std::deque<std::uint8_t> arrived;                 // at the PC, unread
    Ns moduleFree{0};   // when the module may begin its next byte
    Ns pcFree{0};       // when the PC's transmitter is free
    std::vector<std::uint8_t> echoesSeen;

    void Advance(Ns to)
    {
        for (;;) {
            const Ns nextBegin = script.empty() ? Ns::max() : std::max(moduleFree, script.front().second);
            const Ns nextArrival = onTheWay.empty() ? Ns::max() : onTheWay.front().at;
            if (nextBegin <= to && nextBegin < nextArrival) {
                Begin(nextBegin);
                continue;
            }
            if (nextArrival <= to) {
                arrived.push_back(onTheWay.front().value);
                onTheWay.pop_front();
                continue;
            }
            break;
        }
        now = std::max(now, to);
    }
    Ns NextEvent() const
    {
        const Ns nextBegin = script.empty() ? Ns::max() : std::max(moduleFree, script.front().second);
        const Ns nextArrival = onTheWay.empty() ? Ns::max() : onTheWay.front().at;
        return std::min(nextBegin + byteTime, nextArrival);
    }
    void Begin(Ns at)
    {
        onTheWay.push_back({script.front().first, at + byteTime, false});
        script.pop_front();
        moduleFree = at + byteTime;
    }
    std::size_t Write(std::span<const std::uint8_t> bytes)
    {
        Advance(now);
        // A module byte already begun is on the wire: it arrives first.
        std::size_t ahead = arrived.size() + (exactPlace ? onTheWay.size() : 0);
        Ns t = std::max({now, pcFree, onTheWay.empty() ? Ns{0} : onTheWay.back().at - byteTime});
        for (std::uint8_t b : bytes) {
            t += byteTime;
            if (echo)
                onTheWay.push_back({b, t, true});
        }
        pcFree = t;
        moduleFree = std::max(moduleFree, t);
        return ahead;
    }
    bool Done() const { return script.empty() && onTheWay.empty() && arrived.empty(); }
};

class PacedClock : public TClock {
public:
    explicit PacedClock(PacedLine& l) : line(l) {}
    time_point Now() override { return time_point{} + line.now; }
    void Sleep(std::chrono::milliseconds d) override { line.Advance(line.now + d); }

private:
    PacedLine& line;
};

class PacedPort : public TSerialPort {
public:
    PacedPort(std::string n, std::shared_ptr<PacedLine> l) : name(std::move(n)), line(std::move(l)) {}
    const std::string& Name() const override { return name; }
    void Open() override { open = true; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    std::size_t BytesWaiting() override
    {
        line->Advance(line->now);
        return open ? line->arrived.size() : 0;
    }
    std::uint8_t ReadByte() override
    {
        if (BytesWaiting() == 0)
            throw EError(IDE, 8, EAGAIN);
        const std::uint8_t b = line->arrived.front();
        line->arrived.pop_front();
        return b;
    }
    std::size_t Write(std::span<const std::uint8_t> bytes) override { return line->Write(bytes); }
    void SetDtr(bool) override {}
    void SetRts(bool) override {}
    bool Dsr() override { return false; }
    bool WaitReadable(std::chrono::milliseconds timeout) override
    {
        if (BytesWaiting() > 0)
            return true;
        line->Advance(std::min<std::chrono::nanoseconds>(line->now + timeout, line->NextEvent()));
        return BytesWaiting() > 0;
    }

private:
    std::string name;
    std::shared_ptr<PacedLine> line;
    bool open = false;
};
