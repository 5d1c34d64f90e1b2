// Runs brelk (the path in BRELK) as a user does from a shell: the arguments as a shell's
// words, stdin from a text, stdout and stderr apart, and the exit status. With a limit in
// seconds a brelk that runs longer is ended (status 124: it hung). Several may run at
// once from different threads.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

struct BrelkResult {
    int status;
    std::string out, err;
};

inline BrelkResult RunBrelk(const std::string& args, const std::string& input = "", int limitSeconds = 0)
{
    static std::atomic<int> runs{0};
    const std::string base = std::filesystem::temp_directory_path() /
                             ("brelk-process-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
    std::ofstream(base + ".in") << input;
    const std::string limit = limitSeconds > 0 ? "timeout -k 5 " + std::to_string(limitSeconds) + " " : "";
    const std::string command = limit + std::string(BRELK) + " " + args + " <" + base + ".in 2>" + base + ".err";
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
