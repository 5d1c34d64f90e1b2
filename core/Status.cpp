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

// A format longer than the writer's limit is refused (IDE-32) before anything is written.
const char* CheckedFormat(const char* format, int limit)
{
    if (!format)
        return "";
    if (std::strlen(format) > static_cast<std::size_t>(limit))
        throw EError(IDE, 32);
    return format;
}

// Formats into a line of at most `limit` characters; a longer result is cut.
std::string FormatLine(int limit, const char* format, va_list args)
{
    std::vector<char> buffer(static_cast<std::size_t>(limit) + 1, '\0');
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    buffer.back() = '\0';
    return buffer.data();
}

// Only one newline goes: a line that ends in two keeps the second.
void DropOneNewline(std::string& line)
{
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
}

void Deliver(std::string line, std::unique_ptr<TLineInfo> info)
{
    DropOneNewline(line);
    currentSink->AppendStatus(line, std::move(info));
}

} // namespace

void SetStatusSink(IStatusSink* sink)
{
    currentSink = sink ? sink : &defaultSink;
}

void AppendStatusLine(const std::string& line, std::unique_ptr<TLineInfo> info)
{
    Deliver(line.substr(0, kStatusFormatLimit), std::move(info));
}

void StatusMessage(const char* format, ...)
{
    format = CheckedFormat(format, kStatusFormatLimit);
    va_list args;
    va_start(args, format);
    std::string line = FormatLine(kStatusFormatLimit, format, args);
    va_end(args);
    Deliver(std::move(line), nullptr);
}

void StatusMessageWithInfo(std::unique_ptr<TLineInfo> info, const char* format, ...)
{
    format = CheckedFormat(format, kStatusFormatLimit);
    va_list args;
    va_start(args, format);
    std::string line = FormatLine(kStatusFormatLimit, format, args);
    va_end(args);
    Deliver(std::move(line), std::move(info));
}

void DebugMessage(const char* format, ...)
{
    format = CheckedFormat(format, kDebugFormatLimit);
    va_list args;
    va_start(args, format);
    std::string text = FormatLine(kDebugFormatLimit, format, args);
    va_end(args);
    // The newline is dropped from the text, not from the finished line, so that a text
    // ending in two newlines keeps one, as every other line does.
    DropOneNewline(text);
    currentSink->AppendStatus("[Debug] " + text, nullptr);
}

void ReportCatalogueErrorList(int category, int code,
                              std::span<const CatalogueArgument> arguments)
{
    const ErrorEntry* entry = FindError(category, code);
    if (!entry) {
        std::printf("Cannot find text for error message (%d).\n", code);
        std::fflush(stdout);
        std::_Exit(1);
    }
    std::string message =
        FormatCatalogueMessage(entry->message, arguments).substr(0, kStatusFormatLimit);
    StatusMessage("[Error %s-%04d] %s", CategoryName(category), code, message.c_str());
}
