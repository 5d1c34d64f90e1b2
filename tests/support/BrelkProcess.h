// Runs brelk (the path in BRELK) as a user does from a shell: the arguments as a shell's
// words, stdin from a text, stdout and stderr apart, and the exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

struct BrelkResult {
    int status;
    std::string out, err;
};

inline BrelkResult RunBrelk(const std::string& args, const std::string& input = "")
{
    const std::string base =
        std::filesystem::temp_directory_path() / ("brelk-process-" + std::to_string(::getpid()));
    std::ofstream(base + ".in") << input;
    const std::string command = std::string(BRELK) + " " + args + " <" + base + ".in 2>" + base + ".err";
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
