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
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int kWaitMs = 100;
// How often a suspended client's pump looks whether it has resumed.
constexpr int kSuspendedPollMs = 10;
// A turned-away client has this long to read its line and go.
constexpr int kTurnAwayMs = 1000;
constexpr std::size_t kMaxTurnedAway = 16;
// What a client finds set on an unpaced line: the module's rate.
constexpr std::uint32_t kModuleBaud = 28800;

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

Rfc2217Server::Rfc2217Server(std::shared_ptr<SimLine> module_, const std::string& host, int port, int lineBaud)
    : module(std::move(module_)), baud(lineBaud > 0 ? static_cast<std::uint32_t>(lineBaud) : kModuleBaud)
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
    std::vector<pollfd> waiting;
    while (!stopping) {
        waiting.clear();
        waiting.push_back({client, POLLIN, 0});   // -1 when none: poll passes over it
        for (int fd : listeners) waiting.push_back({fd, POLLIN, 0});
        const std::size_t firstTurnedAway = waiting.size();
        for (const TurnedAway& t : turnedAway) waiting.push_back({t.fd, POLLIN, 0});
        if (::poll(waiting.data(), waiting.size(), kWaitMs) < 0) continue;
        if (client >= 0 && (waiting[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            std::uint8_t buffer[4096];
            const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
            bool open = true;
            if (n > 0) open = connection->Feed({buffer, static_cast<std::size_t>(n)});
            else open = n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
            if (!open) EndSession();
        }
        for (std::size_t i = 1; i < firstTurnedAway && !stopping; ++i)
            if (waiting[i].revents & POLLIN) Admit(waiting[i].fd);
        DrainTurnedAway(waiting, firstTurnedAway);
    }
    if (client >= 0) EndSession();
    for (const TurnedAway& t : turnedAway) ::close(t.fd);
    turnedAway.clear();
    pump.join();
}

// One client at a time: another one is turned away. But a client that closed its port
// and opened it again at once (the port search does) is the same client: read to the
// end of what the old connection holds first, and when it has gone, the newcomer is
// the next session.
void Rfc2217Server::Admit(int listener)
{
    if (client >= 0 && !ReadWhatWaits(client, *connection)) EndSession();
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (client >= 0) {
        TurnAway(fd);
        return;
    }
    char host[NI_MAXHOST], service[NI_MAXSERV];
    std::string address;
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) == 0)
        address = Where(host, std::atoi(service));
    StartSession(fd, address);
}

void Rfc2217Server::StartSession(int fd, std::string address)
{
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    client = fd;
    clientAddress = std::move(address);
    connection = std::make_unique<Rfc2217Session>(fd, *module, stopping, baud);
    std::lock_guard lock(sessionMutex);
    DropWaiting(*module);   // what the module sent before this client came was lost on the line
    session = connection.get();
}

void Rfc2217Server::EndSession()
{
    connection->End();
    {
        std::lock_guard lock(sessionMutex);
        session = nullptr;
    }
    connection.reset();
    ::close(client);
    client = -1;
    clientAddress.clear();
    module->SetDtr(false);
    module->SetRts(false);
}

// A line of text says why, then the connection is closed once the newcomer has read
// it: closing with its bytes unread would reset the connection and lose the line.
void Rfc2217Server::TurnAway(int fd)
{
    const std::string line = "The simulated module is in use by " +
                             (clientAddress.empty() ? std::string("another client") : clientAddress) + ".\r\n";
    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
    if (turnedAway.size() >= kMaxTurnedAway) {
        ::close(fd);
        return;
    }
    turnedAway.push_back({fd, std::chrono::steady_clock::now() + std::chrono::milliseconds(kTurnAwayMs)});
}

// Reads and drops what the turned-away send until they close, for a second at most.
void Rfc2217Server::DrainTurnedAway(const std::vector<pollfd>& waiting, std::size_t first)
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<TurnedAway> left;
    for (std::size_t i = 0; i < turnedAway.size(); ++i) {
        const TurnedAway& t = turnedAway[i];
        bool done = now >= t.until;
        if (!done && first + i < waiting.size() && (waiting[first + i].revents & (POLLIN | POLLHUP | POLLERR))) {
            std::uint8_t buffer[1024];
            const ssize_t n = ::recv(t.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            done = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK);
        }
        if (done) ::close(t.fd);
        else left.push_back(t);
    }
    turnedAway = std::move(left);
}

// The module's bytes to the client as they come, or nowhere while none is connected.
void Rfc2217Server::Pump()
{
    while (!stopping) {
        bool suspended = false;
        {
            std::lock_guard lock(sessionMutex);
            if (session) suspended = !session->Pump();
            else DropWaiting(*module);   // no listener on the line
        }
        if (suspended) std::this_thread::sleep_for(std::chrono::milliseconds(kSuspendedPollMs));
        else module->WaitReadable(std::chrono::milliseconds(kWaitMs));
    }
}
