// CVOKLinker: the debugger's questions about the image. Every answer comes from the
// loaded classes and the addresses the layout gave them; no query changes the linker.
// Classes loaded after the link have no place in the image and are never an answer.
#include "CVOKLinker.h"

#include "EError.h"
#include "Status.h"

#include <cctype>

const std::string& CVOKLinker::TranslatePc(int pc, int& line, int& jPC) const
{
    // Code lies in load order and class file order, so the last method that starts at or
    // below pc holds it (a native method shares its address with the next, found first).
    for (int i = laidOutCount - 1; i >= 0; --i) {
        CJavaClass& c = *classes[i];
        for (int m = c.MethodCount() - 1; m >= 0; --m) {
            if (c.CodeOffset(m) > pc) continue;
            jPC = pc - c.CodeOffset(m) - CallBytes(c, m);
            line = c.LineForPc(m, pc);
            if (options.debugLineTranslate)
                DebugMessage("Method offset = %d, pc = %d, jPC = %d, line = %d", c.CodeOffset(m), pc, jPC,
                             line);
            return c.SourceFileName();
        }
    }
    throw EError(IDE, 16, pc);
}

// The first class whose class file path begins, ignoring case, with the source path
// without its last four characters: Foo.java finds Foo.class, not FooBar.class nor
// Foo$1.class. A path too short to leave a prefix names no class.
const CJavaClass& CVOKLinker::ClassForSource(const std::string& sourcePath) const
{
    const std::size_t length = sourcePath.size() > 4 ? sourcePath.size() - 4 : 0;
    if (length > 0) {
        for (int i = 0; i < laidOutCount; ++i) {
            const std::string& file = classes[i]->ClassFilePath();
            if (file.size() < length) continue;
            bool same = true;
            for (std::size_t k = 0; k < length && same; ++k)
                same = std::tolower(static_cast<unsigned char>(file[k])) ==
                       std::tolower(static_cast<unsigned char>(sourcePath[k]));
            if (same) return *classes[i];
        }
    }
    throw EError(IDE, 19, sourcePath);
}

int CVOKLinker::FindBreakableLine(const std::string& sourcePath, int line) const
{
    return ClassForSource(sourcePath).BreakableLine(line);
}

int CVOKLinker::PcForLine(const std::string& sourcePath, int line) const
{
    int method = 0;
    return ClassForSource(sourcePath).PcForLineInClass(line, method);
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
