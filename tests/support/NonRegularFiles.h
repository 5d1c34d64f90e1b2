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
enum class NonRegularFile { Folder, Fifo, LinkToDevZero, LinkToFifo, DeviceNode };

// For readers. Writers get no link to a real device: if one were ever written, the
// test would damage the machine.
constexpr NonRegularFile kNonRegularFiles[] = {NonRegularFile::Folder, NonRegularFile::Fifo, NonRegularFile::LinkToDevZero};
// For writers: a device node of their own (a copy of /dev/null, where the system lets
// the tests make one) stands in for a device.
constexpr NonRegularFile kNonRegularWriteTargets[] = {NonRegularFile::Folder, NonRegularFile::Fifo, NonRegularFile::LinkToFifo,
                                                NonRegularFile::DeviceNode};

inline const char* NonRegularFileName(NonRegularFile kind)
{
    switch (kind) {
    case NonRegularFile::Folder: return "folder";
    case NonRegularFile::Fifo: return "FIFO";
    case NonRegularFile::LinkToDevZero: return "link to /dev/zero";
    case NonRegularFile::LinkToFifo: return "link to a FIFO";
    case NonRegularFile::DeviceNode: return "device node";
    }
    return "?";
}

// The reason the readers give for it.
inline const char* NonRegularFileProblem(NonRegularFile kind)
{
    switch (kind) {
    case NonRegularFile::Folder: return "not a regular file but a folder";
    case NonRegularFile::Fifo:
    case NonRegularFile::LinkToFifo: return "not a regular file but a FIFO";
    case NonRegularFile::LinkToDevZero:
    case NonRegularFile::DeviceNode: return "not a regular file but a character device";
    }
    return "?";
}

// False when the system does not let the tests make it (a device node needs root).
inline bool MakeNonRegularFile(NonRegularFile kind, const std::filesystem::path& at)
{
    std::filesystem::create_directories(at.parent_path());
    switch (kind) {
    case NonRegularFile::Folder: return std::filesystem::create_directory(at);
    case NonRegularFile::Fifo: return ::mkfifo(at.c_str(), 0644) == 0;
    case NonRegularFile::LinkToDevZero: std::filesystem::create_symlink("/dev/zero", at); return true;
    case NonRegularFile::LinkToFifo:
        if (::mkfifo((at.string() + ".fifo").c_str(), 0644) != 0) return false;
        std::filesystem::create_symlink(at.filename().string() + ".fifo", at);
        return true;
    case NonRegularFile::DeviceNode: return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    }
    return false;
}

// The kind of thing at `at`, without following a link.
inline bool IsStill(NonRegularFile kind, const std::filesystem::path& at)
{
    switch (kind) {
    case NonRegularFile::Folder: return std::filesystem::is_directory(std::filesystem::symlink_status(at));
    case NonRegularFile::Fifo: return std::filesystem::is_fifo(std::filesystem::symlink_status(at));
    case NonRegularFile::LinkToDevZero:
        return std::filesystem::is_symlink(at) && std::filesystem::read_symlink(at) == "/dev/zero";
    case NonRegularFile::LinkToFifo:
        return std::filesystem::is_symlink(at) && std::filesystem::is_fifo(std::filesystem::status(at));
    case NonRegularFile::DeviceNode: return std::filesystem::is_character_file(std::filesystem::symlink_status(at));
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
