// Reading a whole file whose name may point at anything: a folder, a FIFO, a device, a
// link to /dev/zero. Only a regular file of at most `limit` bytes is read. The name is
// checked before opening (so a device is never opened at all), opened with O_NONBLOCK
// (so a FIFO that appears in between cannot block the open) and checked again on the
// open descriptor; reading stops after limit + 1 bytes even when the file grows
// meanwhile. No time limit is needed beyond the disk's own.
//
// The result tells why a file was not read instead of throwing: a class path search
// expects most of its candidates to be missing, and each caller turns the reason into
// its own catalogue entry. Only a failed allocation throws (SYS-30). Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RegularFileContents {
    std::vector<std::uint8_t> bytes;
    // Empty when the file was read; otherwise for people: the system's text for the
    // error ("No such file or directory"), or what the name is instead of a file.
    std::string problem;
    bool Read() const { return problem.empty(); }
};

RegularFileContents ReadRegularFile(const std::string& path, std::size_t limit);

// "" for a regular file's mode (st_mode); otherwise what it is instead, for people:
// "not a regular file but a FIFO".
std::string NotRegularFileProblem(unsigned mode);
