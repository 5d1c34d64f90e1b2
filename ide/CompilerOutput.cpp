/*
 * Reads a compiler's diagnostic text in one of two dialects and passes it, one list line at a
 * time, to the caller's writer. Each parser splits the text at line feeds and picks out position
 * lines. For each one it builds a "[Java Error] base.java(line): message" string with Format and
 * sends it, with a new TLineInfo, through WriteDiagnostic, which cuts it with Wrap. Other lines
 * reach the writer as they stand, with no record. ParseEcj also asks a line reader, ReadSourceLine
 * by default, for the file's own line to turn caret offsets into columns.
 */
#include "CompilerOutput.h"

#include "EError.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace {

// Cuts at each line feed and keeps any carriage return. A final line feed adds no empty line, and
// empty text gives no lines, so "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// atoi's reading: leading blanks, a sign, digits up to the first other character.
int ReadNumber(const std::string& field)
{
    return std::atoi(field.c_str());
}

void BlankLineBreaks(std::string& message)
{
    std::replace(message.begin(), message.end(), '\r', ' ');
    std::replace(message.begin(), message.end(), '\n', ' ');
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

struct EcjPosition {
    std::string path;
    int line = 0;
    std::string severity;
    std::string message;
};

// "path:line: severity: message", at the first place that reads so. Scanned by hand:
// a regular expression recurses per character and a long source line would overflow.
bool ReadEcjPosition(const std::string& text, EcjPosition& position)
{
    for (std::size_t colon = text.find(':'); colon != std::string::npos;
         colon = text.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (colon == 0 || end == colon + 1 || text.compare(end, 2, ": ") != 0)
            continue;
        for (const std::string severity : {"error", "warning", "info"}) {
            const std::size_t at = end + 2;
            if (text.compare(at, severity.size(), severity) == 0 &&
                text.compare(at + severity.size(), 2, ": ") == 0) {
                position = {text.substr(0, colon), std::atoi(text.c_str() + colon + 1), severity,
                            text.substr(at + severity.size() + 2)};
                return true;
            }
        }
    }
    return false;
}

// ecj's closing count, "1 problem (1 error)".
bool IsEcjSummary(const std::string& text)
{
    // Leading digits, then " problem (" or " problems (", and a closing parenthesis at the end, as
    // in "2 problems (1 error, 1 warning)".
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    return digits > 0 && !text.empty() && text.back() == ')' &&
           (text.compare(digits, 10, " problem (") == 0 || text.compare(digits, 11, " problems (") == 0);
}

}   // namespace

std::vector<std::string> CompilerOutput::Wrap(const std::string& text)
{
    std::vector<std::string> pieces;
    std::string rest = text;
    const auto add = [&pieces](const std::string& piece) {
        // Later pieces get 13 blanks, the width of the "[Java Error] " tag that opens the first
        // piece.
        pieces.push_back(pieces.empty() ? piece : "             " + piece);
    };
    // Each cut falls at the first blank at or after index 120, and that blank is dropped. A
    // 130-character text with blanks at indices 118 and 125 gives a 125-character piece and a
    // 4-character rest. A text with no blank past index 120 stays whole.
    while (rest.size() > kWrapWidth) {
        const std::size_t blank = rest.find(' ', kWrapWidth);
        if (blank == std::string::npos)
            break;
        add(rest.substr(0, blank));
        rest.erase(0, blank + 1);
    }
    add(rest);
    return pieces;
}

std::string CompilerOutput::Format(const std::string& path, int line, const std::string& message)
{
    // With no slash, npos + 1 wraps to 0 and the whole path is kept. Only what follows the last
    // dot is removed, so "src/Blink.java" gives "Blink".
    std::string base = path.substr(path.find_last_of('/') + 1);
    if (const std::size_t dot = base.find_last_of('.'); dot != std::string::npos)
        base.erase(dot);
    return "[Java Error] " + base + ".java(" + std::to_string(line) + "): " + message;
}

void CompilerOutput::WriteDiagnostic(const std::string& text, std::unique_ptr<TLineInfo> record,
                                     const Writer& write)
{
    for (const std::string& piece : Wrap(text))
        write(piece, std::move(record));   // only the first piece gets it
}

bool CompilerOutput::ParseJikes(const std::string& text, const Writer& write)
{
    const std::vector<std::string> lines = SplitLines(text);
    bool failed = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (StartsWith(lines[i], " ")) {
            write(lines[i], nullptr);
            continue;
        }
        std::string path = lines[i];
        int numbers[4];
        // The four numbers are peeled from the right, so colons inside the path stay in it:
        // "a/B.java:12:5:12:9" gives path "a/B.java" and numbers 12, 5, 12, 9. An empty line lands
        // here too and throws, having no colon.
        for (int n = 3; n >= 0; --n) {
            const std::size_t colon = path.find_last_of(':');
            if (colon == std::string::npos)
                throw EError(IDE, 21);
            numbers[n] = ReadNumber(path.substr(colon + 1));
            path.erase(colon);
        }
        // The following line is the message and is consumed here; a position line at the very end
        // gets an empty message.
        std::string message = i + 1 < lines.size() ? lines[++i] : std::string();
        if (message.find("Error:") != std::string::npos ||
            message.find("Syntax:") != std::string::npos)
            failed = true;
        BlankLineBreaks(message);
        WriteDiagnostic(Format(path, numbers[0], message),
                        std::make_unique<TLineInfo>(path, numbers[0], numbers[1], numbers[2],
                                                    numbers[3]),
                        write);
    }
    return failed;
}

std::string CompilerOutput::ReadSourceLine(const std::string& path, int line)
{
    std::ifstream file(path, std::ios::binary);
    std::string text;
    // A line number below 1, a line past the end, or a file that cannot be opened ends the loop
    // with the empty string.
    for (int n = 1; n <= line && std::getline(file, text); ++n)
        if (n == line) {
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            return text;
        }
    return std::string();
}

bool CompilerOutput::ParseEcj(const std::string& text, const Writer& write,
                              const LineReader& readLine)
{
    const std::vector<std::string> lines = SplitLines(text);
    bool failed = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        EcjPosition p;
        if (!ReadEcjPosition(line, p)) {
            if (!line.empty() && !IsEcjSummary(line))
                write(line, nullptr);
            continue;
        }
        // The source line (its leading blanks removed) and the carets under the range.
        std::string source, carets;
        // The source and caret lines are each taken only when the next line begins with a TAB,
        // which substr(1) removes; either may be absent.
        if (i + 1 < lines.size() && StartsWith(lines[i + 1], "\t"))
            source = lines[++i].substr(1);
        if (!source.empty() && source.back() == '\r')
            source.pop_back();
        if (i + 1 < lines.size() && StartsWith(lines[i + 1], "\t"))
            carets = lines[++i].substr(1);
        int startColumn = 1, endColumn = 1;
        if (const std::size_t first = carets.find('^'); first != std::string::npos) {
            const std::string original = readLine(p.path, p.line);
            // The carets count from the first printed character of the source, so lead finds where
            // that text begins in the file's line, falling back to its first non-blank and then to
            // 0. File line "\tint x = y;" with carets "    ^" gives lead 1, first 4 and start
            // column 6. Without carets, both columns stay 1.
            std::size_t lead = source.empty() ? std::string::npos : original.find(source);
            if (lead == std::string::npos)
                lead = original.find_first_not_of(" \t\f");
            if (lead == std::string::npos)
                lead = 0;
            startColumn = static_cast<int>(lead + first) + 1;
            endColumn = static_cast<int>(lead + carets.find_last_of('^')) + 1;
        }
        if (p.severity == "error")
            failed = true;
        const std::string label = p.severity == "error" ? "Error: "
                                  : p.severity == "warning" ? "Warning: " : "Info: ";
        BlankLineBreaks(p.message);
        WriteDiagnostic(Format(p.path, p.line, label + p.message),
                        std::make_unique<TLineInfo>(p.path, p.line, startColumn, p.line, endColumn),
                        write);
    }
    return failed;
}
