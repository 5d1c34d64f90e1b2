#include "DebugViews.h"

// The decoding of the module's stack and memory is not part of this build yet.
std::vector<std::string> DebugViewLines(TDebugView view, TSXComm&, const CVOKLinker&)
{
    const char* name = view == TDebugView::Stack ? "stack" : view == TDebugView::Statics ? "statics" : "memory";
    return {std::string(name) + ": not available in this build"};
}
