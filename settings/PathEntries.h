// A class path as the path list editor shows it: an ordered list of entries. Unlike
// SplitPathList (core), which skips empty folders for searching, this keeps them.
//
// Splitting keeps empty entries between two ";" and after a final ";" (the editor shows
// them, and joining gives the same text back); only an empty first entry is dropped, so
// ";a" gives just "a". Joining puts ";" between entries, none after the last.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> SplitPathEntries(const std::string& path);
std::string JoinPathEntries(const std::vector<std::string>& entries);
