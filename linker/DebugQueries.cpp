// CVOKLinker: the debugger's questions about the image. Every answer comes from the
// loaded classes and the addresses the layout gave them; no query changes the linker.
// Classes loaded after the link have no place in the image and are never an answer.
#include "CVOKLinker.h"

#include "EError.h"
#include "Status.h"

#include <algorithm>
#include <cctype>
#include <optional>

LinkedMethod CVOKLinker::MethodHoldingPc(int pc) const
{
    // Code lies in load order and class file order, so the last method that starts at or
    // below pc may hold it (a native method shares its address with the next, found
    // first). It does only when pc lies inside its code: a pc in an exception table, the
    // strings or beyond the image (a module's bad answer) is no line of it.
    for (int i = laidOutCount - 1; i >= 0; --i) {
        CJavaClass& c = *classes[i];
        for (int m = c.MethodCount() - 1; m >= 0; --m) {
            if (c.CodeOffset(m) > pc) continue;
            if (pc >= MethodCode(c, m).second)
                throw EError(IDE, 16, pc);
            return {&c, m};
        }
    }
    throw EError(IDE, 16, pc);
}

const std::string& CVOKLinker::TranslatePc(int pc, int& line, int& jPC) const
{
    const auto [c, m] = MethodHoldingPc(pc);
    jPC = pc - c->CodeOffset(m) - CallBytes(*c, m);
    line = c->LineForPc(m, pc);
    if (options.debugLineTranslate)
        DebugMessage("Method offset = %d, pc = %d, jPC = %d, line = %d", c->CodeOffset(m), pc, jPC, line);
    return c->SourceFileName();
}

std::vector<int> CVOKLinker::HandlersCovering(int pc) const
{
    const auto [c, m] = MethodHoldingPc(pc);
    // The image keeps every instruction at its Java position behind the calls in front of main.
    const int javaStart = c->CodeOffset(m) + CallBytes(*c, m);
    const int jPC = pc - javaStart;
    std::vector<int> handlers;
    for (int k = 0; k < c->ExceptionCount(m); ++k) {
        const ExceptionHandler h = c->ExceptionEntry(m, k);
        const int address = javaStart + h.handlerPc;
        if (h.startPc <= jPC && jPC < h.endPc && std::find(handlers.begin(), handlers.end(), address) == handlers.end())
            handlers.push_back(address);
    }
    return handlers;
}

// A file may hold several classes (a second, non-public class; inner classes): every
// class whose source it is competes, and the nearest line wins, the class loaded first
// on a tie. Paths compare ignoring case, as the class files were always found.
TCodeLine CVOKLinker::NearestCodeLine(const std::string& sourcePath, int line, int maxDistance) const
{
    const auto sameText = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    bool anyClass = false;
    std::optional<TCodeLine> best;
    for (int i = 0; i < laidOutCount && !sourcePath.empty(); ++i) {
        if (!sameText(classes[i]->SourceFileName(), sourcePath)) continue;
        anyClass = true;
        try {
            const TCodeLine found = classes[i]->NearestCodeLine(line, maxDistance);
            if (!best || found.line < best->line) best = found;
        } catch (const EError& error) {
            if (!error.Is(IDE, 20)) throw;
        }
    }
    if (!anyClass) throw EError(IDE, 19, sourcePath);
    if (!best) throw EError(IDE, 20);
    return *best;
}

int CVOKLinker::FindBreakableLine(const std::string& sourcePath, int line) const
{
    return NearestCodeLine(sourcePath, line, CJavaClass::kBreakableLineReach).line;
}

int CVOKLinker::PcForLine(const std::string& sourcePath, int line) const
{
    return NearestCodeLine(sourcePath, line, CJavaClass::kLinePcReach).pc;
}

CJavaClass& CVOKLinker::ClassAtOffset(int address) const
{
    for (int i = 0; i < laidOutCount; ++i)
        if (layouts[i].offset == address) return *classes[i];
    throw EError(IDE, 29);
}

LinkedMethod CVOKLinker::MethodAtRecordOffset(int address) const
{
    for (int i = 0; i < laidOutCount; ++i) {
        const CJavaClass& c = *classes[i];
        for (int k = 0; k < c.MethodTableCount(); ++k) {
            const MethodTableEntry& e = c.MethodTableAt(k);
            if (e.recordOffset == address) return {e.definingClass, e.methodIndex};
        }
    }
    throw EError(IDE, 15);
}

std::pair<int, int> CVOKLinker::MethodCode(const CJavaClass& c, int method) const
{
    const int first = c.CodeOffset(method);
    return {first, first + CodeBytes(c, method) + CallBytes(c, method)};
}
