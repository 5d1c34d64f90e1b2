#include "PortHolders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Unix98 pty slaves: majors 136 to 143, 256 each.
constexpr unsigned kPtySlaveMajorFirst = 136, kPtySlaveMajorLast = 143;

std::optional<int> PtyIndex(dev_t device)
{
    const unsigned major = ::major(device);
    if (major < kPtySlaveMajorFirst || major > kPtySlaveMajorLast)
        return std::nullopt;
    return static_cast<int>((major - kPtySlaveMajorFirst) * 256 + ::minor(device));
}

// The pty index a master file descriptor serves ("tty-index:" of its fdinfo), if any.
std::optional<int> MasterIndex(const fs::path& fdinfo)
{
    std::ifstream info(fdinfo);
    for (std::string word; info >> word;)
        if (word == "tty-index:") {
            int index = -1;
            if (info >> index)
                return index;
        }
    return std::nullopt;
}

// Only terminals are looked for: everybody holds /dev/null.
bool IsTerminal(dev_t device)
{
    if (PtyIndex(device))
        return true;
    std::error_code error;
    const fs::path subsystem = fs::read_symlink("/sys/dev/char/" + std::to_string(::major(device)) + ":" +
                                                    std::to_string(::minor(device)) + "/subsystem",
                                                error);
    return !error && subsystem.filename() == "tty";
}

std::string CommandName(const fs::path& process)
{
    std::ifstream file(process / "comm");
    std::string name;
    std::getline(file, name);
    return name.empty() ? "a program" : name;
}

} // namespace

std::vector<TPortHolder> PortHolders(const std::string& devicePath, const std::string& procRoot)
{
    std::vector<TPortHolder> holders;
    struct stat target {};
    if (::stat(devicePath.c_str(), &target) != 0 || !S_ISCHR(target.st_mode) || !IsTerminal(target.st_rdev))
        return holders;
    const std::optional<int> ptyIndex = PtyIndex(target.st_rdev);
    const int self = static_cast<int>(::getpid());

    std::error_code error;
    for (const fs::directory_entry& process : fs::directory_iterator(procRoot, error)) {
        const std::string name = process.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::atoi(name.c_str());
        if (pid == self)
            continue;
        bool holds = false, serves = false;
        std::error_code fdError;
        for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
            struct stat file {};
            if (::stat(fd.path().c_str(), &file) != 0 || !S_ISCHR(file.st_mode))
                continue;
            if (file.st_rdev == target.st_rdev)
                holds = true;
            else if (ptyIndex && MasterIndex(process.path() / "fdinfo" / fd.path().filename()) == ptyIndex)
                serves = true;
        }
        if (holds && !serves)
            holders.push_back({pid, CommandName(process.path())});
    }
    return holders;
}

std::string DescribeHolders(const std::vector<TPortHolder>& holders)
{
    if (holders.empty())
        return "another program";
    std::string text;
    for (const TPortHolder& h : holders) {
        if (!text.empty())
            text += ", ";
        text += h.program + " (pid " + std::to_string(h.pid) + ")";
    }
    return text;
}
