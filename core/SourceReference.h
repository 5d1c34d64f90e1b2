// SourceReference: the file and line a status line's text names, for a line that carries
// no source record of its own (a trace, a message from a lower layer), so that
// double-clicking it opens the source there as a compile error's line does.
//
// Recognised: "PATH.java:LINE", "PATH.java(LINE)", and a ".java" path followed on the
// same line by "line LINE" or "line=LINE" ("file 'PATH.java' at line 12",
// "file=PATH.java pc=4 line=12"). The path is taken as written; the caller decides
// whether it names a file it can open.
#pragma once

#include "TLineInfo.h"

#include <memory>
#include <string>

// A whole-line record for the first file and line the text names; null when it names none.
std::unique_ptr<TLineInfo> SourceReferenceIn(const std::string& text);
