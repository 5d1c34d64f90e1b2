#include "PathList.h"

std::vector<std::string> SplitPathList(const std::string& pathList)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= pathList.size()) {
        std::size_t end = pathList.find(';', start);
        if (end == std::string::npos) end = pathList.size();
        if (end > start) entries.push_back(pathList.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}
