#include "TDebugStatic.h"

#include "CVOKLinker.h"
#include "VokMemoryLayout.h"

#include <algorithm>

int StaticAreaAddress(int totalMemory, int staticFieldCount)
{
    return VokMemory::StaticArea(totalMemory, staticFieldCount);
}

int StaticFieldAddress(int totalMemory, int staticFieldCount, int slot)
{
    return StaticAreaAddress(totalMemory, staticFieldCount) + 2 * slot;
}

std::vector<const CJavaClass*> StaticClasses(const CVOKLinker& linker)
{
    std::vector<const CJavaClass*> classes;
    for (int slot = 0; slot < linker.StaticFieldCount(); ++slot) {
        const CJavaClass* owner = linker.StaticField(slot).owner;
        if (std::find(classes.begin(), classes.end(), owner) == classes.end())
            classes.push_back(owner);
    }
    return classes;
}

TDebugLine& TDebugStatic::CreateNode(TDebugContext& context, int address, TDebugLine& root)
{
    TDebugLine& line = root.Add("Static Fields", TTypeImage::Object);
    line.Attach(std::unique_ptr<TDebugNode>(new TDebugStatic(context, address)),
                context.linker.StaticFieldCount() > 0);
    return line;
}

void TDebugStatic::Expand(TDebugLine& line)
{
    for (const CJavaClass* c : StaticClasses(context.linker))
        TDebugClass::CreateNode(context, *c, address, line);
}

TDebugLine& TDebugClass::CreateNode(TDebugContext& context, const CJavaClass& staticClass, int address,
                                    TDebugLine& parent)
{
    TDebugLine& line = parent.Add(staticClass.DottedName() + " ", TTypeImage::Object);
    line.Attach(std::unique_ptr<TDebugNode>(new TDebugClass(context, staticClass, address)), true);
    return line;
}

void TDebugClass::Expand(TDebugLine& line)
{
    for (int i = 0; i < staticClass.FieldCount(); ++i)
        if (staticClass.IsStaticField(i) && !staticClass.IsConstantField(i))
            AddMemoryValueLine(context, line, address + 2 * staticClass.FieldSlot(i), staticClass.FieldDescriptor(i),
                               staticClass.FieldName(i));
}
