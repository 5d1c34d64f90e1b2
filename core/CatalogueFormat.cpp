#include "CatalogueFormat.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Formats one value with a single-conversion format such as "%2.2X".
template <typename T>
std::string FormatOne(const std::string& directive, T value)
{
    // Two passes, so a wide field never overruns a fixed buffer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int length = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (length <= 0)
        return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    std::snprintf(out.data(), out.size() + 1, directive.c_str(), value);
#pragma GCC diagnostic pop
    return out;
}

bool IsNumberConversion(char c)
{
    return c != '\0' && std::strchr("diucoxX", c) != nullptr;
}

} // namespace

std::string FormatCatalogueMessage(std::string_view format,
                                   std::span<const CatalogueArgument> arguments)
{
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[flags][width][.precision][length]conversion; the length is dropped because
        // every number reaches the formatter as int.
        std::size_t start = i++;
        std::string directive = "%";
        while (i < format.size() && format[i] != '\0' && std::strchr("-+ #0", format[i]))
            directive += format[i++];
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            directive += format[i++];
        if (i < format.size() && format[i] == '.') {
            directive += format[i++];
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                directive += format[i++];
        }
        while (i < format.size() && format[i] != '\0' && std::strchr("hlLqjzt", format[i]))
            ++i;
        char conversion = i < format.size() ? format[i] : '\0';
        if (conversion != '\0')
            ++i;
        bool known = conversion == 's' || IsNumberConversion(conversion);
        if (!known || next >= arguments.size()) {
            out.append(format.substr(start, i - start));
            continue;
        }
        const CatalogueArgument& argument = arguments[next++];
        if (conversion == 's') {
            std::string text = argument.isText ? std::string(argument.text)
                                               : std::to_string(argument.number);
            out += FormatOne(directive + 's', text.c_str());
        } else if (argument.isText) {
            out.append(argument.text);
        } else if (std::strchr("uoxX", conversion)) {
            out += FormatOne(directive + conversion, static_cast<unsigned>(argument.number));
        } else {
            out += FormatOne(directive + conversion, argument.number);
        }
    }
    return out;
}
