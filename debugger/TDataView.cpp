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
#include "tOptions.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

// The keys of the open lines of a tree (lines with text only).
void CollectOpenKeys(const TDebugLine& line, std::set<std::string>& keys)
{
    for (const auto& child : line.Children()) {
        if (!child->Text().empty() && child->Open())
            keys.insert(child->Key());
        CollectOpenKeys(*child, keys);
    }
}

// Opens, in tree order, every line whose key was open before, lines that opening adds
// included.
void Reopen(TDebugLine& line, const std::set<std::string>& keys)
{
    for (std::size_t i = 0; i < line.Children().size(); ++i) {
        TDebugLine& child = *line.Children()[i];
        const std::string key = child.Key();
        if (!key.empty() && keys.contains(key))
            child.OpenLine();
        Reopen(child, keys);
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

void TDataView::SetConnection(TSXComm* comm, const CVOKLinker* newLinker)
{
    auto adapter = comm ? std::make_unique<TSXCommLink>(*comm) : nullptr;
    SetModule(adapter.get(), newLinker);
    ownedLink = std::move(adapter);
}

void TDataView::SetModule(IModuleLink* newLink, const CVOKLinker* newLinker)
{
    Disconnect();
    if (!newLink || !newLinker)
        return;
    int a = 0, b = 0, c = 0;
    newLink->ReadConfig(a, b, c);
    link = newLink;
    linker = newLinker;
    totalMemory = a;
    stackBase = Options.debugZeroStackOffset ? 0 : linker->StackBase();
    context.emplace(TDebugContext{*linker, heap});
}

void TDataView::Disconnect()
{
    // The old lines refer to the linker that is going.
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
    if (Options.debugDataView)
        TraceStack();
    Rebuild(javaPc);
}

void TDataView::ReadModule()
{
    // Both reads before anything changes: a failed one leaves the trees as they were.
    TStackAnswer answer;
    link->ReadStack(answer);
    stack.SetBase(stackBase);
    stack.Fill(answer);
    heap.Attach(link);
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
    CollectOpenKeys(*stackRoot, stackKeys);
    CollectOpenKeys(*staticRoot, staticKeys);
    stackRoot->ClearChildren();
    staticRoot->ClearChildren();

    TDebugContext& ctx = *context;
    TDebugStatic::CreateNode(ctx, StaticAreaAddress(totalMemory, linker->StaticFieldCount()), *staticRoot);
    AddFrames(javaPc);
    Reopen(*stackRoot, stackKeys);
    Reopen(*staticRoot, staticKeys);
}

void TDataView::AddFrames(int javaPc)
{
    TDebugLine* current = nullptr;
    try {
        WalkFrames(stack, *linker, javaPc, [&](const TFrame& frame) {
            TDebugLine& line = TDebugMethod::CreateNode(*context, stack, frame, *stackRoot);
            if (!current)
                current = &line;
        });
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

TMemoryUsage TDataView::MemoryUsage()
{
    const CVOKLinker& l = CheckedLinker();
    TMemoryUsage usage;
    usage.total = totalMemory;
    usage.code = l.CodeSize();
    usage.strings = l.StringsSize();
    usage.statics = l.StaticSize();
    usage.stack = stack.Length();
    usage.heap = heap.HeapSize();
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
    bars.stackSize = stack.Length();
    bars.heapSize = heap.HeapSize();
    if (Options.debugDataView)
        DebugMessage("sp = %d hp = %d memSize = %d", bars.stackSize, bars.heapSize, bars.memorySize);
    bars.stackText = "Stack: " + std::to_string(bars.stackSize);
    bars.heapText = "Heap: " + std::to_string(bars.heapSize);
    bars.stackWidth = BarWidth(bars.stackSize, bars.memorySize, barWidth);
    bars.heapWidth = BarWidth(bars.heapSize, bars.memorySize, barWidth);
    return bars;
}
