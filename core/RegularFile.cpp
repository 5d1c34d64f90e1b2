#include "RegularFile.h"

#include "EError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string NotRegular(const struct stat& st)
{
    return NotRegularFileProblem(st.st_mode);
}

std::string TooLarge(std::size_t limit)
{
    return "larger than " + std::to_string(limit) + " bytes";
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() { if (fd >= 0) ::close(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

std::string ReadAll(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        if (n == 0) return {};
        if (bytes.size() + static_cast<std::size_t>(n) > limit) return TooLarge(limit);
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

} // namespace

std::string NotRegularFileProblem(unsigned mode)
{
    if (S_ISREG(mode)) return {};
    const char* kind = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "of an unknown kind";
    return std::string("not a regular file but ") + kind;
}

RegularFileContents ReadRegularFile(const std::string& path, std::size_t limit)
{
    RegularFileContents result;
    try {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            result.problem = std::strerror(errno);
            return result;
        }
        if (!(result.problem = NotRegular(st)).empty()) return result;

        Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.fd < 0) {
            result.problem = std::strerror(errno);
            return result;
        }
        if (::fstat(file.fd, &st) != 0) {
            result.problem = std::strerror(errno);
            return result;
        }
        if (!(result.problem = NotRegular(st)).empty()) return result;
        if (static_cast<std::uintmax_t>(st.st_size) > limit) {
            result.problem = TooLarge(limit);
            return result;
        }
        result.bytes.reserve(static_cast<std::size_t>(st.st_size));
        result.problem = ReadAll(file.fd, limit, result.bytes);
        if (!result.Read()) result.bytes.clear();
    } catch (const std::bad_alloc&) {
        throw EError(SYS, 30);
    }
    return result;
}
