#include "TermiosPort.h"

#include "EError.h"
#include "PortHolders.h"

// termios2 and BOTHER come from the kernel's header, which cannot share a unit with
// glibc's <termios.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <thread>

namespace {

bool NoModemLines(int error)
{
    return error == ENOTTY || error == EINVAL || error == ENOTSUP;
}

void ConfigureLine(int fd)
{
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        throw errno;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                        IXOFF | IXANY | INPCK);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT) | HUPCL);
    t.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = kPortBaudRate;
    t.c_ospeed = kPortBaudRate;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::ioctl(fd, TCSETS2, &t) != 0)
        throw errno;
}

} // namespace

TermiosPort::TermiosPort(std::string p) : path(std::move(p)) {}

TermiosPort::~TermiosPort()
{
    Close();
}

void TermiosPort::Open()
{
    if (fd >= 0)
        return;
    // Looked for before opening: an open raises DTR and RTS, which a holder's module feels.
    if (const std::vector<TPortHolder> holders = PortHolders(path); !holders.empty())
        ThrowHeld(holders);
    const int opened = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) {
        const int error = errno;
        if (error == EBUSY)   // held with TIOCEXCL
            ThrowHeld({});
        throw EError(IDE, 6, path).WithDetail(std::strerror(error));
    }
    if (!::isatty(opened)) {
        ::close(opened);
        throw EError(IDE, 6, path).WithDetail("It is not a serial device.");
    }
    // The lock is the one serial programs agree on; TIOCEXCL keeps out those that ignore it
    // (root excepted). Both before the lines are touched, so a holder's lines stay as they are.
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(opened);
        ThrowHeld(PortHolders(path));
    }
    ::ioctl(opened, TIOCEXCL);
    fd = opened;
    modemLines = true;
    // Opening raised DTR: lowered at once, so a module that resets on it sees the shortest pulse.
    SetModemLine(TIOCM_DTR, false);
    SetModemLine(TIOCM_RTS, false);
    try {
        ConfigureLine(fd);
    } catch (int error) {
        Close();
        throw EError(IDE, 6, path).WithDetail(std::strerror(error));
    }
    ::ioctl(fd, TCFLSH, TCIOFLUSH);
}

void TermiosPort::ThrowHeld(const std::vector<TPortHolder>& holders) const
{
    throw EError(IDE, 60, path, DescribeHolders(holders));
}

void TermiosPort::Close()
{
    if (fd >= 0) {
        // Given up before the close: a pty keeps the flag while its master lives.
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        fd = -1;
    }
}

std::size_t TermiosPort::BytesWaiting()
{
    int count = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &count) != 0 || count < 0)
        return 0;
    return static_cast<std::size_t>(count);
}

std::uint8_t TermiosPort::ReadByte()
{
    std::uint8_t byte = 0;
    for (;;) {
        const ssize_t n = fd >= 0 ? ::read(fd, &byte, 1) : -1;
        if (n == 1)
            return byte;
        if (n < 0 && errno == EINTR)
            continue;
        const int error = fd < 0 ? EBADF : n == 0 ? EIO : errno;
        if (error == EIO)
            hungUp = true;
        throw EError(IDE, 8, SystemErrorText(error));
    }
}

std::size_t TermiosPort::Write(std::span<const std::uint8_t> bytes)
{
    using namespace std::chrono;
    if (fd < 0)
        throw EError(IDE, 7, SystemErrorText(EBADF));
    const std::size_t ahead = BytesWaiting();
    std::size_t done = 0;
    auto lastProgress = steady_clock::now();
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            lastProgress = steady_clock::now();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            if (errno == EIO)
                hungUp = true;
            throw EError(IDE, 7, SystemErrorText(errno));
        }
        const auto waited = duration_cast<milliseconds>(steady_clock::now() - lastProgress).count();
        if (waited >= kPortWriteLimitMs)
            throw EError(IDE, 7, SystemErrorText(ETIMEDOUT));
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(kPortWriteLimitMs - waited));
    }
    return ahead;
}

void TermiosPort::SetModemLine(int line, bool on)
{
    if (fd < 0 || !modemLines)
        return;
    if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) != 0 && NoModemLines(errno))
        modemLines = false;
}

void TermiosPort::SetDtr(bool on)
{
    SetModemLine(TIOCM_DTR, on);
}

void TermiosPort::SetRts(bool on)
{
    SetModemLine(TIOCM_RTS, on);
}

bool TermiosPort::Dsr()
{
    int lines = 0;
    if (fd < 0 || !modemLines)
        return false;
    if (::ioctl(fd, TIOCMGET, &lines) != 0) {
        if (NoModemLines(errno))
            modemLines = false;
        return false;
    }
    return (lines & TIOCM_DSR) != 0;
}

bool TermiosPort::WaitReadable(std::chrono::milliseconds timeout)
{
    if (fd < 0)
        return false;
    if (BytesWaiting() > 0)
        return true;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (r > 0 && BytesWaiting() > 0)
        return true;
    // A hung-up line polls ready at once with nothing to read; do not spin on it.
    if (r > 0) {
        hungUp = hungUp || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        std::this_thread::sleep_for(timeout);
    }
    return false;
}
