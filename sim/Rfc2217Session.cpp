// Rfc2217Session: the telnet parser, the COM-PORT-OPTION answers and bounded sends.
#include "Rfc2217Session.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <iterator>
#include <string_view>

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
constexpr int kSendWaitMs = 100;

bool Supported(std::uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead || option == kComPort;
}

} // namespace

Rfc2217Session::Rfc2217Session(int fd_, SimLine& module_, const std::atomic<bool>& stopping_)
    : fd(fd_), module(module_), stopping(stopping_)
{
}

bool Rfc2217Session::Feed(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> data;
    answers.clear();
    modemStateAsked = false;
    for (std::uint8_t b : bytes) Parse(b, data);
    if (!data.empty()) module.Write(data);
    std::lock_guard lock(sending);
    if (module.Dsr() != lastDsr) AppendModemState(answers, true);
    else if (modemStateAsked) AppendModemState(answers, false);
    return SendLocked(answers);
}

bool Rfc2217Session::Forward(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() + 16);
    for (std::uint8_t b : bytes) {
        out.push_back(b);
        if (b == kIac) out.push_back(kIac);
    }
    std::lock_guard lock(sending);
    if (module.Dsr() != lastDsr) AppendModemState(out, true);
    return SendLocked(out);
}

void Rfc2217Session::Parse(std::uint8_t b, std::vector<std::uint8_t>& data)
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

// Answers only what changes an option's state, so that negotiation cannot loop.
void Rfc2217Session::Negotiate(std::uint8_t v, std::uint8_t option)
{
    const bool ok = Supported(option);
    switch (v) {
    case kDo:
        if (ok && !weWill[option]) {
            weWill[option] = true;
            Queue(std::vector<std::uint8_t>{kIac, kWill, option});
        } else if (!ok) {
            Queue(std::vector<std::uint8_t>{kIac, kWont, option});
        }
        break;
    case kWill:
        if (ok && !theyWill[option]) {
            theyWill[option] = true;
            Queue(std::vector<std::uint8_t>{kIac, kDo, option});
        } else if (!ok) {
            Queue(std::vector<std::uint8_t>{kIac, kDont, option});
        }
        break;
    case kDont:
        if (weWill[option]) {
            weWill[option] = false;
            Queue(std::vector<std::uint8_t>{kIac, kWont, option});
        }
        break;
    case kWont:
        if (theyWill[option]) {
            theyWill[option] = false;
            Queue(std::vector<std::uint8_t>{kIac, kDont, option});
        }
        break;
    }
}

void Rfc2217Session::AppendAnswer(std::vector<std::uint8_t>& to, std::uint8_t command,
                                  std::span<const std::uint8_t> value)
{
    const std::uint8_t head[] = {kIac, kSb, kComPort, static_cast<std::uint8_t>(kServerOffset + command)};
    to.insert(to.end(), std::begin(head), std::end(head));
    for (std::uint8_t b : value) {
        to.push_back(b);
        if (b == kIac) to.push_back(kIac);
    }
    to.push_back(kIac);
    to.push_back(kSe);
}

void Rfc2217Session::AppendModemState(std::vector<std::uint8_t>& to, bool changed)
{
    lastDsr = module.Dsr();
    std::uint8_t modem = kModemCts;
    if (lastDsr) modem |= kModemDsr;
    if (changed) modem |= kModemDeltaDsr;
    AppendAnswer(to, kNotifyModemState, std::span<const std::uint8_t>(&modem, 1));
}

void Rfc2217Session::Subnegotiation()
{
    if (sub.size() < 2 || sub[0] != kComPort) return;
    const std::uint8_t command = sub[1];
    std::vector<std::uint8_t> value(sub.begin() + 2, sub.end());
    switch (command) {
    case kSignature: {
        constexpr std::string_view name = "Corvane Brelk simulated module";
        Answer(kSignature, std::vector<std::uint8_t>(name.begin(), name.end()));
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
        Answer(command, std::span<const std::uint8_t>(value.data(), 1));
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
        Answer(command, std::span<const std::uint8_t>(&v, 1));
        break;   // a changed DSR is notified after the answers
    }
    case kSetModemStateMask: {
        const std::uint8_t mask = value.empty() ? 0xFF : value[0];
        Answer(command, std::span<const std::uint8_t>(&mask, 1));
        modemStateAsked = true;   // the state follows the answers
        break;
    }
    default:
        // Line-state mask, flow control, purge: acknowledged, nothing to do.
        Answer(command, value);
        break;
    }
}

// Sends everything, waiting for room a tenth of a second at a time; gives up when the
// client has gone, the session ended or the server stops.
bool Rfc2217Session::SendLocked(const std::vector<std::uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (stopping || !alive) return false;
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, kSendWaitMs);
    }
    return true;
}
