#include "Rfc2217Port.h"

#include "EError.h"
#include "PortFactory.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <thread>

namespace {

constexpr int kConnectLimitMs = 3000;
constexpr int kModemQueryMs = 100;

bool Supported(std::uint8_t option)
{
    return option == Rfc2217Port::kBinary || option == Rfc2217Port::kSuppressGoAhead ||
           option == Rfc2217Port::kComPortOption;
}

} // namespace

Rfc2217Port::Rfc2217Port(std::string n) : name(std::move(n)) {}

Rfc2217Port::~Rfc2217Port()
{
    Close();
}

void Rfc2217Port::Open()
{
    if (fd >= 0)
        return;
    // rfc2217://host:port; a host in brackets may hold colons ([::1]:4000).
    std::string rest = name.substr(std::string(kRfc2217Prefix).size());
    while (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    std::string host, service;
    if (!rest.empty() && rest[0] == '[') {
        const auto close = rest.find(']');
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            throw EError(IDE, 6, name);
        host = rest.substr(1, close - 1);
        service = rest.substr(close + 2);
    } else {
        const auto colon = rest.rfind(':');
        if (colon == std::string::npos)
            throw EError(IDE, 6, name);
        host = rest.substr(0, colon);
        service = rest.substr(colon + 1);
    }
    if (host.empty() || service.empty())
        throw EError(IDE, 6, name);
    Connect(host, service);

    peerClosed = false;
    received.clear();
    state = State::Data;
    sub.clear();
    dsr = false;
    lastModemQuery = {};
    try {
        SendRaw({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSuppressGoAhead, kIac, kDo,
                 kSuppressGoAhead, kIac, kWill, kComPortOption});
        const std::uint32_t baud = kPortBaudRate;
        SendComPort(kSetBaudRate, {std::uint8_t(baud >> 24), std::uint8_t(baud >> 16), std::uint8_t(baud >> 8),
                                   std::uint8_t(baud)});
        SendComPort(kSetDataSize, {8});
        SendComPort(kSetParity, {1});
        SendComPort(kSetStopSize, {1});
        SendComPort(kSetControl, {kControlNoFlow});
        SendComPort(kSetControl, {kControlDtrOff});
        SendComPort(kSetControl, {kControlRtsOff});
        SendComPort(kSetModemStateMask, {0xFF});
    } catch (const EError&) {
        Close();
        throw EError(IDE, 6, name);
    }
}

void Rfc2217Port::Connect(const std::string& host, const std::string& service)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int lookup = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); lookup != 0 || !found)
        throw EError(IDE, 6, name).WithDetail(lookup != 0 ? ::gai_strerror(lookup) : "No such address.");
    int lastError = ETIMEDOUT;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            lastError = errno;
            continue;
        }
        bool connected = ::connect(s, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected)
            lastError = errno;
        if (!connected && errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            lastError = ETIMEDOUT;
            connected = ::poll(&p, 1, kConnectLimitMs) == 1 &&
                        ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            if (error != 0)
                lastError = error;
        }
        if (connected) {
            const int one = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            fd = s;
        } else {
            ::close(s);
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        throw EError(IDE, 6, name).WithDetail(std::strerror(lastError));
}

void Rfc2217Port::Close()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    received.clear();
}

void Rfc2217Port::SendRaw(const std::vector<std::uint8_t>& bytes)
{
    using namespace std::chrono;
    if (fd < 0)
        throw EError(IDE, 7, SystemErrorText(EBADF));
    std::size_t done = 0;
    auto lastProgress = steady_clock::now();
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            lastProgress = steady_clock::now();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw EError(IDE, 7, SystemErrorText(errno));
        const auto waited = duration_cast<milliseconds>(steady_clock::now() - lastProgress).count();
        if (waited >= kPortWriteLimitMs)
            throw EError(IDE, 7, SystemErrorText(ETIMEDOUT));
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(kPortWriteLimitMs - waited));
    }
}

void Rfc2217Port::SendComPort(std::uint8_t command, std::initializer_list<std::uint8_t> value)
{
    std::vector<std::uint8_t> bytes{kIac, kSb, kComPortOption, command};
    for (std::uint8_t v : value) {
        bytes.push_back(v);
        if (v == kIac)
            bytes.push_back(kIac);
    }
    bytes.push_back(kIac);
    bytes.push_back(kSe);
    SendRaw(bytes);
}

std::size_t Rfc2217Port::Write(std::span<const std::uint8_t> data)
{
    // Everything the server has sent so far is ahead of the echo: take it in first.
    Pump();
    const std::size_t ahead = received.size();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(data.size() + 8);
    for (std::uint8_t b : data) {
        bytes.push_back(b);
        if (b == kIac)
            bytes.push_back(kIac);
    }
    if (peerClosed)
        throw EError(IDE, 7, SystemErrorText(EPIPE));
    SendRaw(bytes);
    return ahead;
}

void Rfc2217Port::Pump()
{
    if (fd < 0 || peerClosed)
        return;
    std::uint8_t buffer[4096];
    while (received.size() < kReceiveCap) {
        const std::size_t room = std::min(sizeof buffer, kReceiveCap - received.size());
        const ssize_t n = ::recv(fd, buffer, room, MSG_DONTWAIT);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                Decode(buffer[i]);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            peerClosed = true;
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

void Rfc2217Port::Decode(std::uint8_t byte)
{
    switch (state) {
    case State::Data:
        if (byte == kIac)
            state = State::Iac;
        else
            received.push_back(byte);
        break;
    case State::Iac:
        if (byte == kIac) {
            received.push_back(kIac);
            state = State::Data;
        } else if (byte == kSb) {
            sub.clear();
            state = State::Sub;
        } else if (byte >= kWill && byte <= kDont) {
            verb = byte;
            state = State::Verb;
        } else {
            state = State::Data;   // NOP, GA and the like carry nothing for us
        }
        break;
    case State::Verb:
        HandleOption(verb, byte);
        state = State::Data;
        break;
    case State::Sub:
        if (byte == kIac)
            state = State::SubIac;
        else if (sub.size() < 64)
            sub.push_back(byte);
        break;
    case State::SubIac:
        if (byte == kSe) {
            HandleSubnegotiation();
            state = State::Data;
        } else {
            if (byte == kIac && sub.size() < 64)
                sub.push_back(kIac);
            state = State::Sub;
        }
        break;
    }
}

void Rfc2217Port::HandleOption(std::uint8_t v, std::uint8_t option)
{
    // Our own requests went out at open; answer only what the server asks of us, and
    // only with a refusal for what we do not speak, so that no negotiation loops.
    try {
        if (v == kDo && !Supported(option))
            SendRaw({kIac, kWont, option});
        else if (v == kWill && !Supported(option))
            SendRaw({kIac, kDont, option});
    } catch (const EError&) {
        peerClosed = true;
    }
}

void Rfc2217Port::HandleSubnegotiation()
{
    if (sub.size() >= 3 && sub[0] == kComPortOption && sub[1] == kServerOffset + kNotifyModemState)
        dsr = (sub[2] & kModemDsr) != 0;
}

std::size_t Rfc2217Port::BytesWaiting()
{
    Pump();
    return received.size();
}

std::uint8_t Rfc2217Port::ReadByte()
{
    if (received.empty())
        Pump();
    if (received.empty())
        throw EError(IDE, 8, SystemErrorText(fd < 0 ? EBADF : peerClosed ? ECONNRESET : EAGAIN));
    const std::uint8_t byte = received.front();
    received.pop_front();
    return byte;
}

void Rfc2217Port::SetDtr(bool on)
{
    if (fd >= 0 && !peerClosed)
        SendComPort(kSetControl, {on ? kControlDtrOn : kControlDtrOff});
}

void Rfc2217Port::SetRts(bool on)
{
    if (fd >= 0 && !peerClosed) {
        SendComPort(kSetControl, {on ? kControlRtsOn : kControlRtsOff});
        SendComPort(kSetModemStateMask, {0xFF});
    }
}

bool Rfc2217Port::Dsr()
{
    Pump();
    // For servers that report the lines only when asked (or only from a slow poll).
    const auto now = std::chrono::steady_clock::now();
    if (fd >= 0 && !peerClosed && now - lastModemQuery >= std::chrono::milliseconds(kModemQueryMs)) {
        lastModemQuery = now;
        SendComPort(kNotifyModemState, {});
        Pump();
    }
    return fd >= 0 && dsr;
}

bool Rfc2217Port::Gone()
{
    Pump();
    return fd >= 0 && peerClosed && received.empty();
}

bool Rfc2217Port::WaitReadable(std::chrono::milliseconds timeout)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + timeout;
    for (;;) {
        Pump();
        if (!received.empty())
            return true;
        const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
        if (left <= 0 || fd < 0)
            return false;
        if (peerClosed) {
            std::this_thread::sleep_for(milliseconds(left));
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
}
