// CJavaClass: the debugger's queries on line numbers and local variables.
#include "CJavaClass.h"

#include "EError.h"

// Takes an absolute pc, subtracts the method's codeOffset, and picks the entry with the largest
// startPc not above the result. If every entry starts later, the last entry's line is returned.
// Example: entries (0→10), (4→11) and (9→13) with a relative pc of 6 give 11. Throws JVM 26 when
// the method has no line table.
int CJavaClass::LineForPc(int i, int pc) const
{
    const std::vector<LineNumber>& lines = methods.at(i).lines;
    if (lines.empty()) throw EError(JVM, 26, dottedName);
    const int rel = pc - methods[i].codeOffset;
    int result = lines.back().line;
    int best = -1;
    for (const LineNumber& l : lines)
        if (l.startPc <= rel && l.startPc > best) {
            best = l.startPc;
            result = l.line;
        }
    return result;
}

// The candidates are non-native methods whose smallest line is at or before `line`; in
// each, the first entry at or after `line` competes by its distance. Equal distances
// keep the earlier method.
TCodeLine CJavaClass::NearestCodeLine(int line, int maxDistance) const
{
    int bestMethod = -1, bestEntry = -1;
    // The distance limit is exclusive: only an entry closer than maxDistance can win.
    int bestDistance = maxDistance;
    for (int i = 0; i < MethodCount(); ++i) {
        const std::vector<LineNumber>& lines = LineNumbers(i);
        if (IsNativeMethod(i) || lines.empty() || lines.front().line > line) continue;
        // Entries are taken in table order, and the first one at or after `line` is the only one
        // that counts, even when a later entry would be closer.
        for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
            if (lines[k].line < line) continue;
            if (lines[k].line - line < bestDistance) {
                bestDistance = lines[k].line - line;
                bestMethod = i;
                bestEntry = k;
            }
            break;
        }
    }
    if (bestMethod < 0) throw EError(IDE, 20);
    const LineNumber& chosen = methods[bestMethod].lines[bestEntry];
    // The pc returned is absolute: the method's codeOffset plus the entry's startPc.
    return {chosen.line, methods[bestMethod].codeOffset + chosen.startPc, bestMethod};
}

int CJavaClass::BreakableLine(int line) const
{
    return NearestCodeLine(line, kBreakableLineReach).line;
}

int CJavaClass::PcForLineInClass(int line, int& methodIndex) const
{
    const TCodeLine found = NearestCodeLine(line, kLinePcReach);
    methodIndex = found.method;
    return found.pc;
}

// The range counts both ends as live, so startPc+length is still inside it.
bool CJavaClass::IsLocalLive(int i, int slot, int jPC) const
{
    for (const LocalVariable& v : methods.at(i).locals)
        if (v.slot == slot && v.startPc <= jPC && jPC <= v.startPc + v.length) return true;
    return false;
}

// Returns the first entry that covers the slot at jPC. Throws JVM 24 when the method has no local
// variable table, and JVM 27 when no entry covers the slot at that pc.
const LocalVariable& CJavaClass::MatchLocal(int i, int slot, int jPC) const
{
    const Method& m = methods.at(i);
    if (!m.hasLocalTable) throw EError(JVM, 24, dottedName);
    for (const LocalVariable& v : m.locals)
        if (v.slot == slot && v.startPc <= jPC && jPC <= v.startPc + v.length) return v;
    throw EError(JVM, 27);
}

const std::string& CJavaClass::LocalName(int i, int slot, int jPC) const
{
    return ConstantText(MatchLocal(i, slot, jPC).nameIndex);
}

const std::string& CJavaClass::LocalDescriptor(int i, int slot, int jPC) const
{
    return ConstantText(MatchLocal(i, slot, jPC).descriptorIndex);
}

int CJavaClass::CheckLocal(int i, int slot, int jPC) const
{
    // The slot returned is the same as the `slot` passed in; the call only checks the slot, by
    // letting MatchLocal throw.
    return MatchLocal(i, slot, jPC).slot;
}

// Returns the name of the first entry for the slot, whatever pc range that entry covers.
const std::string& CJavaClass::LocalNameAnyPc(int i, int slot) const
{
    const Method& m = methods.at(i);
    if (!m.hasLocalTable) throw EError(JVM, 24, dottedName);
    for (const LocalVariable& v : m.locals)
        if (v.slot == slot) return ConstantText(v.nameIndex);
    throw EError(JVM, 27);
}
