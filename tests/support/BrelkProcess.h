// brelk (the path in BRELK) as the tests run it. RunBrelk runs it as a user does from a
// shell and waits for it: the arguments as a shell's words, stdin from a text, stdout
// and stderr apart, and the exit status; with a limit in seconds a brelk that runs longer
// is ended (status 124: it hung); several may run at once from different threads.
// BrelkChild starts it in the background (brelk sim serving a module, a run to be cut
// off) with its stdin at /dev/null and its output and error lines read as they come.
#pragma once

#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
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
                            const std::filesystem::path& folder = {}, int limitSeconds = 0)
{
    static std::atomic<int> runs{0};
    const std::string base = std::filesystem::temp_directory_path() /
                             ("brelk-process-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
    std::ofstream(base + ".in") << input;
    const std::string limit = limitSeconds > 0 ? "timeout -k 5 " + std::to_string(limitSeconds) + " " : "";
    std::string command = limit + std::string(BRELK) + " " + args + " <" + base + ".in 2>" + base + ".err";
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

// brelk in the background, ended by the guard.
class BrelkChild : public ChildProcess {
public:
    explicit BrelkChild(const std::vector<std::string>& args) : ChildProcess(BRELK, args) {}
};
