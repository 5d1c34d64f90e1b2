#include "AtomicWrite.h"

#include "EError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const std::string& path, int error)
{
    throw EError(IDE, 17, path, error, std::strerror(error));
}

// The file the path finally names, so that saving through a link rewrites its target.
std::string ResolvedTarget(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved))
            return resolved;
    }
    return path;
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

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    const std::string target = ResolvedTarget(path);
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : folder) + ".corvane-XXXXXX";

    int fd = mkstemp(temp.data());
    if (fd < 0)
        Fail(path, errno);

    // A new file gets the usual permissions; an existing one keeps its own.
    struct stat st {};
    mode_t mode = 0666;
    if (stat(target.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    else {
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }

    int error = 0;
    if (fchmod(fd, mode) != 0 && errno != EPERM)
        error = errno;
    if (!error && !WriteAll(fd, bytes))
        error = errno;
    if (!error && fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && std::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temp.c_str());
        Fail(path, error);
    }
}
