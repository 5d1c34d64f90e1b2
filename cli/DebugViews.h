// What brelk debug's stack, statics and memory commands print: the debugger's views of
// the stopped module, as lines of text. Called only while the program is stopped; may
// query the module (and throw its EError).
#pragma once

#include <string>
#include <vector>

class CVOKLinker;
class TSXComm;

enum class TDebugView { Stack, Statics, Memory };

// pc: where the module stands (the session's current program counter).
std::vector<std::string> DebugViewLines(TDebugView view, TSXComm& comm, const CVOKLinker& linker, int pc);
