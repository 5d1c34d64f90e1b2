#include "EError.h"

#include "Status.h"
#include "TLineInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

void EError::Build(int cat, int c, std::span<const CatalogueArgument> arguments)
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
    // A message near the line limit is cut, never overrun.
    std::snprintf(message, sizeof message, "%s",
                  FormatCatalogueMessage(entry->message, arguments).c_str());
    problem = entry->problem;
    solution = entry->solution;
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
    std::snprintf(text, sizeof text, "[ Error %s-%04d] %s\n", CategoryName(cat), c, message);
#pragma GCC diagnostic pop
}

void EError::ReportError() const
{
    AppendStatusLine(text, std::make_unique<TLineInfo>(category, code));
    if (!detail[0])
        return;
    if (sourceFile[0])
        AppendStatusLine(detail, TLineInfo::WholeLine(sourceFile, std::max(sourceLine, 1)));
    else
        AppendStatusLine(detail, std::make_unique<TLineInfo>(category, code));
}

std::string EError::FullText() const
{
    return detail[0] ? std::string(text) + detail + "\n" : std::string(text);
}

EError& EError::WithDetail(const std::string& text)
{
    std::snprintf(detail, sizeof detail, "%s", text.c_str());
    return *this;
}

std::string SystemErrorText(int error)
{
    return std::to_string(error) + ", " + std::strerror(error);
}

EError& EError::PointingAt(const std::string& file, int line)
{
    std::snprintf(sourceFile, sizeof sourceFile, "%s", file.c_str());
    sourceLine = file.empty() ? 0 : std::max(line, 0);
    return *this;
}

EError& EError::WithSource(const std::string& file, int line, const std::string& what)
{
    PointingAt(file, line);
    if (file.empty())
        return WithDetail(what);
    if (sourceLine > 0)
        return WithDetail(file + ":" + std::to_string(sourceLine) + ": " + what);
    return WithDetail(file + ": " + what);
}
