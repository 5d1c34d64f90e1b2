// The memory report of a linked program: what the image takes of the module's memory,
// where its bytes go, and a line per class. A program whose image and statics leave the
// standard module too little stack and heap to start gets a warning line saying by how
// many bytes; the link itself stands. brelk link prints it; the IDE shows it in its
// status list after a build.
#pragma once

#include <string>
#include <vector>

class CVOKLinker;

// The report's lines, without line ends; an empty line parts the figures from the classes.
std::vector<std::string> MemoryReportLines(const CVOKLinker& linker, const std::string& imageName);
