#include "VcdTrace.h"

#include "EError.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

constexpr std::size_t kWriteOutAt = 256 * 1024;

// Identifier codes: one letter per pin, clear of the characters that start keywords and
// times.
char Code(int pin)
{
    return static_cast<char>('A' + pin);
}

} // namespace

VcdTrace::VcdTrace(const std::string& path_) : path(path_)
{
    file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw EError(IDE, 17, path, errno, std::strerror(errno));
    buffer.reserve(kWriteOutAt + 4096);
}

VcdTrace::~VcdTrace()
{
    if (anyTime)
        Flush(lastTime);
    WriteOut();
    if (file)
        std::fclose(file);
}

void VcdTrace::Start(std::uint64_t micros, const std::array<bool, VirtualBoard::kPinCount>& levels)
{
    if (!headerWritten) {
        buffer += "$version Corvane Brelk simulated module $end\n"
                  "$timescale 1us $end\n"
                  "$scope module brelk $end\n";
        for (int p = 0; p < VirtualBoard::kPinCount; ++p) {
            buffer += "$var wire 1 ";
            buffer += Code(p);
            buffer += " pin" + std::to_string(p) + " $end\n";
        }
        buffer += "$upscope $end\n$enddefinitions $end\n";
        headerWritten = true;
    }
    Time(micros);
    buffer += "$dumpvars\n";
    for (int p = 0; p < VirtualBoard::kPinCount; ++p) {
        buffer += levels[p] ? '1' : '0';
        buffer += Code(p);
        buffer += '\n';
    }
    buffer += "$end\n";
}

void VcdTrace::PinChanged(std::uint64_t micros, int pin, bool level)
{
    if (!headerWritten)
        return;
    Time(micros);
    buffer += level ? '1' : '0';
    buffer += Code(pin);
    buffer += '\n';
    if (buffer.size() >= kWriteOutAt)
        WriteOut();
}

void VcdTrace::Flush(std::uint64_t micros)
{
    if (headerWritten)
        Time(micros);
    WriteOut();
    if (file && problem.empty() && std::fflush(file) != 0)
        problem = std::strerror(errno);
}

void VcdTrace::Time(std::uint64_t micros)
{
    if (anyTime && micros <= lastTime)
        return;
    char text[24];
    text[0] = '#';
    const auto end = std::to_chars(text + 1, text + sizeof text - 1, micros).ptr;
    *end = '\n';
    buffer.append(text, static_cast<std::size_t>(end - text + 1));
    anyTime = true;
    lastTime = micros;
}

void VcdTrace::WriteOut()
{
    if (buffer.empty())
        return;
    if (file && problem.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size())
        problem = std::strerror(errno);
    buffer.clear();
}
