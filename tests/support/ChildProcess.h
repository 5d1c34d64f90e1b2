// A process a test starts, and ends: the guard kills it (SIGKILL) and reaps it when it
// goes out of scope, also when the test fails half-way. Its stdin is /dev/null; its
// output and error lines are read as they come; it inherits no other file of the test.
// The program is looked up in PATH.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args)
    {
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::close_range(3, ~0U, 0);   // the test's own files are not the child's
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execvp(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        outFd = out[0];
        errFd = err[0];
    }
    ~ChildProcess()
    {
        if (pid > 0 && !Exited(std::chrono::milliseconds(0))) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (outFd >= 0) ::close(outFd);
        if (errFd >= 0) ::close(errFd);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line on stdout or stderr, or what came before it ended; empty after 20 s.
    std::string OutputLine() { return Line(outFd); }
    std::string ErrorLine() { return Line(errFd); }
    // Everything else it wrote on stderr; once it has ended.
    std::string ErrorRest()
    {
        std::string rest;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(errFd, buffer, sizeof buffer)) > 0) rest.append(buffer, static_cast<std::size_t>(n));
        return rest;
    }
    void Signal(int signal) { ::kill(pid, signal); }
    int Pid() const { return pid; }
    // Waits up to the time for the process to end; its exit status is then in status.
    bool Exited(std::chrono::milliseconds within)
    {
        if (pid <= 0)
            return true;
        const auto end = std::chrono::steady_clock::now() + within;
        do {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    // SIGTERM, and waits for the end.
    void Stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
    int status = 0;

private:
    static std::string Line(int fd)
    {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) != 1) continue;
            char c;
            if (::read(fd, &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        return line;
    }

    pid_t pid = -1;
    int outFd = -1, errFd = -1;
};
