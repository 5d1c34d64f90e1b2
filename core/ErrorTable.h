// The error catalogue: every failure of the system is one numbered entry here.
//
// The table is constant and ordered as the catalogue lists it, ending with an entry of
// category LAST. Codes are not contiguous (SYS has only 30, IDE has no 51). Messages are
// printf formats filled by EError; problem and solution texts are shown as they stand.
#pragma once

enum ErrorCategory : int { LAST = 0, SYS = 1, JVM = 2, LNK = 3, IDE = 4 };

struct ErrorEntry {
    int category;
    int code;
    const char* message;
    const char* problem;
    const char* solution;
};

// The 98 entries followed by the end entry.
extern const ErrorEntry ErrorTable[];

// "SYS", "JVM", "LNK", "IDE"; "Last" for category 0; "" for anything else.
const char* CategoryName(int category);

// The entry for the pair, or nullptr when the catalogue has none.
const ErrorEntry* FindError(int category, int code);

struct ErrorTexts {
    const char* message;   // the stored format, placeholders unfilled
    const char* problem;
    const char* solution;
};

// The texts of one entry; an absent pair gives "Cannot find text for error message"
// and two empty texts.
ErrorTexts LookupError(int category, int code);
