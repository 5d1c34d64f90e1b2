// Path lists: folders separated by ";" (class paths). Empty entries are skipped.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> SplitPathList(const std::string& pathList);
