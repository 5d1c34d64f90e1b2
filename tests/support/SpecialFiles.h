// Hostile file system cases for tests: names that are not regular files, made for real
// in a temporary folder, and a way to run code where permissions hold although the
// tests may run as root.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

// What a careless or hostile folder may hold under a name the system reads or writes.
enum class SpecialFile { Folder, Fifo, LinkToDevZero, LinkToFifo, DeviceNode };

// For readers. Writers get no link to a real device: if one were ever written, the
// test would damage the machine.
constexpr SpecialFile kSpecialFiles[] = {SpecialFile::Folder, SpecialFile::Fifo, SpecialFile::LinkToDevZero};
// For writers: a device node of their own (a copy of /dev/null, where the system lets
// the tests make one) stands in for a device.
constexpr SpecialFile kSpecialWriteTargets[] = {SpecialFile::Folder, SpecialFile::Fifo, SpecialFile::LinkToFifo,
                                                SpecialFile::DeviceNode};

inline const char* SpecialFileName(SpecialFile kind)
{
    switch (kind) {
    case SpecialFile::Folder: return "folder";
    case SpecialFile::Fifo: return "FIFO";
    case SpecialFile::LinkToDevZero: return "link to /dev/zero";
    case SpecialFile::LinkToFifo: return "link to a FIFO";
    case SpecialFile::DeviceNode: return "device node";
    }
    return "?";
}

// The reason the readers give for it.
inline const char* SpecialFileProblem(SpecialFile kind)
{
    switch (kind) {
    case SpecialFile::Folder: return "not a regular file but a folder";
    case SpecialFile::Fifo:
    case SpecialFile::LinkToFifo: return "not a regular file but a FIFO";
    case SpecialFile::LinkToDevZero:
    case SpecialFile::DeviceNode: return "not a regular file but a character device";
    }
    return "?";
}

// False when the system does not let the tests make it (a device node needs root).
inline bool MakeSpecialFile(SpecialFile kind, const std::filesystem::path& at)
{
    std::filesystem::create_directories(at.parent_path());
    switch (kind) {
    case SpecialFile::Folder: return std::filesystem::create_directory(at);
    case SpecialFile::Fifo: return ::mkfifo(at.c_str(), 0644) == 0;
    case SpecialFile::LinkToDevZero: std::filesystem::create_symlink("/dev/zero", at); return true;
    case SpecialFile::LinkToFifo:
        if (::mkfifo((at.string() + ".fifo").c_str(), 0644) != 0) return false;
        std::filesystem::create_symlink(at.filename().string() + ".fifo", at);
        return true;
    case SpecialFile::DeviceNode: return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    }
    return false;
}

// The kind of thing at `at`, without following a link.
inline bool IsStill(SpecialFile kind, const std::filesystem::path& at)
{
    switch (kind) {
    case SpecialFile::Folder: return std::filesystem::is_directory(std::filesystem::symlink_status(at));
    case SpecialFile::Fifo: return std::filesystem::is_fifo(std::filesystem::symlink_status(at));
    case SpecialFile::LinkToDevZero:
        return std::filesystem::is_symlink(at) && std::filesystem::read_symlink(at) == "/dev/zero";
    case SpecialFile::LinkToFifo:
        return std::filesystem::is_symlink(at) && std::filesystem::is_fifo(std::filesystem::status(at));
    case SpecialFile::DeviceNode: return std::filesystem::is_character_file(std::filesystem::symlink_status(at));
    }
    return false;
}

constexpr uid_t kNobody = 65534;

// Runs `f` where permissions hold. Root ignores them (it writes into read-only folders
// and reads mode 000 files), so when the tests run as root `f` runs in a child process
// that has become the user "nobody" (kNobody). True when `f` returned true; false when it
// returned false, threw, or the child could not give up root. Whatever `f` touches
// must be reachable by that user.
inline bool AsUnprivilegedUser(const std::function<bool()>& f)
{
    if (::geteuid() != 0) return f();
    const pid_t child = ::fork();
    if (child == 0) {
        bool ok = false;
        if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            try {
                ok = f();
            } catch (...) {
            }
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
