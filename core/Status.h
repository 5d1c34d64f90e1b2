// The status writers: every message, report and trace of the system is one line of the
// status list. The writers format the line and hand it to a sink: the main window's
// status list in the IDE (which selects the newest line and opens its panel), stderr in
// the command line, a recorder in tests.
//
// Limits: a format longer than 1023 characters (2023 for DebugMessage) throws IDE-32 and
// appends nothing; a formatted line is cut at the same limits, never overrun. One
// trailing newline (only one) is removed from every line. The sink is called on the
// thread that writes; the IDE's sink must hand lines to its UI thread itself.
#pragma once

#include "CatalogueFormat.h"
#include "EError.h"
#include "TLineInfo.h"

#include <array>
#include <memory>
#include <span>
#include <string>

class IStatusSink {
public:
    virtual ~IStatusSink() = default;
    virtual void AppendStatus(const std::string& line, std::unique_ptr<TLineInfo> info) = 0;
};

// Installs the sink the writers use; nullptr restores the default, which writes each
// line to stderr.
void SetStatusSink(IStatusSink* sink);

// Appends one line literally (no format, a "%" stays as it is): cut at 1023 characters
// like a formatted line, then one trailing newline dropped.
void AppendStatusLine(const std::string& line, std::unique_ptr<TLineInfo> info);

void StatusMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void StatusMessageWithInfo(std::unique_ptr<TLineInfo> info, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// A line beginning "[Debug] ". Callers test their diagnostic flag first.
void DebugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "[Error %s-%04d] %s" without an exception object and without a record. The message is
// filled as EError fills it (same argument types). An absent pair is a bug in the
// caller: the text goes to stdout and the process ends with 1.
void ReportCatalogueErrorList(int category, int code,
                              std::span<const CatalogueArgument> arguments);
template <typename... Args>
void ReportCatalogueError(int category, int code, const Args&... args)
{
    const std::array<CatalogueArgument, sizeof...(Args)> list{CatalogueArgument(args)...};
    ReportCatalogueErrorList(category, code, list);
}

constexpr int kStatusFormatLimit = 1023;
constexpr int kDebugFormatLimit = 2023;

// Throws SYS-30 ("Out of memory.") for a failed allocation or text copy; gives the
// pointer back otherwise.
template <typename T>
T* CheckAlloc(T* pointer)
{
    if (!pointer)
        throw EError(SYS, 30);
    return pointer;
}
