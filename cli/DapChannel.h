// TDapChannel: the Debug Adapter Protocol's framing over two file descriptors (brelk dap:
// stdin and stdout). Each message is a header of "Name: value" lines ending in an empty
// line, of which Content-Length counts the bytes of the JSON body that follows.
//
// Bad input is dropped, never trusted: a header block without a usable Content-Length
// (missing, not a number, above kMaxBody), a header that does not end within
// kMaxHeader bytes, or a body that is not a JSON object is thrown as IDE-61 once the
// bytes concerned were dropped, so the next call goes on with the next message. A
// reading of the input never waits longer than asked. Sending writes the whole message
// or marks the output gone (the client closed its end): nothing more is written then.
// One thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>

class TDapChannel {
public:
    static constexpr std::size_t kMaxHeader = 8 * 1024;
    static constexpr std::size_t kMaxBody = 16 * 1024 * 1024;

    TDapChannel(int input, int output) : input(input), output(output) {}

    // Waits up to waitMs for input and takes what came; false once the input ended.
    bool Read(int waitMs);
    // The next complete message, if one is there. Throws IDE-61 for a malformed one.
    std::optional<nlohmann::json> Next();
    // True once the input ended and no complete message is left.
    bool InputEnded() const { return inputEnded; }

    // Sends the message with the next sequence number.
    void Send(nlohmann::json message);
    bool OutputGone() const { return outputGone; }

private:
    int input;
    int output;
    std::string buffer;
    bool inputEnded = false;
    bool outputGone = false;
    long long sequence = 0;
};
