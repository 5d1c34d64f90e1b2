/*
 * Runs a program as a child process in a process group of its own. Its standard output and error
 * go to close-on-exec pipes, and its input comes from /dev/null or a Unix socket. Until the spawn
 * succeeds, every descriptor sits in an FdPair, so a start that throws closes them all. Drain
 * polls both read ends, appending each up to kKeepLimit, and counts the child as ended only when
 * both ends have closed and waitpid has reaped it. Kill signals the whole group, reaps the child
 * and closes the outputs. The destructor closes the input before it kills.
 */
#include "TChildProcess.h"

#include "EError.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Resetting to -1 makes a second call harmless, and the fd >= 0 checks elsewhere then treat the
// stream as finished.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Closes its descriptors unless released: a failed start leaks nothing.
struct FdPair {
    int fd[2] = {-1, -1};
    ~FdPair() { CloseFd(fd[0]); CloseFd(fd[1]); }
    // After a Release, the destructor closes only the other end.
    int Release(int i) { const int f = fd[i]; fd[i] = -1; return f; }
};

[[noreturn]] void CannotStart()
{
    throw EError(IDE, 33, "Could not create process");
}

}   // namespace

TChildProcess::TChildProcess(const std::vector<std::string>& argv, const std::string& folder,
                             bool withInput)
{
    // posix_spawnp needs a program name, so an empty list or an empty first argument fails like
    // any other start.
    if (argv.empty() || argv[0].empty())
        CannotStart();
    FdPair outPipe, errPipe, inPair;
    // O_CLOEXEC keeps the parent's ends out of the child. The dup2 copies onto 0, 1 and 2 do not
    // carry that flag, so the child keeps only those copies.
    if (::pipe2(outPipe.fd, O_CLOEXEC) != 0 || ::pipe2(errPipe.fd, O_CLOEXEC) != 0)
        CannotStart();
    // A socket rather than a pipe for the input: send() can refuse SIGPIPE.
    if (withInput && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inPair.fd) != 0)
        CannotStart();

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The child gets end 1 of each pair, and the parent keeps end 0.
    if (withInput)
        posix_spawn_file_actions_adddup2(&actions, inPair.fd[1], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe.fd[1], 2);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // Group id 0 makes the child's group id equal to its pid, which is what Kill's kill(-pid)
    // relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    // SIGPIPE goes back to its default in the child, so if this process ignores it, the child does
    // not inherit that.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // posix_spawnp returns an error number instead of setting errno. The action and attribute
    // objects are destroyed before the check, so they are freed on both paths.
    const int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        pid = -1;
        CannotStart();
    }
    // The read ends are taken only after success. The write ends close with the FdPairs as the
    // constructor returns, so a reader sees end of file once the child closes its copies.
    outFd = outPipe.Release(0);
    errFd = errPipe.Release(0);
    if (withInput)
        input = inPair.Release(0);
}

TChildProcess::~TChildProcess()
{
    // Closing the input first lets a child that is waiting on it see end of file.
    CloseFd(input);
    Kill();
}

// Send retries after EINTR. Because of MSG_NOSIGNAL, a peer that has closed gives an error rather
// than a signal, and the call returns false. Without an input channel, input is -1 and the result
// is false at once.
bool TChildProcess::Write(const std::string& bytes)
{
    std::size_t sent = 0;
    while (input >= 0 && sent < bytes.size()) {
        const ssize_t n = ::send(input, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return input >= 0;
}

// One read per call. On EINTR or EAGAIN the descriptor stays open. On end of file or any other
// error it is closed, which Drain takes as that stream finishing.
void TChildProcess::ReadFrom(int& fd, std::string& into)
{
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        CloseFd(fd);
        return;
    }
    // Excess is read but dropped. For example, with kKeepLimit - 10 bytes kept and 100 arriving,
    // room is 10: ten bytes are appended and ninety are discarded.
    const std::size_t room = kKeepLimit > into.size() ? kKeepLimit - into.size() : 0;
    into.append(buffer, std::min(room, static_cast<std::size_t>(n)));
}

TChildProcess::Outcome TChildProcess::Drain(Clock::time_point deadline,
                                            const std::function<bool(const std::string&)>& done)
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    for (;;) {
        // The reap does not block, so a child that has closed its outputs but still runs keeps the
        // loop going.
        if (outFd < 0 && errFd < 0 && Reap(false))
            return Outcome::Ended;
        const auto now = Clock::now();
        if (now >= deadline)
            return Outcome::Timeout;
        // The +1 stops truncation to whole milliseconds from waking the loop early: 2.7 ms left
        // gives a wait of 3.
        int wait = static_cast<int>(duration_cast<milliseconds>(deadline - now).count()) + 1;
        pollfd fds[2];
        nfds_t count = 0;
        for (int fd : {outFd, errFd})
            if (fd >= 0)
                fds[count++] = {fd, POLLIN, 0};
        // With no descriptors, poll only sleeps. The 10 ms cap retries the non-blocking reap
        // often.
        if (count == 0)
            wait = std::min(wait, 10);   // outputs closed, the child not yet gone
        // A poll failure other than an interruption ends the drain as a Timeout.
        if (::poll(fds, count, wait) < 0 && errno != EINTR)
            return Outcome::Timeout;
        for (nfds_t i = 0; i < count; ++i) {
            // POLLHUP and POLLERR also lead to a read, whose 0 or error then closes the
            // descriptor.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (fds[i].fd == outFd)
                ReadFrom(outFd, out);
            else
                ReadFrom(errFd, err);
        }
        // done sees all standard output gathered so far, after every round, and never the error
        // text.
        if (done && done(out))
            return Outcome::Done;
    }
}

// Returns true when there is no child or once it has been reaped, and false while a non-blocking
// wait finds it still running. A child killed by SIGKILL (9) gets the status 137, and a waitpid
// error gives -1. Setting pid to -1 makes later calls return true at once.
bool TChildProcess::Reap(bool block)
{
    if (pid < 0)
        return true;
    int status = 0;
    pid_t r;
    do
        r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    exitStatus = r < 0 ? -1
                 : WIFEXITED(status) ? WEXITSTATUS(status)
                 : 128 + WTERMSIG(status);
    pid = -1;
    return true;
}

// The negative pid signals the whole group created at the start. The outputs are closed even when
// there was no child.
void TChildProcess::Kill()
{
    if (pid > 0) {
        ::kill(-pid, SIGKILL);
        Reap(true);
    }
    CloseFd(outFd);
    CloseFd(errFd);
}
