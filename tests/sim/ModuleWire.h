// The PC's end of a simulated module's cable for the protocol tests: writes bytes and
// checks their echo, reads bytes, packets and messages with time limits.
#pragma once

#include "SimLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sim_test {

using Bytes = std::vector<std::uint8_t>;

inline std::uint8_t Checksum(const Bytes& bytes)
{
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
    return static_cast<std::uint8_t>(-sum);
}

inline Bytes Escape(const Bytes& bytes)
{
    Bytes out;
    for (std::uint8_t b : bytes) {
        if (b == 0x7D || b == 0x7E) {
            out.push_back(0x7D);
            out.push_back(static_cast<std::uint8_t>(b ^ 0x20));
        } else {
            out.push_back(b);
        }
    }
    return out;
}

class ModuleWire {
public:
    explicit ModuleWire(std::shared_ptr<SimLine> l) : line(std::move(l)) {}

    // Writes the bytes and takes their echo back.
    void Send(const Bytes& bytes)
    {
        line->Write(bytes);
        for (std::uint8_t b : bytes) {
            const int echo = Next();
            ASSERT_EQ(echo, b) << "echo";
        }
    }
    // The next byte, or -1 after the time limit.
    int Next(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
    {
        if (!line->WaitReadable(timeout)) return -1;
        return line->Read();
    }
    Bytes Take(std::size_t n)
    {
        Bytes out;
        for (std::size_t i = 0; i < n; ++i) {
            const int b = Next();
            if (b < 0) break;
            out.push_back(static_cast<std::uint8_t>(b));
        }
        return out;
    }
    // Nothing arrives within the time.
    bool Silent(std::chrono::milliseconds time) { return Next(time) < 0; }

    // A packet: 0x7E, escaped payload, 0x7E; the payload, checksum included. rawSeen
    // collects the bytes as they came over the wire.
    Bytes Packet(Bytes* raw = nullptr)
    {
        Bytes payload;
        int b = Next();
        EXPECT_EQ(b, 0x7E) << "opening flag";
        bool escape = false;
        while ((b = Next()) >= 0 && b != 0x7E) {
            if (raw) raw->push_back(static_cast<std::uint8_t>(b));
            if (b == 0x7D) {
                escape = true;
                continue;
            }
            payload.push_back(static_cast<std::uint8_t>(escape ? b ^ 0x20 : b));
            escape = false;
        }
        EXPECT_EQ(b, 0x7E) << "closing flag";
        return payload;
    }
    // A module message after its kComMessage byte: type and contents.
    Bytes Message()
    {
        EXPECT_EQ(Next(), 0x05) << "kComMessage";
        Bytes contents;
        bool escape = false;
        int b;
        while ((b = Next()) >= 0 && b != 0x7E) {
            if (b == 0x7D) {
                escape = true;
                continue;
            }
            contents.push_back(static_cast<std::uint8_t>(escape ? b ^ 0x20 : b));
            escape = false;
        }
        return contents;
    }

    void PulseDtr()
    {
        line->SetDtr(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        line->SetDtr(false);
    }
    // Resets into the debugger: 0F, the debug request and its echo, kComEndLoad.
    void ResetForDebugging()
    {
        PulseDtr();
        ASSERT_EQ(Next(), 0x0F);
        Send({0x0E});
        ASSERT_EQ(Next(), 0x51);
    }
    void ResetToRun()
    {
        PulseDtr();
        ASSERT_EQ(Next(), 0x0F);
        ASSERT_EQ(Next(), 0x51);
    }
    void Command(std::uint8_t command)
    {
        Send({command});
        ASSERT_EQ(Next(), command | 0x80) << "acknowledgement of " << int(command);
    }
    // kComEnterLoad, then the image in blocks of 16 with their checksums.
    void Download(Bytes image, bool debug)
    {
        Command(0x0C);
        image[0] = debug ? 0x1D : 0xA4;
        for (std::size_t i = 0; i * 16 < image.size(); ++i) {
            Bytes block{0x0B, static_cast<std::uint8_t>(i == 0 ? 1 : 0)};
            for (std::size_t k = 0; k < 16; ++k)
                block.push_back(16 * i + k < image.size() ? image[16 * i + k] : 0);
            block.push_back(Checksum(block));
            Send(Escape(block));
            ASSERT_EQ(Next(), 0x8B) << "block " << i;
        }
    }
    // Status: pc (already one less than sent), activity, opcode.
    struct Status {
        int pc, activity, opcode;
    };
    Status QueryStatus()
    {
        Send({0x01});
        const Bytes p = Packet();
        EXPECT_EQ(p.size(), 6u);
        EXPECT_EQ(Checksum(p), 0);
        if (p.size() != 6) return {-1, -1, -1};
        EXPECT_EQ(p[0], 0x81);
        return {(p[1] | p[2] << 8) - 1, p[3], p[4]};
    }

    std::shared_ptr<SimLine> line;
};

} // namespace sim_test
