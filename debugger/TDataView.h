// TDataView: what the debugger window shows, without the window: the module's stack
// and a cache of its memory, the two trees (the call stack, the static variables) and
// the memory figures. The Qt window and brelk debug show it; both call Refresh after
// every stop and Expand when the user opens a line.
//
// Refresh reads the stack and the heap pointer first; when either read fails the trees
// stay as they were and the error reaches the caller. Errors met while the frames are
// walked are reported (ReportError) and end the walk; the frames found before stay,
// and so does the static tree. The current frame is opened after the walk (its error
// reported too). An error while lines are reopened reaches the caller, the rebuilt
// trees staying. Expand's errors (memory reads, IDE-18, IDE-29...) reach the caller.
// Lines the user had open are found again after a refresh by their keys, the text
// before "=", of the line and the lines above it, so an opened variable stays open
// while its value changes, and a structure that refers to itself reopens only as deep
// as it was open.
//
// The connection and the linker are used, never owned; they must outlive the view or
// be replaced by SetConnection before they go. Every call blocks on the module while it
// reads. One thread at a time.
#pragma once

#include "DebugOptions.h"
#include "IModuleLink.h"
#include "TDebugLine.h"
#include "TJVMHeap.h"
#include "TJVMStack.h"
#include "ValueLines.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CVOKLinker;
class TSXComm;

struct TClassSizeRow {
    std::string name;   // dotted
    int codeSize = 0;
    int stringsSize = 0;
};

// The figures of the Memory Usage page, in bytes; used + free = total.
struct TMemoryUsage {
    int total = 0;
    int used = 0;
    int code = 0;
    int strings = 0;
    int statics = 0;
    int heap = 0;
    int stack = 0;
    int free = 0;
    std::vector<TClassSizeRow> classes;   // in the linker's class order
};

// The two bars over a bar of a given width: the stack grows from its left end, the
// heap from its right end. Widths stay within 0 and the bar's width.
struct TMemoryBars {
    int memorySize = 0;   // total memory minus the stack base
    int stackSize = 0;
    int heapSize = 0;
    int stackWidth = 0;
    int heapWidth = 0;
    std::string stackText;   // "Stack: %d"
    std::string heapText;    // "Heap: %d"
};

class TDataView {
public:
    // Internal error number of a refresh or a figure asked for without a connection.
    static constexpr int kNoConnection = 95;

    TDataView();
    ~TDataView();
    TDataView(const TDataView&) = delete;
    TDataView& operator=(const TDataView&) = delete;

    // A new debugging: forgets the open lines, reads the total memory (QueryConfig
    // word A) and the heap pointer, and takes the stack base from the linker (0 with
    // debugZeroStackOffset). comm or linker null: the same as Disconnect. On an error
    // the view is left disconnected. The options last until the next connection.
    void SetConnection(TSXComm* comm, const CVOKLinker* linker, const TDebugOptions& options = {});
    // The same over any module link (tests, other transports).
    void SetModule(IModuleLink* link, const CVOKLinker* linker, const TDebugOptions& options = {});
    // The diagnostic flags as they are now (the stack base keeps the connection's).
    void SetOptions(const TDebugOptions& value) { options = value; }
    // Debugging ended: empties the trees and lets the connection and the linker go.
    void Disconnect();
    // Rebuilds both trees from the stopped module; javaPc: the current method's.
    void Refresh(int javaPc);
    // Opens a line (filling it the first time); refused, returning false, while the
    // module runs. A line without a node opens with nothing done.
    bool Expand(TDebugLine& line);
    bool IsModuleRunning() const;

    // The invisible roots: their children are the trees' top lines.
    TDebugLine& StackRoot() { return *stackRoot; }
    TDebugLine& StaticRoot() { return *staticRoot; }
    // Counts the times the trees' lines were dropped (a refresh that rebuilt them, a
    // disconnect): a line of an earlier count is gone.
    int Generation() const { return generation; }

    // The figures of the Memory Usage page (may read the heap pointer).
    TMemoryUsage MemoryUsage();
    // The bars for a bar barWidth pixels wide (may read the heap pointer).
    TMemoryBars MemoryBars(int barWidth);

    int TotalMemory() const { return totalMemory; }
    int StackBase() const { return stackBase; }
    TJVMStack& Stack() { return stack; }
    TJVMHeap& Heap() { return heap; }
    const CVOKLinker* Linker() const { return linker; }
    TDebugContext& Context();

private:
    void ReadModule();
    void TraceStack() const;
    void Rebuild(int javaPc);
    void AddFrames(int javaPc);
    const CVOKLinker& CheckedLinker() const;
    int HeapTop() const;

    TDebugOptions options;
    std::unique_ptr<IModuleLink> ownedLink;
    IModuleLink* link = nullptr;
    const CVOKLinker* linker = nullptr;
    int totalMemory = 0;
    int stackBase = 0;
    TJVMStack stack;
    TJVMHeap heap;
    std::optional<TDebugContext> context;
    // The key paths of the open lines of each tree, from one refresh to the next.
    std::set<std::string> stackKeys;
    std::set<std::string> staticKeys;
    int generation = 0;
    // Declared last: the lines' nodes refer to the stack, the heap and the context.
    std::unique_ptr<TDebugLine> stackRoot;
    std::unique_ptr<TDebugLine> staticRoot;
};
