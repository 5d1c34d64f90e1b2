#include "TDataView.h"

#include "CVOKLinker.h"
#include "EError.h"
#include "FormatText.h"
#include "FrameWalk.h"
#include "Status.h"
#include "TDebugMethod.h"
#include "TDebugStatic.h"
#include "TSXComm.h"
#include "TSXCommLink.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

// A line is known across a refresh by the keys of the lines from its tree's top down to
// it. The whole path, not the key alone: an object that refers to itself (a ring of
// nodes) would otherwise reopen below itself without end.
std::string PathOf(const std::string& parentPath, const TDebugLine& line)
{
    return parentPath + line.Key() + "\n";
}

// The paths of the open lines of a tree (lines with text only).
void CollectOpenPaths(const TDebugLine& line, const std::string& path, std::set<std::string>& paths)
{
    for (const auto& child : line.Children()) {
        const std::string childPath = PathOf(path, *child);
        if (!child->Text().empty() && child->Open())
            paths.insert(childPath);
        CollectOpenPaths(*child, childPath, paths);
    }
}

// Opens, in tree order, every line that was open before, lines that opening adds
// included.
void Reopen(TDebugLine& line, const std::string& path, const std::set<std::string>& paths)
{
    for (std::size_t i = 0; i < line.Children().size(); ++i) {
        TDebugLine& child = *line.Children()[i];
        const std::string childPath = PathOf(path, child);
        if (!child.Key().empty() && paths.contains(childPath))
            child.OpenLine();
        Reopen(child, childPath, paths);
    }
}

int BarWidth(std::int64_t size, std::int64_t memorySize, int barWidth)
{
    if (memorySize <= 0 || size <= 0 || barWidth <= 0)
        return 0;
    return static_cast<int>(std::min<std::int64_t>(size * barWidth / memorySize, barWidth));
}

} // namespace

TDataView::TDataView()
    : stackRoot(std::make_unique<TDebugLine>("", TTypeImage::Method)),
      staticRoot(std::make_unique<TDebugLine>("", TTypeImage::Object))
{
}

TDataView::~TDataView()
{
    // The lines' nodes refer to the context: they go first.
    stackRoot.reset();
    staticRoot.reset();
}

void TDataView::SetConnection(TSXComm* comm, const CVOKLinker* newLinker, const TDebugOptions& newOptions)
{
    auto adapter = comm ? std::make_unique<TSXCommLink>(*comm) : nullptr;
    SetModule(adapter.get(), newLinker, newOptions);
    ownedLink = std::move(adapter);
}

void TDataView::SetModule(IModuleLink* newLink, const CVOKLinker* newLinker, const TDebugOptions& newOptions)
{
    Disconnect();
    options = newOptions;
    if (!newLink || !newLinker)
        return;
    int a = 0, b = 0, c = 0;
    newLink->ReadConfig(a, b, c);
    try {
        // The memory figures may be asked for before the first refresh.
        heap.Attach(newLink);
    } catch (const EError&) {
        heap.Attach(nullptr);
        throw;
    }
    link = newLink;
    linker = newLinker;
    totalMemory = a;
    stackBase = options.debugZeroStackOffset ? 0 : linker->StackBase();
    context.emplace(TDebugContext{*linker, heap});
}

void TDataView::Disconnect()
{
    // The old lines refer to the linker that is going.
    ++generation;
    stackRoot->ClearChildren();
    staticRoot->ClearChildren();
    stackKeys.clear();
    staticKeys.clear();
    heap.Attach(nullptr);
    context.reset();
    ownedLink.reset();
    link = nullptr;
    linker = nullptr;
    totalMemory = 0;
    stackBase = 0;
}

bool TDataView::IsModuleRunning() const
{
    return link && link->IsRunning();
}

TDebugContext& TDataView::Context()
{
    if (!context)
        throw EError(IDE, 1, kNoConnection);
    return *context;
}

const CVOKLinker& TDataView::CheckedLinker() const
{
    if (!linker)
        throw EError(IDE, 1, kNoConnection);
    return *linker;
}

void TDataView::Refresh(int javaPc)
{
    Context();
    ReadModule();
    if (options.debugDataView)
        TraceStack();
    Rebuild(javaPc);
}

void TDataView::ReadModule()
{
    // Both reads before the stack changes: the lines of the trees read their frames from
    // it, so a failed read leaves them as they were. (The heap holds only a cache.)
    TStackAnswer answer;
    link->ReadStack(answer);
    heap.Attach(link);
    stack.SetBase(stackBase);
    stack.Fill(answer);
}

void TDataView::TraceStack() const
{
    std::string line;
    const auto bytes = stack.Bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        line += FormatText("%2.2X ", bytes[i]);
        if (i > 0 && i % 30 == 0) {
            DebugMessage("Stack: %s", line.c_str());
            line.clear();
        }
    }
    if (!line.empty())
        DebugMessage("Stack: %s", line.c_str());
}

void TDataView::Rebuild(int javaPc)
{
    stackKeys.clear();
    staticKeys.clear();
    CollectOpenPaths(*stackRoot, {}, stackKeys);
    CollectOpenPaths(*staticRoot, {}, staticKeys);
    ++generation;
    stackRoot->ClearChildren();
    staticRoot->ClearChildren();

    TDebugContext& ctx = *context;
    TDebugStatic::CreateNode(ctx, StaticAreaAddress(totalMemory, linker->StaticFieldCount()), *staticRoot);
    AddFrames(javaPc);
    Reopen(*stackRoot, {}, stackKeys);
    Reopen(*staticRoot, {}, staticKeys);
}

void TDataView::AddFrames(int javaPc)
{
    TDebugLine* current = nullptr;
    try {
        const bool whole = WalkFrames(stack, *linker, javaPc, [&](const TFrame& frame) {
            TDebugLine& line = TDebugMethod::CreateNode(*context, stack, frame, *stackRoot);
            if (!current)
                current = &line;
        });
        if (!whole)
            stackRoot->Insert(0, FormatText("Older calls not shown: the stack takes %d bytes, the module sent the newest %d",
                                             stack.Depth(), stack.Length()),
                              TTypeImage::ElementsNotShown);
    } catch (const EError& e) {
        e.ReportError();
    }
    // Opened after the walk: a local the debugger cannot show must not cost the callers.
    if (!current)
        return;
    try {
        current->OpenLine();
    } catch (const EError& e) {
        e.ReportError();
    }
}

bool TDataView::Expand(TDebugLine& line)
{
    if (IsModuleRunning())
        return false;
    line.OpenLine();
    return true;
}

// The heap grows down from the static variables, which are counted on their own.
int TDataView::HeapTop() const
{
    return StaticAreaAddress(totalMemory, CheckedLinker().StaticFieldCount());
}

TMemoryUsage TDataView::MemoryUsage()
{
    const CVOKLinker& l = CheckedLinker();
    TMemoryUsage usage;
    usage.total = totalMemory;
    usage.code = l.CodeSize();
    usage.strings = l.StringsSize();
    usage.statics = l.StaticSize();
    usage.stack = stack.Depth();
    usage.heap = heap.HeapSize(HeapTop());
    usage.used = usage.code + usage.strings + usage.statics + usage.stack + usage.heap;
    usage.free = usage.total - usage.used;
    for (int i = 0; i < l.ClassCount(); ++i)
        usage.classes.push_back({l.ClassAt(i).DottedName(), l.ClassCodeSize(i), l.ClassStringsSize(i)});
    return usage;
}

TMemoryBars TDataView::MemoryBars(int barWidth)
{
    TMemoryBars bars;
    bars.memorySize = totalMemory - stackBase;
    bars.stackSize = stack.Depth();
    bars.heapSize = heap.HeapSize(HeapTop());
    if (options.debugDataView)
        DebugMessage("sp = %d hp = %d memSize = %d", bars.stackSize, bars.heapSize, bars.memorySize);
    bars.stackText = "Stack: " + std::to_string(bars.stackSize);
    bars.heapText = "Heap: " + std::to_string(bars.heapSize);
    bars.stackWidth = BarWidth(bars.stackSize, bars.memorySize, barWidth);
    bars.heapWidth = BarWidth(bars.heapSize, bars.memorySize, barWidth);
    return bars;
}
