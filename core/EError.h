// EError: the one exception type of the system.
//
// An EError names a catalogue entry (category and code) and carries the entry's message
// filled with the arguments. It is thrown by value and caught by reference at the
// boundary of each action, start-up step and device event, where ReportError puts it in
// the status list. Construction never fails: an absent pair gives a fixed text, and the
// message is filled by FormatCatalogueMessage, which never trusts the format (a missing
// or mismatched argument shows up in the text instead of breaking it). Arguments may be
// integers (passed as int), enums, std::string, string views and C strings, so "%d",
// "%c", "%x" and "%s" are all that a catalogue message may use. Text() and Message() hold
// at most 1023 characters; a longer message is cut.
//
// An error may carry a detail: a second line for what the catalogue message has no
// place for (the file concerned, the system's reason). ReportError writes it right
// after the message, with the same record.
#pragma once

#include "CatalogueFormat.h"
#include "ErrorTable.h"

#include <array>
#include <span>
#include <string>

class EError {
public:
    template <typename... Args>
    EError(int category, int code, const Args&... args)
    {
        const std::array<CatalogueArgument, sizeof...(Args)> list{CatalogueArgument(args)...};
        Build(category, code, list);
    }
    EError(const EError&) = default;
    EError& operator=(const EError&) = default;
    virtual ~EError() = default;

    // Appends Text() to the status list as one line that carries a catalogue record,
    // then the detail, if any, as a line of its own with the same record.
    virtual void ReportError() const;

    // Sets the detail (cut at 1023 characters) and returns the error, for
    // `throw EError(...).WithDetail(...)`.
    EError& WithDetail(const std::string& text);
    // Where in the program's source the error lies: the detail becomes "file:line: what"
    // and its status line points at that line, so that double-clicking it opens the
    // source there. Without a file only what is said; line 0 names no line.
    EError& WithSource(const std::string& file, int line, const std::string& what);
    // Points the detail's status line at that file and line, its text unchanged.
    EError& PointingAt(const std::string& file, int line);
    const char* Detail() const { return detail; }
    // The source file and line of WithSource ("" and 0 without).
    const char* SourceFile() const { return sourceFile; }
    int SourceLine() const { return sourceLine; }
    // Text() followed by the detail as a line of its own, for a terminal.
    std::string FullText() const;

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
    void Build(int category, int code, std::span<const CatalogueArgument> arguments);

    char text[1024];
    int category;
    int code;
    char message[1024];
    char detail[1024] = "";
    char sourceFile[1024] = "";
    int sourceLine = 0;
    const char* problem;
    const char* solution;
};

// A system error for a catalogue message's number: "5, Input/output error". Given for a
// %d it stands in the text as it is, so the number keeps its place and gains its words.
std::string SystemErrorText(int error);
