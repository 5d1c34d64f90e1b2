// brelk (the path in BRELK) as the tests run it. RunBrelk runs it as a user does from a
// shell and waits for it: the arguments as a shell's words, stdin from a text, stdout
// and stderr apart, and the exit status. BrelkChild starts it in the background (brelk
// sim serving a module, a run to be cut off) with its stdin at /dev/null and its output
// and error lines read as they come.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

struct BrelkResult {
    int status;
    std::string out, err;
};

// folder: where it runs; empty for the test's own folder.
inline BrelkResult RunBrelk(const std::string& args, const std::string& input = "",
                            const std::filesystem::path& folder = {})
{
    const std::string base =
        std::filesystem::temp_directory_path() / ("brelk-process-" + std::to_string(::getpid()));
    std::ofstream(base + ".in") << input;
    std::string command = std::string(BRELK) + " " + args + " <" + base + ".in 2>" + base + ".err";
    if (!folder.empty())
        command = "cd '" + folder.string() + "' && " + command;
    BrelkResult r{};
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e(base + ".err");
    r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    std::filesystem::remove(base + ".in");
    std::filesystem::remove(base + ".err");
    return r;
}

class BrelkChild {
public:
    explicit BrelkChild(const std::vector<std::string>& args)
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
            std::vector<char*> argv{const_cast<char*>(BRELK)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(BRELK, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        outFd = out[0];
        errFd = err[0];
    }
    ~BrelkChild()
    {
        if (pid > 0 && !Exited(std::chrono::milliseconds(0))) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (outFd >= 0) ::close(outFd);
        if (errFd >= 0) ::close(errFd);
    }
    BrelkChild(const BrelkChild&) = delete;
    BrelkChild& operator=(const BrelkChild&) = delete;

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
