#include "PathEntries.h"

std::vector<std::string> SplitPathEntries(const std::string& path)
{
    // Taken apart from the end: each round moves the part after the last ";" to the
    // front of the list and cuts the text before that ";".
    std::vector<std::string> reversed;
    std::string text = path;
    while (!text.empty()) {
        const auto semicolon = text.find_last_of(';');
        if (semicolon == std::string::npos) {
            reversed.push_back(text);
            break;
        }
        reversed.push_back(text.substr(semicolon + 1));
        text.resize(semicolon);
    }
    return {reversed.rbegin(), reversed.rend()};
}

std::string JoinPathEntries(const std::vector<std::string>& entries)
{
    std::string joined;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i)
            joined += ';';
        joined += entries[i];
    }
    return joined;
}
