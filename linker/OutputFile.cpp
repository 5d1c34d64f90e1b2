#include "OutputFile.h"

#include "EError.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> temporaryCounter{0};

} // namespace

OutputFile::OutputFile(std::string target) : path(std::move(target))
{
    // O_EXCL with a name of our own: the umask applies as it does to any new file.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporaryPath = path + ".tmp" + std::to_string(::getpid()) + "-" +
                        std::to_string(temporaryCounter++);
        fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        int error = errno;
        temporaryPath.clear();
        Fail(error);
    }
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Commit()
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(errno);
        done += static_cast<std::size_t>(n);
    }
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0) Fail(errno);
    if (std::rename(temporaryPath.c_str(), path.c_str()) != 0) Fail(errno);
    temporaryPath.clear();
}

void OutputFile::Fail(int error)
{
    Discard();
    throw EError(IDE, 17, path, error, std::strerror(error));
}

void OutputFile::Discard()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporaryPath.empty()) {
        ::unlink(temporaryPath.c_str());
        temporaryPath.clear();
    }
}
