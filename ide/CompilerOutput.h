// CompilerOutput: turns a compiler's diagnostics into status-list lines.
//
// Two dialects. Jikes writes a position line "path:N1:N2:N3:N4" and a message line;
// ecj (-Xemacs) writes "path:line: error|warning|info: message", then the source line
// and a caret line, each after a TAB. Both become "[Java Error] %s.java(%d): %s"
// lines carrying a source record, wrapped at 120 characters. Plain C++: callable on
// any thread; the writer is called once per line, in order, on the calling thread.
// Lines already written stay written when a parse throws (IDE-21).
#pragma once

#include "TLineInfo.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CompilerOutput {
public:
    using Writer = std::function<void(const std::string& line, std::unique_ptr<TLineInfo> record)>;
    // The text of a 1-based line of a file; empty when it cannot be read.
    using LineReader = std::function<std::string(const std::string& path, int line)>;

    static constexpr std::size_t kWrapWidth = 120;

    // Jikes' two-line diagnostics. True when one of them failed the compile; IDE-21
    // for a position line without four colons.
    static bool ParseJikes(const std::string& text, const Writer& write);
    // ecj's -Xemacs diagnostics. True when one of them is an error. The reader supplies
    // the blanks ecj strips from the front of a source line, for the columns.
    static bool ParseEcj(const std::string& text, const Writer& write,
                         const LineReader& readLine = ReadSourceLine);

    // The listed text cut at the first blank from its 121st character on, again and
    // again; later pieces indented by 13 blanks.
    static std::vector<std::string> Wrap(const std::string& text);
    // "[Java Error] Blink.java(12): message", the base name without folder or extension.
    static std::string Format(const std::string& path, int line, const std::string& message);
    // Reads the file (UTF-8 or any byte text) for ParseEcj.
    static std::string ReadSourceLine(const std::string& path, int line);

private:
    static void WriteDiagnostic(const std::string& text, std::unique_ptr<TLineInfo> record,
                                const Writer& write);
};
