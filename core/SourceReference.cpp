#include "SourceReference.h"

#include <regex>

std::unique_ptr<TLineInfo> SourceReferenceIn(const std::string& text)
{
    // A path runs up to a blank, a quote or "=" before it; the line follows at once, or
    // later on as "line N".
    static const std::regex adjacent(R"(([^\s'"=]+\.java)'?(?::(\d+)|\((\d+)\)))");
    static const std::regex later(R"(([^\s'"=]+\.java)'?.*?\bline[ =](\d+))");
    std::smatch match;
    std::string path;
    std::string line;
    if (std::regex_search(text, match, adjacent)) {
        path = match[1];
        line = match[2].matched ? match[2].str() : match[3].str();
    } else if (std::regex_search(text, match, later)) {
        path = match[1];
        line = match[2];
    } else {
        return nullptr;
    }
    if (line.size() > 6) return nullptr;   // no source has a million lines
    const int number = std::stoi(line);
    if (number <= 0) return nullptr;
    return TLineInfo::WholeLine(path, number);
}
