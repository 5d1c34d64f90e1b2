// Ports on loopback for the tests that search real port code: a module served over
// RFC 2217, a served cable with nothing at its end, a TCP port that never answers, and a
// port nobody listens on.
#pragma once

#include "PortFactory.h"
#include "Rfc2217Server.h"
#include "SimLine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

// A module served over RFC 2217 on a loopback port of its own, for as long as it lives.
class ServedModule {
public:
    explicit ServedModule(std::shared_ptr<SimLine> line)
        : server(std::move(line), "127.0.0.1", 0), thread([this] { server.Serve(); })
    {
    }
    ~ServedModule()
    {
        server.Stop();
        thread.join();
    }
    std::string Name() const { return std::string(kRfc2217Prefix) + "127.0.0.1:" + std::to_string(server.Port()); }

private:
    Rfc2217Server server;
    std::thread thread;
};

// A cable with nothing at its end: no echo, no loopback of RTS.
class EmptyLine : public SimLine {
public:
    std::size_t Write(std::span<const std::uint8_t>) override { return 0; }
    std::size_t Available() override { return 0; }
    int Read() override { return -1; }
    bool WaitReadable(std::chrono::milliseconds timeout) override
    {
        std::this_thread::sleep_for(timeout);
        return false;
    }
    void SetDtr(bool) override {}
    void SetRts(bool) override {}
    bool Dsr() override { return false; }
};

// A socket listening on a free loopback port; port is set to its number.
inline int ListenOnLoopback(int& port, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, backlog);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A TCP port that accepts connections (the kernel does) and never says a word.
class SilentListener {
public:
    SilentListener() : fd(ListenOnLoopback(port, 8)) {}
    ~SilentListener() { ::close(fd); }
    std::string Name() const { return std::string(kRfc2217Prefix) + "127.0.0.1:" + std::to_string(port); }

private:
    int port = 0;   // before fd: the listener sets it
    int fd = -1;
};

// A loopback port nobody listens on.
inline std::string ClosedPortName()
{
    SilentListener taken;
    return taken.Name();   // closed again when this returns
}
