// A scripted serial line on a virtual clock, and a small module model on it, for the
// byte-level tests of the protocol driver. Waits advance the virtual clock instead of
// sleeping, so time limits of seconds cost nothing and are measured exactly.
#pragma once

#include "TClock.h"
#include "TDebugPort.h"
#include "TSerialPort.h"

#include "EError.h"
#include "ModuleProtocol.h"

#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class FakeClock : public TClock {
public:
    time_point Now() override { return now; }
    void Sleep(std::chrono::milliseconds d) override { now += d; }
    long long Elapsed() const { return std::chrono::duration_cast<std::chrono::milliseconds>(now - time_point{}).count(); }
    time_point now{};
};

// One line: what the PC wrote, what waits for it, the modem lines. The cable's echo and
// RTS-to-DSR loopback are switches; `module` sees every byte after its echo.
struct FakeLine {
    explicit FakeLine(FakeClock& c) : clock(c) {}

    FakeClock& clock;
    std::vector<std::uint8_t> written;
    std::deque<std::uint8_t> toPc;
    std::multimap<long long, std::vector<std::uint8_t>> later;   // arrival time (virtual ms) -> bytes
    bool echo = true;
    bool loopback = true;
    bool opens = true;
    bool withoutCable = false;   // the port says so (TSerialPort::WithoutCable)
    bool dtr = false, rts = false;
    std::function<void(std::uint8_t)> module;
    std::function<void()> onReset;   // DTR falling edge
    std::function<void()> onOpen;    // the PC opened the port (a board that resets on open)
    int opensSeen = 0;

    // The module answers with `bytes` once the PC has written `after` more bytes, as a
    // module does: its answer follows the command's echo.
    void AnswerAfter(std::size_t after, std::vector<std::uint8_t> bytes)
    {
        auto count = std::make_shared<std::size_t>(0);
        module = [this, after, count, bytes](std::uint8_t) {
            if (++*count == after) Send(bytes);
        };
    }
    // A fault on the way to the PC: -1 drops the byte, 0 delivers it (perhaps changed),
    // a positive number delays it by that many virtual ms.
    std::function<int(std::uint8_t&)> fault;

    void Push(std::uint8_t b)
    {
        const int verdict = fault ? fault(b) : 0;
        if (verdict == 0)
            toPc.push_back(b);
        else if (verdict > 0)
            later.emplace(clock.Elapsed() + verdict, std::vector<std::uint8_t>{b});
    }
    void Send(std::vector<std::uint8_t> bytes)
    {
        for (std::uint8_t b : bytes) Push(b);
    }
    void SendAt(long long ms, std::vector<std::uint8_t> bytes) { later.emplace(ms, std::move(bytes)); }
    void Deliver()
    {
        while (!later.empty() && later.begin()->first <= clock.Elapsed()) {
            toPc.insert(toPc.end(), later.begin()->second.begin(), later.begin()->second.end());
            later.erase(later.begin());
        }
    }
};

class FakePort : public TSerialPort {
public:
    FakePort(std::string n, std::shared_ptr<FakeLine> l) : name(std::move(n)), line(std::move(l)) {}
    const std::string& Name() const override { return name; }
    void Open() override
    {
        if (!line || !line->opens)
            throw EError(IDE, 6, name);
        open = true;
        ++line->opensSeen;
        if (line->onOpen) line->onOpen();
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    std::size_t BytesWaiting() override
    {
        if (!open) return 0;
        line->Deliver();
        return line->toPc.size();
    }
    std::uint8_t ReadByte() override
    {
        if (BytesWaiting() == 0)
            throw EError(IDE, 8, EAGAIN);
        const std::uint8_t b = line->toPc.front();
        line->toPc.pop_front();
        return b;
    }
    // The echoes of one write arrive together, right after what already waits; the
    // module sees the bytes after that.
    std::size_t Write(std::span<const std::uint8_t> bytes) override
    {
        line->Deliver();
        const std::size_t ahead = line->toPc.size();
        for (std::uint8_t b : bytes) {
            line->written.push_back(b);
            if (line->echo) line->Push(b);
        }
        if (line->module)
            for (std::uint8_t b : bytes) line->module(b);
        return ahead;
    }
    void SetDtr(bool on) override
    {
        const bool falling = line->dtr && !on;
        line->dtr = on;
        if (falling && line->onReset) line->onReset();
    }
    void SetRts(bool on) override { line->rts = on; }
    bool Dsr() override { return line->loopback && line->rts; }
    bool WithoutCable() const override { return line->withoutCable; }
    bool WaitReadable(std::chrono::milliseconds timeout) override
    {
        if (BytesWaiting() > 0) return true;
        // Advance to the next scheduled arrival or the end of the timeout.
        long long until = line->clock.Elapsed() + timeout.count();
        if (!line->later.empty() && line->later.begin()->first < until)
            until = std::max(line->later.begin()->first, line->clock.Elapsed());
        line->clock.now = TClock::time_point{} + std::chrono::milliseconds(until);
        return BytesWaiting() > 0;
    }

private:
    std::string name;
    std::shared_ptr<FakeLine> line;
    bool open = false;
};

// A module on a FakeLine, as far as the tests need one: start-up bytes after a reset,
// acknowledgements, and the answers of the queries, with the byte counts of each
// command's block.
class FakeModule {
public:
    explicit FakeModule(FakeLine& l) : line(l)
    {
        line.module = [this](std::uint8_t b) { Receive(b); };
        line.onReset = [this] {
            if (!silent) line.Send(startup);
        };
    }
    FakeModule(const FakeModule&) = delete;
    FakeModule& operator=(const FakeModule&) = delete;

    std::vector<std::uint8_t> startup{ModuleProtocol::kComStartLoad, 0x53};   // revision 3
    std::vector<std::uint8_t> status{0x81, 0x00, 0x10, 0x01, 0x0F};   // checksum added
    std::vector<std::uint8_t> memory{1, 2, 3, 4};
    bool silent = false;          // no start-up bytes
    bool acknowledge = true;
    int blocksBeforeVanishing = -1;   // stop answering after this many image blocks
    int blocks = 0;
    std::vector<std::vector<std::uint8_t>> blocksReceived;

    static std::vector<std::uint8_t> Packet(std::vector<std::uint8_t> payload, bool checksum = true)
    {
        using namespace ModuleProtocol;
        if (checksum) payload.push_back(Checksum(payload));
        std::vector<std::uint8_t> wire{kFlag};
        for (std::uint8_t b : payload) AppendEscaped(wire, b);
        wire.push_back(kFlag);
        return wire;
    }

private:
    void Ack(std::uint8_t command)
    {
        if (acknowledge) line.Send({ModuleProtocol::Acknowledgement(command)});
    }
    void Receive(std::uint8_t b)
    {
        using namespace ModuleProtocol;
        if (vanished) return;
        if (need > 0) {
            if (b == kEscape && !escaped) {
                escaped = true;
                return;
            }
            if (escaped) b ^= kEscapeMask;
            escaped = false;
            block.push_back(b);
            if (block[0] == kComBreakpoints && block.size() == 2) need = 2 * b + 2;
            if (--need == 0) Complete();
            return;
        }
        block = {b};
        switch (b) {
        case kComQueryStatus: line.Send(Packet(status)); break;
        case kComStep: Ack(b); line.Send({Acknowledgement(kComStepDone)}); break;
        case kComRun: case kComStop: case kComEnterLoad: Ack(b); break;
        case kComQueryConfig:
            line.Send(Packet({Acknowledgement(kComQueryConfig), 0x00, 0x80, 0x02, 0x00, 0x03, 0x00}));
            break;
        case kComQueryStack:
            line.Send(Packet({Acknowledgement(kComQueryStack), 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0xAA, 0x7E, 0xBB}));
            break;
        case kComQueryHeap: need = kMemoryRequestSize - 1; break;
        case kComBreakpoints: need = 1; break;
        case kComDownloadBlock: need = kImageBlockSize - 1; break;
        default: break;
        }
    }
    void Complete()
    {
        using namespace ModuleProtocol;
        if (block[0] == kComDownloadBlock) {
            blocksReceived.push_back(block);
            if (blocksBeforeVanishing >= 0 && ++blocks > blocksBeforeVanishing) {
                vanished = true;
                return;
            }
            Ack(kComDownloadBlock);
        } else if (block[0] == kComBreakpoints) {
            Ack(kComBreakpoints);
        } else if (block[0] == kComQueryHeap) {
            std::vector<std::uint8_t> answer{Acknowledgement(kComQueryHeap), 0x12, 0x34};
            answer.insert(answer.end(), memory.begin(), memory.end());
            answer.push_back(0x00);
            line.Send(Packet(answer, false));
        }
    }

    FakeLine& line;
    std::vector<std::uint8_t> block;
    int need = 0;
    bool escaped = false;
    bool vanished = false;
};
