#include "EError.h"

#include "Status.h"
#include "TLineInfo.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

void EError::Build(int cat, int c, ...)
{
    category = cat;
    code = c;
    const ErrorEntry* entry = FindError(cat, c);
    if (!entry) {
        std::snprintf(text, sizeof text, "Cannot find text for error message (%d).\n", c);
        std::snprintf(message, sizeof message, "%s", "Cannot find text for error message");
        problem = "";
        solution = "";
        return;
    }
    va_list args;
    va_start(args, c);
    std::vsnprintf(message, sizeof message, entry->message, args);
    va_end(args);
    problem = entry->problem;
    solution = entry->solution;
    // A message near the line limit is cut, never overrun.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    std::snprintf(text, sizeof text, "[ Error %s-%04d] %s\n", CategoryName(cat), c, message);
#pragma GCC diagnostic pop
}

void EError::ReportError() const
{
    AppendStatusLine(text, std::make_unique<TLineInfo>(category, code));
}
