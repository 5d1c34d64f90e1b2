/*
 * Formats the version macros given by the build as the About box text, and formats the same text
 * from explicit parts.
 */
#include "VersionText.h"

#include <cstdio>

#ifndef CORVANE_VERSION
#define CORVANE_VERSION ""
#endif
#ifndef CORVANE_BUILD_NUMBER
#define CORVANE_BUILD_NUMBER 0
#endif

std::string FormatVersionText(const char* version, int build)
{
    int major = 0, minor = 0, patch = 0;
    // Fewer than three numbers, such as "1.2" where sscanf returns 2, or a null pointer gives
    // empty text, never a partial version.
    if (!version || std::sscanf(version, "%d.%d.%d", &major, &minor, &patch) != 3)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d build %d", major, minor, patch, build);
    return text;
}

std::string VersionText()
{
    return FormatVersionText(CORVANE_VERSION, CORVANE_BUILD_NUMBER);
}
