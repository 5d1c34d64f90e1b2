// Rfc2217Server: a simulated module served as a remote serial port (RFC 2217: telnet
// with the COM-PORT-OPTION), so that the real-port code path can be driven against it.
//
// One client at a time; a second connection is closed at once. SET-CONTROL switches DTR
// and RTS (a DTR pulse resets the module); NOTIFY-MODEMSTATE reports DSR (the cable's
// loopback of RTS) whenever it changes and when the client sets its modem-state mask.
// Speed, data size, parity and stop bits are acknowledged and otherwise ignored: the
// line's pacing is the module's option. Data bytes 255 are doubled both ways. A client
// that goes away leaves DTR and RTS low.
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

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Rfc2217Session;

class Rfc2217Server {
public:
    // port 0: any free port (see Port()).
    Rfc2217Server(std::shared_ptr<SimLine> module, const std::string& host, int port);
    ~Rfc2217Server();
    Rfc2217Server(const Rfc2217Server&) = delete;
    Rfc2217Server& operator=(const Rfc2217Server&) = delete;

    int Port() const { return boundPort; }
    // True when every address it listens on is a loopback one.
    bool LoopbackOnly() const { return loopbackOnly; }
    void Serve();
    void Stop() { stopping = true; }

private:
    void Listen(const std::string& host, int port);
    void RunSession(int client);
    void Pump();

    std::shared_ptr<SimLine> module;
    std::vector<int> listeners;
    int boundPort = 0;
    bool loopbackOnly = true;
    std::atomic<bool> stopping{false};

    std::mutex sessionMutex;             // guards session, held by the pump while it forwards
    Rfc2217Session* session = nullptr;   // the connected client, if any
};
