// Rfc2217Session: the telnet parser, the COM-PORT-OPTION answers and bounded sends.
#include "Rfc2217Session.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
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
    kSetControl = 5, kNotifyLineState = 6, kNotifyModemState = 7, kFlowControlSuspend = 8,
    kFlowControlResume = 9, kSetLineStateMask = 10, kSetModemStateMask = 11, kPurgeData = 12,
    kServerOffset = 100,
};
// SET-CONTROL values.
enum : std::uint8_t {
    kControlQueryFlow = 0, kControlNoFlow = 1, kControlXonXoff = 2, kControlHardware = 3,
    kControlQueryBreak = 4, kControlBreakOn = 5, kControlBreakOff = 6,
    kControlQueryDtr = 7, kControlDtrOn = 8, kControlDtrOff = 9,
    kControlQueryRts = 10, kControlRtsOn = 11, kControlRtsOff = 12,
    kControlQueryInboundFlow = 13, kControlNoInboundFlow = 14, kControlInboundXonXoff = 15,
    kControlInboundHardware = 16, kControlDcdFlow = 17, kControlDtrInboundFlow = 18, kControlDsrFlow = 19,
};
enum : std::uint8_t { kPurgeReceived = 1, kPurgeTransmit = 2, kPurgeBoth = 3 };
constexpr std::uint8_t kModemDsr = 0x20, kModemCts = 0x10, kModemDeltaDsr = 0x02, kModemDeltaCts = 0x01;
// The module's UART never errs and sends at once: both transmit registers empty.
constexpr std::uint8_t kLineState = 0x60;
// The only data size, parity (none) and stop size (1) the line takes.
constexpr std::uint8_t kDataSize = 8, kParityNone = 1, kStopSize = 1;
constexpr std::size_t kMaxSubnegotiation = 64;
constexpr std::size_t kMaxHeld = 64 * 1024;
constexpr std::size_t kPumpChunk = 4096;
constexpr int kSendWaitMs = 100;

bool Supported(std::uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead || option == kComPort;
}

} // namespace

bool Rfc2217Session::SupportedBaud(std::uint32_t baud)
{
    static constexpr std::array<std::uint32_t, 26> kRates{
        300, 600, 1200, 1800, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200, 230400,
        460800, 500000, 576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};
    return std::find(kRates.begin(), kRates.end(), baud) != kRates.end();
}

Rfc2217Session::Rfc2217Session(int fd_, SimLine& module_, const std::atomic<bool>& stopping_, std::uint32_t baud_)
    : fd(fd_), module(module_), stopping(stopping_), baud(baud_)
{
    lastLines = Lines();
}

bool Rfc2217Session::Feed(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> data;
    answers.clear();
    for (std::uint8_t b : bytes) Parse(b, data);
    if (!data.empty()) module.Write(data);
    std::lock_guard lock(sending);
    FlushLocked();
    return !broken;
}

bool Rfc2217Session::Pump()
{
    std::lock_guard readLock(reading);
    std::lock_guard sendLock(sending);
    if (suspended) return false;
    std::vector<std::uint8_t> out;
    for (int b; out.size() < kPumpChunk && (b = module.Read()) >= 0;) {
        out.push_back(static_cast<std::uint8_t>(b));
        if (b == kIac) out.push_back(kIac);
    }
    AppendModemChange(out);
    if (!out.empty() && !SendLocked(out)) broken = true;
    return true;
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
            if (option == kComPort) {
                // The client learns the lines at once, not at their first change.
                std::lock_guard lock(sending);
                lastLines = Lines();
                const std::uint8_t shown = lastLines & modemStateMask;
                if (shown != 0) Answer(kNotifyModemState, shown);
            }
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

std::uint8_t Rfc2217Session::Lines()
{
    return module.Dsr() ? kModemCts | kModemDsr : kModemCts;
}

// The RFC's rule: a change is told as the new state with its delta bits, ANDed with the
// mask, and only when that leaves something.
void Rfc2217Session::AppendModemChange(std::vector<std::uint8_t>& to)
{
    const std::uint8_t lines = Lines();
    const std::uint8_t changed = lines ^ lastLines;
    if (changed == 0) return;
    lastLines = lines;
    std::uint8_t state = lines;
    if (changed & kModemDsr) state |= kModemDeltaDsr;
    if (changed & kModemCts) state |= kModemDeltaCts;
    state &= modemStateMask;
    if (state != 0) AppendAnswer(to, kNotifyModemState, std::span<const std::uint8_t>(&state, 1));
}

void Rfc2217Session::Subnegotiation()
{
    if (sub.size() < 2 || sub[0] != kComPort) return;
    const std::uint8_t command = sub[1];
    const std::span<const std::uint8_t> value(sub.begin() + 2, sub.end());
    switch (command) {
    case kSignature:
        // Text from the client is its own signature, told to us: nothing to answer.
        if (value.empty()) {
            constexpr std::string_view name = "Corvane Brelk simulated module";
            Answer(kSignature, std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
        }
        break;
    case kSetBaudRate: {
        if (value.size() == 4) {
            const std::uint32_t asked = std::uint32_t(value[0]) << 24 | std::uint32_t(value[1]) << 16 |
                                        std::uint32_t(value[2]) << 8 | value[3];
            if (SupportedBaud(asked)) baud = asked;   // 0 asks; anything else is refused
        }
        const std::uint8_t kept[] = {std::uint8_t(baud >> 24), std::uint8_t(baud >> 16), std::uint8_t(baud >> 8),
                                     std::uint8_t(baud)};
        Answer(kSetBaudRate, kept);
        break;
    }
    // One setting each: a question and every request get the setting kept.
    case kSetDataSize: Answer(command, kDataSize); break;
    case kSetParity: Answer(command, kParityNone); break;
    case kSetStopSize: Answer(command, kStopSize); break;
    case kSetControl:
        if (!value.empty()) SetControl(value[0]);
        break;
    // A poll: answered with the state whatever the masks.
    case kNotifyLineState: Answer(command, kLineState); break;
    case kNotifyModemState: {
        std::lock_guard lock(sending);
        AppendModemChange(answers);
        lastLines = Lines();
        Answer(command, lastLines);
        break;
    }
    // Not answered: the answer itself would be output the client has just stopped.
    case kFlowControlSuspend: {
        std::lock_guard lock(sending);
        FlushLocked();
        suspended = true;
        break;
    }
    case kFlowControlResume: {
        std::lock_guard lock(sending);
        FlushLocked();
        suspended = false;
        if (!held.empty() && !SendLocked(held)) broken = true;
        held.clear();
        break;
    }
    case kSetLineStateMask:
        // The line state never changes, so no mask makes a notification.
        if (!value.empty()) lineStateMask = value[0];
        Answer(command, lineStateMask);
        break;
    case kSetModemStateMask: {
        std::lock_guard lock(sending);
        if (!value.empty()) modemStateMask = value[0];
        Answer(command, modemStateMask);
        // The lines as they are now, as a client that sets its mask expects them.
        const std::uint8_t shown = Lines() & modemStateMask;
        if (shown != 0) Answer(kNotifyModemState, shown);
        break;
    }
    case kPurgeData:
        if (value.empty() || value[0] < kPurgeReceived || value[0] > kPurgeBoth) break;
        // The server holds nothing the client wrote: bytes reach the module as they come.
        if (value[0] & kPurgeReceived) DropWhatTheModuleSent();
        Answer(command, value[0]);
        break;
    default:
        break;   // a command the RFC does not have
    }
}

// What the line keeps: no flow control either way, no BREAK, DTR and RTS as set.
void Rfc2217Session::SetControl(std::uint8_t v)
{
    std::uint8_t kept = v;
    switch (v) {
    case kControlQueryFlow: case kControlNoFlow: case kControlXonXoff: case kControlHardware:
    case kControlDcdFlow: case kControlDsrFlow:
        kept = kControlNoFlow;
        break;
    case kControlQueryInboundFlow: case kControlNoInboundFlow: case kControlInboundXonXoff:
    case kControlInboundHardware: case kControlDtrInboundFlow:
        kept = kControlNoInboundFlow;
        break;
    case kControlQueryBreak: case kControlBreakOn: case kControlBreakOff:
        kept = kControlBreakOff;
        break;
    case kControlDtrOn: case kControlDtrOff:
        dtr = v == kControlDtrOn;
        module.SetDtr(dtr);
        break;
    case kControlRtsOn: case kControlRtsOff:
        rts = v == kControlRtsOn;
        module.SetRts(rts);
        break;
    case kControlQueryDtr: kept = dtr ? kControlDtrOn : kControlDtrOff; break;
    case kControlQueryRts: kept = rts ? kControlRtsOn : kControlRtsOff; break;
    default:
        return;   // not a value of the RFC's: nothing to report
    }
    Answer(kSetControl, kept);
    std::lock_guard lock(sending);
    AppendModemChange(answers);   // the loopback: RTS shows on DSR at once
}

void Rfc2217Session::DropWhatTheModuleSent()
{
    std::lock_guard lock(reading);
    DropWaiting(module);
}

// The answers so far go out, or wait while the client has suspended us.
void Rfc2217Session::FlushLocked()
{
    AppendModemChange(answers);
    if (suspended) {
        // Whole answers only: a cut one would garble the client's telnet stream.
        if (held.size() + answers.size() <= kMaxHeld) held.insert(held.end(), answers.begin(), answers.end());
    } else if (!answers.empty() && !SendLocked(answers)) {
        broken = true;
    }
    answers.clear();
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
