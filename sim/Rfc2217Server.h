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
// Listens on IPv4; the caller chooses the address (the command line defaults to
// loopback). Construction binds and throws EError IDE-6 when it cannot; Serve runs the
// sessions until Stop is called (from any thread).
#pragma once

#include "SimLine.h"

#include <atomic>
#include <memory>
#include <string>

class Rfc2217Server {
public:
    // port 0: any free port (see Port()).
    Rfc2217Server(std::shared_ptr<SimLine> module, const std::string& address, int port);
    ~Rfc2217Server();
    Rfc2217Server(const Rfc2217Server&) = delete;
    Rfc2217Server& operator=(const Rfc2217Server&) = delete;

    int Port() const { return boundPort; }
    void Serve();
    void Stop() { stopping = true; }

private:
    void Session(int client);

    std::shared_ptr<SimLine> module;
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
};
