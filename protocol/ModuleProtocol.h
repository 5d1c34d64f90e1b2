// ModuleProtocol: the byte values of the serial line between the PC and the module.
//
// Both ends take them from here: the PC's protocol driver (TSXComm) and the simulated
// module's firmware, with the two rules every block obeys (its escaping and its
// checksum). What the bytes mean in a conversation (time limits, who answers what) is
// the business of those two. No state: usable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ModuleProtocol {

// The line's speed in baud: 8 data bits, no parity, one stop bit, so ten bits a byte.
inline constexpr int kLineSpeed = 28800;

// Link bytes. A packet is kFlag, the escaped payload, kFlag; a module message is
// kComMessage, the escaped contents, kFlag. Escaping puts kEscape before the byte
// XOR-ed with kEscapeMask, for the flag and the escape byte themselves.
inline constexpr std::uint8_t kFlag = 0x7E;
inline constexpr std::uint8_t kEscape = 0x7D;
inline constexpr std::uint8_t kEscapeMask = 0x20;

// Appends b as it travels inside a packet, a block or a message.
inline void AppendEscaped(std::vector<std::uint8_t>& out, std::uint8_t b)
{
    if (b == kFlag || b == kEscape) {
        out.push_back(kEscape);
        out.push_back(static_cast<std::uint8_t>(b ^ kEscapeMask));
    } else {
        out.push_back(b);
    }
}

// The checksum that ends a block or an answer: the two's complement of the bytes' sum,
// so that the bytes and their checksum add up to 0 modulo 256.
constexpr std::uint8_t Checksum(std::span<const std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    return static_cast<std::uint8_t>(~sum + 1);
}

// Commands from the PC, and the bytes the module sends outside packets.
inline constexpr std::uint8_t kComQueryStatus = 0x01;
inline constexpr std::uint8_t kComStep = 0x03;
inline constexpr std::uint8_t kComRun = 0x04;
inline constexpr std::uint8_t kComMessage = 0x05;   // module: a message follows
inline constexpr std::uint8_t kComStop = 0x06;
inline constexpr std::uint8_t kComQueryStack = 0x07;
inline constexpr std::uint8_t kComQueryConfig = 0x08;
inline constexpr std::uint8_t kComQueryHeap = 0x09;
inline constexpr std::uint8_t kComBreakpoints = 0x0A;
inline constexpr std::uint8_t kComDownloadBlock = 0x0B;
inline constexpr std::uint8_t kComEnterLoad = 0x0C;
inline constexpr std::uint8_t kComStepDone = 0x0D;   // module: only as its acknowledgement
inline constexpr std::uint8_t kComDebugRequest = 0x0E;
inline constexpr std::uint8_t kComStartLoad = 0x0F;   // module: first byte after a reset
inline constexpr std::uint8_t kComTerminalPoll = 0x11;   // module: asks for a character
inline constexpr std::uint8_t kComTerminalChar = 0x12;
inline constexpr std::uint8_t kComTerminalEmpty = 0x13;
// module: end of start-up; the low four bits are the firmware revision.
inline constexpr std::uint8_t kComEndLoad = 0x50;
inline constexpr std::uint8_t kEndLoadMask = 0xF0;

// A command is acknowledged, and a query answered (the packet's first byte), with the
// command byte OR kAck.
inline constexpr std::uint8_t kAck = 0x80;
constexpr std::uint8_t Acknowledgement(std::uint8_t command)
{
    return static_cast<std::uint8_t>(command | kAck);
}

// Blocks from the PC, checksum included where they carry one.
inline constexpr std::size_t kImageBlockData = 16;   // image bytes per download block
inline constexpr std::size_t kImageBlockSize = 2 + kImageBlockData + 1;   // command, first-block mark, data, checksum
inline constexpr std::size_t kMemoryRequestSize = 5;   // command, address and length as BE16

// Answers from the module, checksum included.
inline constexpr std::size_t kStatusAnswerSize = 6;
inline constexpr std::size_t kConfigAnswerSize = 8;
inline constexpr std::size_t kStackAnswerHead = 7;   // type and three words before the stack bytes
inline constexpr std::size_t kStackAnswerMax = 4023;   // the PC reads no longer stack answer

// The first byte of a module message.
inline constexpr std::uint8_t kMessageNone = 0;
inline constexpr std::uint8_t kMessageOpcode = 1;   // an instruction the module does not carry out
inline constexpr std::uint8_t kMessageStopped = 2;
inline constexpr std::uint8_t kMessageText = 3;   // terminal output, to the end of the message
inline constexpr std::uint8_t kMessageUncaught = 4;   // class offset and pc + 1, BE16 each
inline constexpr std::uint8_t kMessageStoppedToo = 5;   // means the same as kMessageStopped
// The simulated module's own: it ended the program because it cannot do what the program
// asked (hardware it does not have). pc + 1 as BE16, then the reason as text. A PC that
// does not know it takes it for an unknown message and goes on waiting for a stop; the
// module sends kMessageStopped right after it for that PC.
inline constexpr std::uint8_t kMessageRefused = 6;

} // namespace ModuleProtocol
