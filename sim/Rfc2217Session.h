// Rfc2217Session: one client of the RFC 2217 server: the telnet parser, the
// COM-PORT-OPTION answers, the modem-state notifications and the sends to the client.
//
// What the line keeps (see Rfc2217Server.h for the list) is the session's: a new client
// finds the line's own settings and the RFC's masks (modem state 255, line state 0).
//
// Two threads use it at once: the server's reader hands it what the client sent (Feed),
// the server's pump moves what the module sent (Pump). Sends from both are serialised;
// each waits for room at most 100 ms at a time and gives up as soon as the server stops
// or End is called, so a client that never reads holds nobody for longer than that.
// While the client has suspended our output (FLOWCONTROL-SUSPEND) Pump leaves the
// module's bytes in the module, and answers wait (at most 64 KB of them) for the
// resume. The socket stays the caller's: the session never closes it.
#pragma once

#include "SimLine.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

class Rfc2217Session {
public:
    // baud: the rate a client finds set, and reads back until it sets another.
    Rfc2217Session(int fd, SimLine& module, const std::atomic<bool>& stopping, std::uint32_t baud);

    // Bytes from the client: telnet commands are answered, data goes to the module.
    // False once the client cannot be written to.
    bool Feed(std::span<const std::uint8_t> bytes);
    // The module's bytes waiting now, to the client (data bytes 255 doubled), with a
    // changed modem state. False while our output is suspended: nothing was taken.
    bool Pump();
    // The client has gone: sends in progress give up.
    void End() { alive = false; }

    // The baud rates the line takes: the standard ones from 300 to 4 000 000, and 14 400
    // and 28 800 (the module's).
    static bool SupportedBaud(std::uint32_t baud);

private:
    enum class State { Data, Iac, Verb, Sub, SubIac };

    void Parse(std::uint8_t b, std::vector<std::uint8_t>& data);
    void Negotiate(std::uint8_t verb, std::uint8_t option);
    void Subnegotiation();
    void SetControl(std::uint8_t value);
    void Answer(std::uint8_t command, std::span<const std::uint8_t> value) { AppendAnswer(answers, command, value); }
    void Answer(std::uint8_t command, std::uint8_t value) { Answer(command, std::span<const std::uint8_t>(&value, 1)); }
    void Queue(std::span<const std::uint8_t> bytes) { answers.insert(answers.end(), bytes.begin(), bytes.end()); }
    static void AppendAnswer(std::vector<std::uint8_t>& to, std::uint8_t command, std::span<const std::uint8_t> value);
    void DropWhatTheModuleSent();

    // Under sending.
    std::uint8_t Lines();
    void AppendModemChange(std::vector<std::uint8_t>& to);
    void FlushLocked();
    bool SendLocked(const std::vector<std::uint8_t>& bytes);

    const int fd;
    SimLine& module;
    const std::atomic<bool>& stopping;
    std::atomic<bool> alive{true};
    std::mutex reading;   // the module's bytes: Pump, and a purge of them
    std::mutex sending;   // the socket's send side and everything below marked so

    // The reader's side only.
    State state = State::Data;
    std::uint8_t verb = 0;
    std::vector<std::uint8_t> sub;
    std::vector<std::uint8_t> answers;
    bool weWill[256] = {};
    bool theyWill[256] = {};
    bool dtr = false, rts = false;
    std::uint32_t baud;
    std::uint8_t lineStateMask = 0;

    // Under sending.
    std::uint8_t lastLines = 0;
    std::uint8_t modemStateMask = 0xFF;
    bool suspended = false;
    bool broken = false;
    std::vector<std::uint8_t> held;
};
