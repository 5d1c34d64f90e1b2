// Which linked class's source a file the user names is: brelk debug's break FILE:LINE,
// the breakpoints a debugging editor sets by the path it has open, the IDE's line counts
// of the file in its editor. The linker knows a
// class's source by the class file's folder and the SourceFile attribute; the user may
// name it by that path, by its file name, by the end of a path (demo/Blink.java), or by
// a path in another folder that ends in the class's package folders and file name (the
// sources kept apart from the class files).
#pragma once

#include <string>

class CVOKLinker;

// The source path (as the linker's SourceFileName gives it) of the first linked class
// that file names; "" when none does.
std::string LinkedSourceFor(const CVOKLinker& linker, const std::string& file);

// The name a source is shown by in a stop, a stack or a profile: its file name.
std::string SourceShortName(const std::string& path);
