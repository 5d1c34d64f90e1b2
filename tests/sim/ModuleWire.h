// The PC's end of a simulated module's cable for the protocol tests: writes bytes and
// checks their echo, reads bytes, packets and messages with time limits.
#pragma once

#include "ModuleProtocol.h"
#include "SimLine.h"
#include "VokImageFormat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sim_test {

using Bytes = std::vector<std::uint8_t>;
using namespace ModuleProtocol;

inline Bytes Escape(const Bytes& bytes)
{
    Bytes out;
    for (std::uint8_t b : bytes) AppendEscaped(out, b);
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
        EXPECT_EQ(b, kFlag) << "opening flag";
        bool escape = false;
        while ((b = Next()) >= 0 && b != kFlag) {
            if (raw) raw->push_back(static_cast<std::uint8_t>(b));
            if (b == kEscape) {
                escape = true;
                continue;
            }
            payload.push_back(static_cast<std::uint8_t>(escape ? b ^ kEscapeMask : b));
            escape = false;
        }
        EXPECT_EQ(b, kFlag) << "closing flag";
        return payload;
    }
    // A module message after its kComMessage byte: type and contents.
    Bytes Message()
    {
        EXPECT_EQ(Next(), kComMessage) << "kComMessage";
        Bytes contents;
        bool escape = false;
        int b;
        while ((b = Next()) >= 0 && b != kFlag) {
            if (b == kEscape) {
                escape = true;
                continue;
            }
            contents.push_back(static_cast<std::uint8_t>(escape ? b ^ kEscapeMask : b));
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
        ASSERT_EQ(Next(), kComStartLoad);
        Send({kComDebugRequest});
        ASSERT_EQ(Next(), 0x51);
    }
    void ResetToRun()
    {
        PulseDtr();
        ASSERT_EQ(Next(), kComStartLoad);
        ASSERT_EQ(Next(), 0x51);
    }
    void Command(std::uint8_t command)
    {
        Send({command});
        ASSERT_EQ(Next(), Acknowledgement(command)) << "acknowledgement of " << int(command);
    }
    // kComEnterLoad, then the image in blocks of 16 with their checksums.
    void Download(Bytes image, bool debug)
    {
        Command(kComEnterLoad);
        image[VokImage::kMarkAt] = debug ? VokImage::kDebugMark : VokImage::kRunMark;
        constexpr std::size_t n = kImageBlockData;
        for (std::size_t i = 0; i * n < image.size(); ++i) {
            Bytes block{kComDownloadBlock, static_cast<std::uint8_t>(i == 0 ? 1 : 0)};
            for (std::size_t k = 0; k < n; ++k)
                block.push_back(n * i + k < image.size() ? image[n * i + k] : 0);
            block.push_back(Checksum(block));
            Send(Escape(block));
            ASSERT_EQ(Next(), Acknowledgement(kComDownloadBlock)) << "block " << i;
        }
    }
    // Status: pc (already one less than sent), activity, opcode.
    struct Status {
        int pc, activity, opcode;
    };
    Status QueryStatus()
    {
        Send({kComQueryStatus});
        const Bytes p = Packet();
        EXPECT_EQ(p.size(), kStatusAnswerSize);
        EXPECT_EQ(Checksum(p), 0);
        if (p.size() != kStatusAnswerSize) return {-1, -1, -1};
        EXPECT_EQ(p[0], Acknowledgement(kComQueryStatus));
        return {(p[1] | p[2] << 8) - 1, p[3], p[4]};
    }

    std::shared_ptr<SimLine> line;
};

} // namespace sim_test
