// Plain-text renderings of a TDataView for scripts (brelk debug): lines without line
// ends, two blanks of indentation per level. Rendering opens lines, so it reads module
// memory; the module must be stopped. A line that cannot be decoded (IDE-18, IDE-29, a
// corrupt reference...) shows what it got and then the error's text, one level down,
// and the rendering goes on; an error of the link to the module ends it (thrown).
#pragma once

#include <string>
#include <vector>

class TDataView;
class TDebugLine;

// Opens a line, as the renderings do: a decoding error comes back as its text ("" when
// the line opened well), the children it got before it staying; an error of the link to
// the module is thrown.
std::string ExpandShowingError(TDebugLine& line);

// Every frame, outermost first, its locals below it, and one level of every object and
// array among them.
std::vector<std::string> StackText(TDataView& view);
// "Static Fields", every class below it and every class's static variables.
std::vector<std::string> StaticsText(TDataView& view);
// The eight memory figures, then a row per class.
std::vector<std::string> MemoryText(TDataView& view);
