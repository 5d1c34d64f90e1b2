// EError: the one exception type of the system.
//
// An EError names a catalogue entry (category and code) and carries the entry's message
// filled with printf-style arguments. It is thrown by value and caught by reference at
// the boundary of each action, start-up step and device event, where ReportError puts
// it in the status list. Construction never fails: an absent pair gives a fixed text.
// Arguments are converted for the C formatter: std::string and string views become
// their characters, every integral type becomes int, so "%d", "%c", "%x" and "%s" are
// all that a catalogue message may use.
#pragma once

#include "ErrorTable.h"

#include <concepts>
#include <string>
#include <string_view>

class EError {
public:
    template <typename... Args>
    EError(int category, int code, const Args&... args)
    {
        Build(category, code, FormatArg(args)...);
    }
    EError(const EError&) = default;
    EError& operator=(const EError&) = default;
    virtual ~EError() = default;

    // Appends Text() to the status list as one line that carries a catalogue record.
    virtual void ReportError() const;

    // "[ Error IDE-0002] Unable to open file `a.txt'.\n"
    const char* Text() const { return text; }
    int Category() const { return category; }
    int Code() const { return code; }
    const char* Message() const { return message; }
    const char* Problem() const { return problem; }
    const char* Solution() const { return solution; }

    // True when the error names this entry.
    bool Is(int cat, int c) const { return category == cat && code == c; }

private:
    static const char* FormatArg(const std::string& s) { return s.c_str(); }
    static const char* FormatArg(const char* s) { return s ? s : "(null)"; }
    static const char* FormatArg(char* s) { return s ? s : "(null)"; }
    template <std::integral T>
    static int FormatArg(T v) { return static_cast<int>(v); }
    template <std::size_t N>
    static const char* FormatArg(const char (&s)[N]) { return s; }

    void Build(int category, int code, ...);

    char text[1024];
    int category;
    int code;
    char message[1024];
    const char* problem;
    const char* solution;
};
