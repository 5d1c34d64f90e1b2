// The memory report of a linked program: what the image takes of the module's memory,
// where its bytes go, and a line per class. A program whose image and statics leave the
// standard module too little stack and heap to start gets a warning line saying by how
// many bytes; the link itself stands.
#pragma once

#include <cstdio>
#include <string>

class CVOKLinker;

void PrintMemoryReport(const CVOKLinker& linker, const std::string& imageName, std::FILE* out);
