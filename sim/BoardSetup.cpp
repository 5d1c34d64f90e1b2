#include "BoardSetup.h"

#include "EError.h"
#include "RegularFile.h"
#include "VirtualBoard.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace {

// A board file is a page of text; anything far larger is not one.
constexpr std::size_t kMaxFileBytes = 1 << 20;
// Beyond a day of virtual time no program is still running.
constexpr std::uint64_t kMaxMillis = 86'400'000;
// A clock edge at least every microsecond, the trace's resolution.
constexpr int kMaxClockHz = 500'000;

struct Token {
    std::string text;
    bool quoted = false;
};

class LineReader {
public:
    LineReader(const std::string& name, int number) : name(name), number(number) {}

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw EError(IDE, 57, name, number, what);
    }

    // Words separated by blanks; a quoted string is one token with its escapes
    // resolved; '#' outside a string ends the line.
    std::vector<Token> Split(std::string_view line) const
    {
        std::vector<Token> tokens;
        std::size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                tokens.push_back({Unescape(line, i), true});
            } else {
                const std::size_t start = i;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#' &&
                       line[i] != '"')
                    ++i;
                tokens.push_back({std::string(line.substr(start, i - start)), false});
            }
        }
        return tokens;
    }

private:
    // The string starting at line[i] (its opening quote); leaves i past the closing one.
    std::string Unescape(std::string_view line, std::size_t& i) const
    {
        std::string out;
        ++i;
        while (i < line.size() && line[i] != '"') {
            char c = line[i++];
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (i >= line.size())
                break;
            c = line[i++];
            switch (c) {
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'a': out.push_back('\a'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'v': out.push_back('\v'); break;
            case 'e': out.push_back('\x1B'); break;
            case '\\': case '"': case '\'': case '?': out.push_back(c); break;
            case 'x': {
                int value = 0, digits = 0;
                while (i < line.size() && digits < 2 && std::isxdigit(static_cast<unsigned char>(line[i]))) {
                    const char d = line[i++];
                    value = value * 16 + (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (d | 0x20) - 'a' + 10);
                    ++digits;
                }
                if (digits == 0)
                    Fail("expected one or two hexadecimal digits after \\x");
                out.push_back(static_cast<char>(value));
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    int value = c - '0', digits = 1;
                    while (i < line.size() && digits < 3 && line[i] >= '0' && line[i] <= '7') {
                        value = value * 8 + (line[i++] - '0');
                        ++digits;
                    }
                    if (value > 255)
                        Fail("an octal escape above \\377 is no byte");
                    out.push_back(static_cast<char>(value));
                    break;
                }
                Fail(std::string("unknown escape \\") + c + " in the string");
            }
        }
        if (i >= line.size())
            Fail("expected a closing \" at the end of the string");
        ++i;
        return out;
    }

    const std::string& name;
    int number;
};

bool ParseInt(const std::string& text, long long& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

class SetupParser {
public:
    SetupParser(const std::string& name, int number, const std::vector<Token>& tokens)
        : reader(name, number), tokens(tokens)
    {
    }

    void Parse(BoardSetup& setup)
    {
        const std::string keyword = Word("`wire' or `at'");
        if (keyword == "wire") {
            BoardSetup::Wire wire;
            wire.from = Pin("an output pin number 0 to 15 after `wire'");
            wire.to = Pin("an input pin number 0 to 15 after the wire's first pin");
            if (wire.from == wire.to)
                reader.Fail("a wire needs two different pins");
            End();
            setup.wires.push_back(wire);
            return;
        }
        if (keyword != "at")
            reader.Fail("expected `wire' or `at', found `" + keyword + "'");
        BoardSetup::Event event;
        event.at = Time();
        const std::string what = Word("`pin', `adc' or `uart' after the time");
        if (what == "pin") {
            event.pin = Pin("a pin number 0 to 15 after `pin'");
            const std::string level = Word("`high', `low' or `clock' after the pin");
            if (level == "high" || level == "low") {
                event.kind = BoardSetup::Event::Kind::Level;
                event.value = level == "high" ? 1 : 0;
            } else if (level == "clock") {
                event.kind = BoardSetup::Event::Kind::Clock;
                event.value = Number(0, kMaxClockHz, "a frequency in Hz, 0 to 500000, after `clock'");
            } else {
                reader.Fail("expected `high', `low' or `clock' after the pin, found `" + level + "'");
            }
        } else if (what == "adc") {
            event.kind = BoardSetup::Event::Kind::Adc;
            event.pin = Pin("a pin number 0 to 15 after `adc'");
            event.value = Number(0, 255, "an ADC reading 0 to 255 after the pin");
        } else if (what == "uart") {
            event.kind = BoardSetup::Event::Kind::Uart;
            event.pin = Pin("a pin number 0 to 15 after `uart'");
            if (next >= tokens.size() || !tokens[next].quoted)
                reader.Fail("expected the bytes as a quoted string after the pin");
            event.bytes = tokens[next++].text;
            if (event.bytes.empty())
                reader.Fail("expected at least one byte in the string");
        } else {
            reader.Fail("expected `pin', `adc' or `uart' after the time, found `" + what + "'");
        }
        End();
        setup.events.push_back(std::move(event));
    }

    const LineReader& Reader() const { return reader; }

private:
    std::string Word(const char* expected)
    {
        if (next >= tokens.size() || tokens[next].quoted)
            reader.Fail(std::string("expected ") + expected);
        return tokens[next++].text;
    }

    long long Number(long long low, long long high, const char* expected)
    {
        const std::string text = Word(expected);
        long long value = 0;
        if (!ParseInt(text, value) || value < low || value > high)
            reader.Fail(std::string("expected ") + expected + ", found `" + text + "'");
        return value;
    }

    int Pin(const char* expected) { return static_cast<int>(Number(0, VirtualBoard::kPinCount - 1, expected)); }

    // Milliseconds with up to three decimals, as microseconds.
    std::uint64_t Time()
    {
        const char* expected = "a time in milliseconds (0 to 86400000, up to three decimals) after `at'";
        const std::string text = Word(expected);
        const std::size_t dot = text.find('.');
        const std::string whole = text.substr(0, dot);
        std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
        long long ms = 0, micros = 0;
        const bool fractionOk = dot == std::string::npos ||
                                (!fraction.empty() && fraction.size() <= 3 &&
                                 std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; }));
        if (!whole.empty() && whole[0] == '+')
            reader.Fail(std::string("expected ") + expected + ", found `" + text + "'");
        if (!ParseInt(whole, ms) || ms < 0 || !fractionOk || static_cast<std::uint64_t>(ms) > kMaxMillis)
            reader.Fail(std::string("expected ") + expected + ", found `" + text + "'");
        fraction.resize(3, '0');
        ParseInt(fraction, micros);
        return static_cast<std::uint64_t>(ms) * 1000 + static_cast<std::uint64_t>(micros);
    }

    void End()
    {
        if (next < tokens.size())
            reader.Fail("expected the end of the line, found `" + tokens[next].text + "'");
    }

    LineReader reader;
    const std::vector<Token>& tokens;
    std::size_t next = 0;
};

std::string FormatPinTaken(int pin, int source)
{
    return "pin " + std::to_string(pin) + " is already driven by the wire from pin " + std::to_string(source);
}

// Every line is right on its own; together they must not drive a pin two ways.
void CheckWires(const BoardSetup& setup, const std::vector<int>& wireLines, const std::vector<int>& eventLines,
                const std::string& name)
{
    int source[VirtualBoard::kPinCount];
    std::fill(std::begin(source), std::end(source), -1);
    for (std::size_t i = 0; i < setup.wires.size(); ++i) {
        const BoardSetup::Wire& w = setup.wires[i];
        if (source[w.to] >= 0)
            throw EError(IDE, 57, name, wireLines[i], FormatPinTaken(w.to, source[w.to]));
        source[w.to] = w.from;
        // Following the sources from the new input must not come back to it.
        int at = w.from;
        for (int steps = 0; at >= 0 && steps <= VirtualBoard::kPinCount; ++steps) {
            if (at == w.to)
                throw EError(IDE, 57, name, wireLines[i], "the wires form a loop through pin " + std::to_string(w.to));
            at = source[at];
        }
    }
    for (std::size_t i = 0; i < setup.events.size(); ++i) {
        const BoardSetup::Event& e = setup.events[i];
        if (e.kind != BoardSetup::Event::Kind::Adc && source[e.pin] >= 0)
            throw EError(IDE, 57, name, eventLines[i], FormatPinTaken(e.pin, source[e.pin]));
    }
}

} // namespace

int BoardSetup::WiredFrom(int pin) const
{
    for (const Wire& w : wires)
        if (w.to == pin)
            return w.from;
    return -1;
}

BoardSetup ParseBoardSetup(std::string_view text, const std::string& name)
{
    BoardSetup setup;
    setup.name = name;
    std::vector<int> wireLines, eventLines;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        ++number;
        const std::string_view line = text.substr(start, end - start);
        if (line.find('\0') != std::string_view::npos)
            throw EError(IDE, 57, name, number, "expected text, found a zero byte");
        const LineReader reader(name, number);
        const std::vector<Token> tokens = reader.Split(line);
        if (!tokens.empty()) {
            const std::size_t wires = setup.wires.size();
            SetupParser(name, number, tokens).Parse(setup);
            (setup.wires.size() > wires ? wireLines : eventLines).push_back(number);
        }
        if (end == text.size())
            break;
        start = end + 1;
    }
    CheckWires(setup, wireLines, eventLines, name);
    std::stable_sort(setup.events.begin(), setup.events.end(),
                     [](const BoardSetup::Event& a, const BoardSetup::Event& b) { return a.at < b.at; });
    return setup;
}

BoardSetup ReadBoardFile(const std::string& path)
{
    const RegularFileContents file = ReadRegularFile(path, kMaxFileBytes);
    if (!file.Read())
        throw EError(IDE, 2, path).WithDetail(file.problem);
    if (file.bytes.size() > kMaxFileBytes)
        throw EError(IDE, 57, path, 1, "expected a board file of at most 1 MB");
    return ParseBoardSetup({reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()}, path);
}

std::string FormatBoardSetup(const BoardSetup& setup)
{
    std::string out = "# times are milliseconds of virtual time since the program started\n";
    for (const BoardSetup::Wire& w : setup.wires)
        out += "wire " + std::to_string(w.from) + " " + std::to_string(w.to) + "\n";
    for (const BoardSetup::Event& e : setup.events) {
        char time[40];
        if (e.at % 1000 == 0)
            std::snprintf(time, sizeof time, "%llu", static_cast<unsigned long long>(e.at / 1000));
        else
            std::snprintf(time, sizeof time, "%llu.%03llu", static_cast<unsigned long long>(e.at / 1000),
                          static_cast<unsigned long long>(e.at % 1000));
        out += std::string("at ") + time + " ";
        const std::string pin = std::to_string(e.pin);
        switch (e.kind) {
        case BoardSetup::Event::Kind::Level: out += "pin " + pin + (e.value ? " high" : " low"); break;
        case BoardSetup::Event::Kind::Clock: out += "pin " + pin + " clock " + std::to_string(e.value); break;
        case BoardSetup::Event::Kind::Adc: out += "adc " + pin + " " + std::to_string(e.value); break;
        case BoardSetup::Event::Kind::Uart: {
            out += "uart " + pin + " \"";
            for (unsigned char c : e.bytes) {
                if (c == '"' || c == '\\') {
                    out += '\\';
                    out += static_cast<char>(c);
                } else if (c == '\n') {
                    out += "\\n";
                } else if (c >= 32 && c < 127) {
                    out += static_cast<char>(c);
                } else {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\x%02X", c);
                    out += escape;
                }
            }
            out += '"';
            break;
        }
        }
        out += "\n";
    }
    return out;
}
