// A class path as an ordered list of folders, as the path list editor shows it.
//
// Splitting keeps empty entries between two ";" and after a final ";" (the editor shows
// them, and joining gives the same text back); only an empty first entry is dropped, so
// ";a" gives just "a". Joining puts ";" between entries, none after the last.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> SplitPathList(const std::string& path);
std::string JoinPathList(const std::vector<std::string>& entries);
