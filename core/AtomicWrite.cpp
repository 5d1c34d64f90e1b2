#include "AtomicWrite.h"

#include "EError.h"
#include "RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTemporaryPrefix[] = ".corvane-";
constexpr std::size_t kTemporaryRandom = 6;   // the XXXXXX of mkstemp
constexpr int kMaxLinkHops = 40;              // the kernel's own limit

[[noreturn]] void Fail(const std::string& path, int error, const std::string& text)
{
    throw EError(IDE, 17, path, error, text);
}

[[noreturn]] void Fail(const std::string& path, int error)
{
    Fail(path, error, std::strerror(error));
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file the path finally names, so that saving through a link rewrites its target,
// even when that target does not exist yet.
std::string ResolvedTarget(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) Fail(path, errno);
        target.resize(static_cast<std::size_t>(n));
        current = !target.empty() && target[0] == '/' ? target : FolderOf(current) + target;
    }
    Fail(path, ELOOP);
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool IsOurTemporaryName(const char* name)
{
    const std::size_t prefix = sizeof kTemporaryPrefix - 1;
    return std::strncmp(name, kTemporaryPrefix, prefix) == 0 &&
           std::strlen(name) == prefix + kTemporaryRandom;
}

// Best effort: a folder that cannot be read or an entry that cannot go stays as it is.
void RemoveStaleTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsOurTemporaryName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > kStaleTemporaryAge)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);   // the rename is on disk too; a file system that cannot sync folders does without
    ::close(fd);
}

// For a folder that takes no new files: the file's own bytes are replaced.
void WriteInPlace(const std::string& path, const std::string& target, std::string_view bytes)
{
    int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Fail(path, errno);
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(path, EINVAL, NotRegularFileProblem(st.st_mode));
    }
    if (!error && !WriteAll(fd, bytes)) error = errno;
    if (!error && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (error) Fail(path, error);
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    const std::string target = ResolvedTarget(path);
    const std::string folder = FolderOf(target);

    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        Fail(path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, NotRegularFileProblem(st.st_mode));

    RemoveStaleTemporaries(folder);
    std::string temp = folder + kTemporaryPrefix + std::string(kTemporaryRandom, 'X');
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        const int error = errno;
        if (exists && (error == EACCES || error == EPERM) && ::access(target.c_str(), W_OK) == 0) {
            WriteInPlace(path, target, bytes);
            return;
        }
        Fail(path, error);
    }

    // A new file gets the usual permissions; an existing one keeps its own.
    mode_t mode = 0666;
    if (exists) {
        mode = st.st_mode & 07777;
        // Only root may give a file away; anyone may keep it in a group of their own.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }

    int error = 0;
    if (::fchmod(fd, mode) != 0 && errno != EPERM)
        error = errno;
    if (!error && !WriteAll(fd, bytes))
        error = errno;
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && std::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temp.c_str());
        Fail(path, error);
    }
    SyncFolder(folder);
}
