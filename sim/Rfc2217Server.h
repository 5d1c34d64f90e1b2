// Rfc2217Server: a simulated module served as a remote serial port (RFC 2217: telnet
// with the COM-PORT-OPTION), so that the real-port code path can be driven against it.
//
// One client at a time. Another one is told in one line of text that the module is in
// use, and by whom ("... in use by 127.0.0.1:40312"), then closed. Data bytes 255 are
// doubled both ways. A client that goes away leaves DTR and RTS low.
//
// The line, as RFC 2217 shows it (each setting answered with the value then in use):
//  - baud rate: any of the standard rates from 300 to 4 000 000, 14 400 and 28 800
//    among them, is kept and reported back; another one is refused by answering the
//    rate kept. A new client finds the line's own rate (28 800 on an unpaced line).
//    The bytes keep the line's own pace whatever rate is set: the simulated module
//    understands every one.
//  - 8 data bits, no parity, 1 stop bit, no flow control either way, no BREAK: the only
//    settings, so every request is answered with them.
//  - DTR and RTS as the client sets them: a DTR pulse resets the module; RTS comes back
//    on DSR (the cable's loopback); CTS is always on; CD and RI are off.
//  - NOTIFY-MODEMSTATE as RFC 2217 says: when the lines change, the new state with its
//    delta bits ANDed with the client's mask (255 at first, 0 for none), if that leaves
//    anything. Also, masked, once COM-PORT-OPTION is agreed and after each
//    SET-MODEMSTATE-MASK, so a client knows the lines without waiting for a change.
//  - The line state is always 0x60 (both transmit registers empty, no errors): it never
//    changes, so no mask makes a NOTIFY-LINESTATE.
//  - A client's NOTIFY-MODEMSTATE or NOTIFY-LINESTATE is a poll, answered with the
//    state whatever the masks.
//  - FLOWCONTROL-SUSPEND stops everything the server sends until FLOWCONTROL-RESUME:
//    the module's bytes wait in the module (which waits when 64 KB are unread).
//  - PURGE-DATA 1 (and 3) drops what the module has sent that the client has not had;
//    the server holds nothing the client wrote. SIGNATURE without text is answered.
//  - A value the RFC does not define gets no answer.
//
// Listens on every address the host resolves to (a name, an IPv4 or an IPv6 literal);
// the caller chooses it (the command line defaults to loopback). Construction binds and
// throws EError IDE-3 naming the address when it cannot (in use, unknown, not local).
//
// Threads: Serve runs on the caller's thread, accepting clients and feeding what a
// client sends to the module as it arrives; a second thread it starts waits on the module
// and sends what the module sends as it comes. While no client is connected the module's
// bytes are dropped, as a line without a listener loses them. No wait is longer than a
// tenth of a second, so after Stop (from any thread, also from a signal handler) Serve
// returns within about that, whatever the client does.
#pragma once

#include "SimLine.h"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Rfc2217Session;

class Rfc2217Server {
public:
    // port 0: any free port (see Port()). lineBaud: the line's pace, 0 for none.
    Rfc2217Server(std::shared_ptr<SimLine> module, const std::string& host, int port, int lineBaud = 0);
    ~Rfc2217Server();
    Rfc2217Server(const Rfc2217Server&) = delete;
    Rfc2217Server& operator=(const Rfc2217Server&) = delete;

    int Port() const { return boundPort; }
    // True when every address it listens on is a loopback one.
    bool LoopbackOnly() const { return loopbackOnly; }
    void Serve();
    void Stop() { stopping = true; }

private:
    struct TurnedAway {
        int fd;
        std::chrono::steady_clock::time_point until;
    };

    void Listen(const std::string& host, int port);
    void Admit(int listener);
    void StartSession(int fd, std::string address);
    void EndSession();
    void TurnAway(int fd);
    void DrainTurnedAway(const std::vector<pollfd>& waiting, std::size_t first);
    void Pump();

    std::shared_ptr<SimLine> module;
    const std::uint32_t baud;
    std::vector<int> listeners;
    int boundPort = 0;
    bool loopbackOnly = true;
    std::atomic<bool> stopping{false};

    // The serving thread's.
    int client = -1;
    std::string clientAddress;   // empty when the system did not tell it
    std::unique_ptr<Rfc2217Session> connection;
    std::vector<TurnedAway> turnedAway;

    std::mutex sessionMutex;             // guards session, held by the pump while it forwards
    Rfc2217Session* session = nullptr;   // the connected client, if any
};
