// PtyServer: the pty's two sides, the watch on programs opening it, and the pump.
#include "PtyServer.h"

#include "EError.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kWaitMs = 100;
// How long the module is held in reset after an open, as a board's reset pulse.
constexpr auto kResetHold = std::chrono::milliseconds(50);
constexpr std::size_t kChunk = 4096;

// Raw unless a program has set a mode of its own (a cooked one echoes and edits lines).
void MakeRaw(int fd, bool always)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    if (!always && !(t.c_lflag & (ICANON | ECHO))) return;
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
}

} // namespace

PtyServer::PtyServer(std::shared_ptr<SimLine> module_) : module(std::move(module_))
{
    const auto fail = [this](const char* doing) {
        const int error = errno;
        for (int fd : {watch, own, master})
            if (fd >= 0) ::close(fd);
        return EError(IDE, 3, doing, std::strerror(error));
    };
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) throw fail("making a pseudo-terminal");
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0)
        throw fail("making a pseudo-terminal");
    path = name;
    own = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) throw fail("opening the pseudo-terminal");
    MakeRaw(own, true);
    // Opened before the watch begins: every open it sees is a program's.
    watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, name, IN_OPEN | IN_CLOSE) < 0)
        throw fail("watching the pseudo-terminal");
    if (::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK) != 0) throw fail("setting up the pseudo-terminal");
}

PtyServer::~PtyServer()
{
    for (int fd : {watch, own, master})
        if (fd >= 0) ::close(fd);
}

void PtyServer::Serve()
{
    using Clock = std::chrono::steady_clock;
    std::thread pump([this] { Pump(); });
    // The end of the reset after an open: watching goes on meanwhile, so that a program
    // that closes and another that opens at once are both seen.
    std::optional<Clock::time_point> release;
    while (!stopping) {
        int wait = kWaitMs;
        if (release) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*release - Clock::now()).count();
            wait = static_cast<int>(std::clamp<long long>(left, 0, kWaitMs));
        }
        pollfd p[] = {{watch, POLLIN, 0}, {master, POLLIN, 0}};
        if (::poll(p, 2, wait) < 0) continue;
        if (release && Clock::now() >= *release) {
            module->SetDtr(false);
            release.reset();
        }
        // Opens first: what a program writes at once goes after its reset.
        if ((p[0].revents & POLLIN) && TakeOpensAndCloses()) release = Clock::now() + kResetHold;
        if (p[1].revents & POLLIN) {
            std::uint8_t buffer[kChunk];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) module->Write({buffer, static_cast<std::size_t>(n)});
        }
    }
    pump.join();
}

bool PtyServer::TakeOpensAndCloses()
{
    bool reset = false;
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
        for (const char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_OPEN) {
                if (holders++ == 0) {
                    Opened();
                    reset = true;
                }
            } else if ((event->mask & IN_CLOSE) && holders > 0 && --holders == 0) {
                Closed();
            }
        }
    }
    return reset;
}

// A program has come to the pty: it finds the line raw and clean, and the module is held
// in reset until Serve lets it start.
void PtyServer::Opened()
{
    std::lock_guard lock(pumping);
    MakeRaw(own, false);
    // The bytes an earlier program left unread wait on the programs' side, where
    // flushing the master does not reach.
    ::tcflush(own, TCIFLUSH);
    module->SetDtr(true);
    DropWaiting(*module);
    programOpen = true;
}

void PtyServer::Closed()
{
    programOpen = false;
    // Gone at once, so a program that opens the pty before we see it (and flush again)
    // finds little of it.
    ::tcflush(own, TCIFLUSH);
    // The pty outlives its programs, and with it their claim to exclusive use.
    ::ioctl(own, TIOCNXCL);
}

// The module's bytes to the program as they come, or nowhere while none has the pty.
void PtyServer::Pump()
{
    std::vector<std::uint8_t> bytes;
    while (!stopping) {
        module->WaitReadable(std::chrono::milliseconds(kWaitMs));
        std::lock_guard lock(pumping);
        bytes.clear();
        for (int b; bytes.size() < kChunk && (b = module->Read()) >= 0;) bytes.push_back(static_cast<std::uint8_t>(b));
        if (!bytes.empty() && programOpen) WriteToProgram(bytes.data(), bytes.size());
    }
}

void PtyServer::WriteToProgram(const std::uint8_t* bytes, std::size_t length)
{
    std::size_t written = 0;
    while (written < length) {
        if (stopping || !programOpen) return;
        const ssize_t n = ::write(master, bytes + written, length - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
        // A program that does not read: wait for room, or for it to close the pty.
        pollfd p{master, POLLOUT, 0};
        ::poll(&p, 1, kWaitMs);
    }
}
