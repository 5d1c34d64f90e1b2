// Filling a catalogue message with the arguments of an error.
//
// The messages are printf formats, but the arguments come from callers the compiler
// cannot check against a table looked up at run time. So the filling is done here, one
// conversion at a time, and never trusts the format: a missing argument leaves its
// placeholder in the text, a text given for a number (or a number for a text) is shown
// as it is, and a conversion other than d, i, u, c, o, x, X and s (%n, %p, %f, ...) is
// copied literally. Extra arguments are ignored.
#pragma once

#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// One argument of a catalogue message: an integer or a text. Integers are passed to the
// C formatter as int; texts are used up to their end, so a view needs no terminator.
class CatalogueArgument {
public:
    template <std::integral T>
    CatalogueArgument(T value) : number(static_cast<int>(value)) {}
    template <typename E>
        requires std::is_enum_v<E>
    CatalogueArgument(E value) : number(static_cast<int>(value)) {}
    CatalogueArgument(std::string_view value) : isText(true), text(value) {}
    CatalogueArgument(const std::string& value) : isText(true), text(value) {}
    CatalogueArgument(const char* value) : isText(true), text(value ? value : "(null)") {}

    bool isText = false;
    int number = 0;
    std::string_view text;
};

// The message `format` filled with `arguments`, by the rules above.
std::string FormatCatalogueMessage(std::string_view format,
                                   std::span<const CatalogueArgument> arguments);
