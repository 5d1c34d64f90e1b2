// Rfc2217Session: one client of the RFC 2217 server: the telnet parser, the
// COM-PORT-OPTION answers, and the sends to the client's socket.
//
// Two threads use it at once: the server's reader hands it what the client sent (Feed),
// the server's pump what the module sent (Forward). Sends from both are serialised; each
// waits for room at most 100 ms at a time and gives up as soon as the server stops or End
// is called, so a client that never reads holds nobody for longer than that. The socket
// stays the caller's: the session never closes it.
#pragma once

#include "SimLine.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

class Rfc2217Session {
public:
    Rfc2217Session(int fd, SimLine& module, const std::atomic<bool>& stopping);

    // Bytes from the client: telnet commands are answered, data goes to the module.
    // False once the client cannot be written to.
    bool Feed(std::span<const std::uint8_t> bytes);
    // Bytes from the module (data bytes 255 doubled) and a changed DSR, to the client.
    bool Forward(std::span<const std::uint8_t> bytes);
    // The client has gone: sends in progress give up.
    void End() { alive = false; }

private:
    enum class State { Data, Iac, Verb, Sub, SubIac };

    void Parse(std::uint8_t b, std::vector<std::uint8_t>& data);
    void Negotiate(std::uint8_t verb, std::uint8_t option);
    void Subnegotiation();
    void Answer(std::uint8_t command, std::span<const std::uint8_t> value) { AppendAnswer(answers, command, value); }
    void Queue(std::span<const std::uint8_t> bytes) { answers.insert(answers.end(), bytes.begin(), bytes.end()); }
    static void AppendAnswer(std::vector<std::uint8_t>& to, std::uint8_t command, std::span<const std::uint8_t> value);
    // The modem state (CTS, DSR, delta DSR); under sending.
    void AppendModemState(std::vector<std::uint8_t>& to, bool changed);
    bool SendLocked(const std::vector<std::uint8_t>& bytes);

    const int fd;
    SimLine& module;
    const std::atomic<bool>& stopping;
    std::atomic<bool> alive{true};
    std::mutex sending;   // the socket's send side and lastDsr

    // The reader's side only.
    State state = State::Data;
    std::uint8_t verb = 0;
    std::vector<std::uint8_t> sub;
    std::vector<std::uint8_t> answers;
    bool modemStateAsked = false;
    bool weWill[256] = {};
    bool theyWill[256] = {};
    bool dtr = false, rts = false;

    bool lastDsr = false;   // under sending
};
