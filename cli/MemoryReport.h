// The memory report of a linked program: what the image takes of the module's memory,
// where its bytes go, and a line per class.
#pragma once

#include <cstdio>
#include <string>

class CVOKLinker;

constexpr int kModuleMemory = 32768;

void PrintMemoryReport(const CVOKLinker& linker, const std::string& imageName, std::FILE* out);
