// Rfc2217Server: the listening socket, the telnet parser and the COM-PORT-OPTION answers.
#include "Rfc2217Server.h"

#include "EError.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

enum : std::uint8_t {
    kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240,
    kBinary = 0, kSuppressGoAhead = 3, kComPort = 44,
};
// COM-PORT-OPTION commands from the client; the server answers with 100 + command.
enum : std::uint8_t {
    kSignature = 0, kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
    kSetControl = 5, kNotifyModemState = 7, kSetModemStateMask = 11, kServerOffset = 100,
};
enum : std::uint8_t {
    kControlQueryFlow = 0, kControlNoFlow = 1, kControlQueryDtr = 7, kControlDtrOn = 8, kControlDtrOff = 9,
    kControlQueryRts = 10, kControlRtsOn = 11, kControlRtsOff = 12,
};
constexpr std::uint8_t kModemDsr = 0x20, kModemCts = 0x10, kModemDeltaDsr = 0x02;
constexpr std::size_t kMaxSubnegotiation = 64;

bool SendAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One client's telnet state.
class Connection {
public:
    Connection(int fd_, SimLine& module_) : fd(fd_), module(module_) {}

    bool Feed(const std::uint8_t* bytes, std::size_t n)
    {
        std::vector<std::uint8_t> data;
        for (std::size_t i = 0; i < n; ++i) Parse(bytes[i], data);
        if (!data.empty()) module.Write(data);
        return Flush();
    }
    // Module bytes and modem-line changes to the client.
    bool Forward()
    {
        while (module.Available() > 0) {
            const int b = module.Read();
            if (b < 0) break;
            out.push_back(static_cast<std::uint8_t>(b));
            if (b == kIac) out.push_back(kIac);
        }
        const bool dsr = module.Dsr();
        if (dsr != lastDsr) NotifyModemState(true);
        return Flush();
    }

private:
    enum class State { Data, Iac, Verb, Sub, SubIac };

    void Parse(std::uint8_t b, std::vector<std::uint8_t>& data)
    {
        switch (state) {
        case State::Data:
            if (b == kIac) state = State::Iac;
            else data.push_back(b);
            return;
        case State::Iac:
            state = State::Data;
            if (b == kIac) data.push_back(kIac);
            else if (b >= kWill) {
                verb = b;
                state = State::Verb;
            } else if (b == kSb) {
                sub.clear();
                state = State::Sub;
            }
            return;   // NOP, GA and the rest mean nothing here
        case State::Verb:
            state = State::Data;
            Negotiate(verb, b);
            return;
        case State::Sub:
            if (b == kIac) state = State::SubIac;
            else if (sub.size() < kMaxSubnegotiation) sub.push_back(b);
            return;
        case State::SubIac:
            if (b == kIac) {
                if (sub.size() < kMaxSubnegotiation) sub.push_back(kIac);
                state = State::Sub;
            } else {
                state = State::Data;   // SE, or anything that ends it
                Subnegotiation();
            }
            return;
        }
    }

    static bool Supported(std::uint8_t option)
    {
        return option == kBinary || option == kSuppressGoAhead || option == kComPort;
    }

    // Answers only what changes an option's state, so that negotiation cannot loop.
    void Negotiate(std::uint8_t v, std::uint8_t option)
    {
        const bool ok = Supported(option);
        switch (v) {
        case kDo:
            if (ok && !weWill[option]) {
                weWill[option] = true;
                Send({kIac, kWill, option});
            } else if (!ok) {
                Send({kIac, kWont, option});
            }
            break;
        case kWill:
            if (ok && !theyWill[option]) {
                theyWill[option] = true;
                Send({kIac, kDo, option});
            } else if (!ok) {
                Send({kIac, kDont, option});
            }
            break;
        case kDont:
            if (weWill[option]) {
                weWill[option] = false;
                Send({kIac, kWont, option});
            }
            break;
        case kWont:
            if (theyWill[option]) {
                theyWill[option] = false;
                Send({kIac, kDont, option});
            }
            break;
        }
    }

    void Answer(std::uint8_t command, std::vector<std::uint8_t> value)
    {
        std::vector<std::uint8_t> bytes{kIac, kSb, kComPort, static_cast<std::uint8_t>(kServerOffset + command)};
        for (std::uint8_t b : value) {
            bytes.push_back(b);
            if (b == kIac) bytes.push_back(kIac);
        }
        bytes.push_back(kIac);
        bytes.push_back(kSe);
        Send(bytes);
    }

    void NotifyModemState(bool changed)
    {
        lastDsr = module.Dsr();
        std::uint8_t state = kModemCts;
        if (lastDsr) state |= kModemDsr;
        if (changed) state |= kModemDeltaDsr;
        Answer(kNotifyModemState, {state});
    }

    void Subnegotiation()
    {
        if (sub.size() < 2 || sub[0] != kComPort) return;
        const std::uint8_t command = sub[1];
        std::vector<std::uint8_t> value(sub.begin() + 2, sub.end());
        switch (command) {
        case kSignature: {
            const std::string name = "Corvane Brelk simulated module";
            Answer(kSignature, {name.begin(), name.end()});
            break;
        }
        case kSetBaudRate:
            if (value.size() != 4 || (value[0] | value[1] | value[2] | value[3]) == 0) value = {0, 0, 0x70, 0x80};
            Answer(command, value);
            break;
        case kSetDataSize:
        case kSetParity:
        case kSetStopSize:
            if (value.empty() || value[0] == 0) value = {static_cast<std::uint8_t>(command == kSetDataSize ? 8 : 1)};
            Answer(command, {value[0]});
            break;
        case kSetControl: {
            std::uint8_t v = value.empty() ? std::uint8_t{kControlQueryFlow} : value[0];
            switch (v) {
            case kControlDtrOn: module.SetDtr(true); dtr = true; break;
            case kControlDtrOff: module.SetDtr(false); dtr = false; break;
            case kControlRtsOn: module.SetRts(true); rts = true; break;
            case kControlRtsOff: module.SetRts(false); rts = false; break;
            case kControlQueryDtr: v = dtr ? kControlDtrOn : kControlDtrOff; break;
            case kControlQueryRts: v = rts ? kControlRtsOn : kControlRtsOff; break;
            case kControlQueryFlow: v = kControlNoFlow; break;
            default: break;
            }
            Answer(command, {v});
            if (module.Dsr() != lastDsr) NotifyModemState(true);
            break;
        }
        case kSetModemStateMask:
            Answer(command, value.empty() ? std::vector<std::uint8_t>{0xFF} : std::vector<std::uint8_t>{value[0]});
            NotifyModemState(false);
            break;
        default:
            // Line-state mask, flow control, purge: acknowledged, nothing to do.
            Answer(command, value);
            break;
        }
    }

    void Send(const std::vector<std::uint8_t>& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
    bool Flush()
    {
        if (out.empty()) return true;
        const bool ok = SendAll(fd, out);
        out.clear();
        return ok;
    }

    int fd;
    SimLine& module;
    State state = State::Data;
    std::uint8_t verb = 0;
    std::vector<std::uint8_t> sub;
    std::vector<std::uint8_t> out;
    bool weWill[256] = {};
    bool theyWill[256] = {};
    bool dtr = false, rts = false, lastDsr = false;
};

// Feeds what the client has sent so far without waiting; false once it has gone.
bool ReadWhatWaits(int client, Connection& connection)
{
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            if (!connection.Feed(buffer, static_cast<std::size_t>(n))) return false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

} // namespace

Rfc2217Server::Rfc2217Server(std::shared_ptr<SimLine> module_, const std::string& address, int port)
    : module(std::move(module_))
{
    const std::string where = address + ":" + std::to_string(port);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(static_cast<std::uint16_t>(port));
    if (port < 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1)
        throw EError(IDE, 6, where);
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) throw EError(IDE, 6, where);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0 ||
        ::listen(listener, 4) != 0) {
        ::close(listener);
        throw EError(IDE, 6, where);
    }
    socklen_t length = sizeof socketAddress;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&socketAddress), &length);
    boundPort = ntohs(socketAddress.sin_port);
}

Rfc2217Server::~Rfc2217Server()
{
    if (listener >= 0) ::close(listener);
}

void Rfc2217Server::Serve()
{
    while (!stopping) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Session(client);
        ::close(client);
    }
}

void Rfc2217Server::Session(int client)
{
    const int yes = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Connection connection(client, *module);
    std::uint8_t buffer[4096];
    while (!stopping) {
        pollfd p[2] = {{client, POLLIN, 0}, {listener, POLLIN, 0}};
        ::poll(p, 2, 5);
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0 && !(n < 0 && errno == EINTR)) break;
            if (n > 0 && !connection.Feed(buffer, static_cast<std::size_t>(n))) break;
        }
        if (p[1].revents & POLLIN) {
            // One client at a time: another one is turned away. But a client that closed
            // its port and opened it again at once (the port search does) is the same
            // client: read to the end of what the old connection holds first, and when
            // it has gone, the newcomer is the next session.
            if (!ReadWhatWaits(client, connection)) break;
            const int other = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (other >= 0) ::close(other);
        }
        if (!connection.Forward()) break;
    }
    module->SetDtr(false);
    module->SetRts(false);
}
