// Rfc2217Server: the listening sockets, the client's reader and the module's pump.
#include "Rfc2217Server.h"

#include "EError.h"
#include "Rfc2217Session.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {

constexpr int kWaitMs = 100;

std::string Where(const std::string& host, int port)
{
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool IsLoopback(const sockaddr_storage& a)
{
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    }
    if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        if (IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr) && v6.sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

void SetPort(sockaddr_storage& a, int port)
{
    const auto p = htons(static_cast<std::uint16_t>(port));
    if (a.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(a).sin_port = p;
    else if (a.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(a).sin6_port = p;
}

int PortOf(int fd)
{
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6&>(a).sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in&>(a).sin_port);
}

// Feeds what the client has sent so far without waiting; false once it has gone.
bool ReadWhatWaits(int client, Rfc2217Session& session)
{
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            if (!session.Feed({buffer, static_cast<std::size_t>(n)})) return false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

} // namespace

Rfc2217Server::Rfc2217Server(std::shared_ptr<SimLine> module_, const std::string& host, int port)
    : module(std::move(module_))
{
    try {
        Listen(host, port);
    } catch (const EError&) {
        for (int fd : listeners) ::close(fd);
        throw;
    }
}

Rfc2217Server::~Rfc2217Server()
{
    for (int fd : listeners) ::close(fd);
}

void Rfc2217Server::Listen(const std::string& host, int port)
{
    const std::string where = Where(host, port);
    if (host.empty() || port < 0 || port > 65535) throw EError(IDE, 3, "looking up the address " + where, "no such address");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (lookup != 0) throw EError(IDE, 3, "looking up the address " + where, ::gai_strerror(lookup));
    std::vector<sockaddr_storage> addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        sockaddr_storage s{};
        std::memcpy(&s, a->ai_addr, a->ai_addrlen);
        addresses.push_back(s);
    }
    ::freeaddrinfo(found);

    int firstError = 0;
    std::vector<sockaddr_storage> bound;
    for (sockaddr_storage& a : addresses) {
        // With port 0 every address takes the port the first one got.
        if (boundPort != 0) SetPort(a, boundPort);
        const socklen_t length = a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        bool seen = false;
        for (const sockaddr_storage& b : bound) seen = seen || std::memcmp(&a, &b, length) == 0;
        if (seen) continue;   // a name may list an address twice
        const int fd = ::socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            if (firstError == 0) firstError = errno;
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Each IPv6 socket serves IPv6 only, so that 127.0.0.1 and ::1 can both be bound.
        if (a.ss_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), length) != 0 || ::listen(fd, 4) != 0) {
            const int error = errno;
            ::close(fd);
            // Someone else serves here: clients would reach them, not this module.
            if (error == EADDRINUSE) throw EError(IDE, 3, "listening on " + where, "the address is already in use");
            if (firstError == 0) firstError = error;
            continue;
        }
        listeners.push_back(fd);
        bound.push_back(a);
        loopbackOnly = loopbackOnly && IsLoopback(a);
        if (boundPort == 0) boundPort = PortOf(fd);
    }
    if (listeners.empty())
        throw EError(IDE, 3, "listening on " + where, firstError ? std::strerror(firstError) : "no address to listen on");
}

void Rfc2217Server::Serve()
{
    std::thread pump([this] { Pump(); });
    std::vector<pollfd> waiting(listeners.size());
    while (!stopping) {
        for (std::size_t i = 0; i < listeners.size(); ++i) waiting[i] = {listeners[i], POLLIN, 0};
        if (::poll(waiting.data(), waiting.size(), kWaitMs) <= 0) continue;
        for (const pollfd& l : waiting) {
            if (!(l.revents & POLLIN)) continue;
            const int client = ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            RunSession(client);
            ::close(client);
            break;
        }
    }
    pump.join();
}

// The reader: the client's bytes to the module, until the client goes or Stop.
void Rfc2217Server::RunSession(int client)
{
    const int yes = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Rfc2217Session connection(client, *module, stopping);
    {
        std::lock_guard lock(sessionMutex);
        // What the module sent before this client came was lost on the line. (Only what
        // waits now: a program that prints without end must not keep us here.)
        for (std::size_t waiting = module->Available(); waiting > 0 && module->Read() >= 0; --waiting) {
        }
        session = &connection;
    }
    std::vector<pollfd> waiting(1 + listeners.size());
    std::uint8_t buffer[4096];
    bool open = true;
    while (open && !stopping) {
        waiting[0] = {client, POLLIN, 0};
        for (std::size_t i = 0; i < listeners.size(); ++i) waiting[1 + i] = {listeners[i], POLLIN, 0};
        if (::poll(waiting.data(), waiting.size(), kWaitMs) <= 0) continue;
        if (waiting[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) open = connection.Feed({buffer, static_cast<std::size_t>(n)});
            else open = n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
        }
        for (std::size_t i = 1; open && i < waiting.size(); ++i) {
            if (!(waiting[i].revents & POLLIN)) continue;
            // One client at a time: another one is turned away. But a client that closed
            // its port and opened it again at once (the port search does) is the same
            // client: read to the end of what the old connection holds first, and when
            // it has gone, the newcomer is the next session.
            open = ReadWhatWaits(client, connection);
            if (!open) break;
            const int other = ::accept4(waiting[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (other >= 0) ::close(other);
        }
    }
    connection.End();
    {
        std::lock_guard lock(sessionMutex);
        session = nullptr;
    }
    module->SetDtr(false);
    module->SetRts(false);
}

// The module's bytes to the client as they come, or nowhere while none is connected.
void Rfc2217Server::Pump()
{
    std::vector<std::uint8_t> bytes;
    while (!stopping) {
        module->WaitReadable(std::chrono::milliseconds(kWaitMs));
        std::lock_guard lock(sessionMutex);
        bytes.clear();
        for (int b; bytes.size() < 4096 && (b = module->Read()) >= 0;) bytes.push_back(static_cast<std::uint8_t>(b));
        if (session) session->Forward(bytes);
    }
}
