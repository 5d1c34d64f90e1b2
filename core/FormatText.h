// printf-style formatting into a std::string, whole however long: for texts built from
// numbers and names (listings, debugger lines). The format is the caller's own, never
// read from data.
#pragma once

#include <cstdarg>
#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the arguments of a caller's own "...".
std::string FormatTextList(const char* format, va_list args);
