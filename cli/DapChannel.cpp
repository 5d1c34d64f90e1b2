/*
 * Frames Debug Adapter Protocol messages over two descriptors. Read only appends what the input
 * yields to a shared byte buffer, and Next only cuts one complete header and body off the buffer's
 * front, returning nothing until the whole body has arrived. The two are called in turn. Send adds
 * its own Content-Length header and numbers each message it sends.
 */
#include "DapChannel.h"

#include "EError.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>

namespace {

constexpr const char* kHeaderEnd = "\r\n\r\n";

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The Content-Length of a header block (without its closing empty line); -1 when it has
// none that can be used.
long long ContentLength(const std::string& header)
{
    // Every header line whose name matches, in any case, sets length, so the last Content-Length
    // line wins; "Content-Length: 42" skips the spaces after the colon and yields 42.
    long long length = -1;
    std::size_t at = 0;
    while (at <= header.size()) {
        std::size_t end = header.find("\r\n", at);
        if (end == std::string::npos) end = header.size();
        const std::string line = header.substr(at, end - at);
        at = end + 2;
        const auto colon = line.find(':');
        if (colon == std::string::npos || Lower(line.substr(0, colon)) != "content-length") continue;
        const auto first = line.find_first_not_of(' ', colon + 1);
        if (first == std::string::npos) return -1;
        long long value = 0;
        for (std::size_t i = first; i < line.size(); ++i) {
            if (line[i] == ' ' || line[i] == '\t') break;
            // Checking value before each digit keeps it under ten times kMaxBody plus nine, so a
            // long run of digits cannot overflow the long long.
            if (!std::isdigit(static_cast<unsigned char>(line[i])) || value > static_cast<long long>(TDapChannel::kMaxBody))
                return -1;
            value = value * 10 + (line[i] - '0');
        }
        length = value;
    }
    return length;
}

} // namespace

bool TDapChannel::Read(int waitMs)
{
    if (inputEnded) return false;
    pollfd p{input, POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    // A timeout or a failed poll is not the end of the input: the caller just finds nothing new.
    if (ready <= 0) return true;
    char chunk[65536];
    const ssize_t n = ::read(input, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    // Zero bytes means end of file, and any other read error is taken the same way, so Read
    // returns false from then on.
    if (n <= 0) {
        inputEnded = true;
        return false;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::optional<nlohmann::json> TDapChannel::Next()
{
    const std::size_t headerEnd = buffer.find(kHeaderEnd);
    if (headerEnd == std::string::npos) {
        if (buffer.size() > kMaxHeader) {
            buffer.clear();
            throw EError(IDE, 61, "a header without its end");
        }
        return std::nullopt;
    }
    const long long length = ContentLength(buffer.substr(0, headerEnd));
    const std::size_t bodyStart = headerEnd + 4;
    if (length < 0 || static_cast<std::size_t>(length) > kMaxBody) {
        // The header and its empty line are dropped before the throw, so the next call starts
        // right after them.
        buffer.erase(0, bodyStart);
        throw EError(IDE, 61, "a header without a usable Content-Length");
    }
    if (buffer.size() - bodyStart < static_cast<std::size_t>(length)) {
        // Once the input has ended, a body that is still short can never be completed, so its
        // bytes are discarded.
        if (inputEnded) buffer.clear();
        return std::nullopt;
    }
    const std::string body = buffer.substr(bodyStart, static_cast<std::size_t>(length));
    buffer.erase(0, bodyStart + static_cast<std::size_t>(length));
    nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
    if (message.is_discarded() || !message.is_object())
        throw EError(IDE, 61, "a body that is not a JSON object");
    return message;
}

void TDapChannel::Send(nlohmann::json message)
{
    if (outputGone) return;
    message["seq"] = ++sequence;
    // Invalid UTF-8 in a text (a program's terminal bytes) is replaced, never thrown.
    const std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string wire = "Content-Length: " + std::to_string(body.size()) + kHeaderEnd + body;
    std::size_t written = 0;
    // Loops over partial writes. brelk dap ignores SIGPIPE, so a client that has closed its end
    // makes write fail and sets outputGone instead of killing the process.
    while (written < wire.size()) {
        const ssize_t n = ::write(output, wire.data() + written, wire.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            outputGone = true;
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}
