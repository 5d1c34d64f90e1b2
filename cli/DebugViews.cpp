/*
 * Builds a new data view at the Java pc translated from the module's pc and renders the chosen
 * view as text. Memory falls through to MemoryText.
 */
#include "DebugViews.h"

#include "CVOKLinker.h"
#include "DebugText.h"
#include "TDataView.h"

std::vector<std::string> DebugViewLines(TDebugView view, TSXComm& comm, const CVOKLinker& linker, int pc)
{
    int line = 0, javaPc = 0;
    linker.TranslatePc(pc, line, javaPc);
    TDataView data;
    data.SetConnection(&comm, &linker);
    data.Refresh(javaPc);
    switch (view) {
    case TDebugView::Stack:
        return StackText(data);
    case TDebugView::Statics:
        return StaticsText(data);
    case TDebugView::Memory:
        break;
    }
    return MemoryText(data);
}
