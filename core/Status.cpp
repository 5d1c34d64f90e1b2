#include "Status.h"

#include "EError.h"
#include "ErrorTable.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class StderrSink : public IStatusSink {
public:
    void AppendStatus(const std::string& line, std::unique_ptr<TLineInfo>) override
    {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
};

StderrSink defaultSink;
IStatusSink* currentSink = &defaultSink;

void CheckFormat(const char* format, int limit)
{
    if (std::strlen(format) > static_cast<std::size_t>(limit))
        throw EError(IDE, 32);
}

// Formats into a line of at most `limit` characters; a longer result is cut.
std::string FormatLine(int limit, const char* format, va_list args)
{
    std::vector<char> buffer(static_cast<std::size_t>(limit) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return buffer.data();
}

} // namespace

void SetStatusSink(IStatusSink* sink)
{
    currentSink = sink ? sink : &defaultSink;
}

void AppendStatusLine(const std::string& line, std::unique_ptr<TLineInfo> info)
{
    if (!line.empty() && line.back() == '\n')
        currentSink->AppendStatus(line.substr(0, line.size() - 1), std::move(info));
    else
        currentSink->AppendStatus(line, std::move(info));
}

void StatusMessage(const char* format, ...)
{
    CheckFormat(format, kStatusFormatLimit);
    va_list args;
    va_start(args, format);
    std::string line = FormatLine(kStatusFormatLimit, format, args);
    va_end(args);
    AppendStatusLine(line, nullptr);
}

void StatusMessageWithInfo(std::unique_ptr<TLineInfo> info, const char* format, ...)
{
    CheckFormat(format, kStatusFormatLimit);
    va_list args;
    va_start(args, format);
    std::string line = FormatLine(kStatusFormatLimit, format, args);
    va_end(args);
    AppendStatusLine(line, std::move(info));
}

void DebugMessage(const char* format, ...)
{
    CheckFormat(format, kDebugFormatLimit);
    va_list args;
    va_start(args, format);
    std::string text = FormatLine(kDebugFormatLimit, format, args);
    va_end(args);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    AppendStatusLine("[Debug] " + text, nullptr);
}

void ReportCatalogueError(int category, int code, ...)
{
    const ErrorEntry* entry = FindError(category, code);
    if (!entry) {
        std::printf("Cannot find text for error message (%d).\n", code);
        std::fflush(stdout);
        std::_Exit(1);
    }
    va_list args;
    va_start(args, code);
    std::string message = FormatLine(kStatusFormatLimit, entry->message, args);
    va_end(args);
    StatusMessage("[Error %s-%04d] %s", CategoryName(category), code, message.c_str());
}
