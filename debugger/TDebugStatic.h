// The static variables: the root line "Static Fields", which opens into one line per
// class that owns a static slot (in the order the slots first name them), each opening
// into the class's static fields as the module holds them now. Fields the compiler
// folded into constants hold no slot and are not shown.
//
// The module keeps the statics in one area at the top of its memory:
// S = total memory - 2 * slot count - 1, slot s at S + 2s. The context must outlive
// the lines. Errors as for value lines (ValueLines.h).
#pragma once

#include "ValueLines.h"

#include <vector>

// Address of the static area.
int StaticAreaAddress(int totalMemory, int staticFieldCount);
// Address of the static variable in slot.
int StaticFieldAddress(int totalMemory, int staticFieldCount, int slot);
// The classes that own static slots, in the order the slots first name them.
std::vector<const CJavaClass*> StaticClasses(const CVOKLinker& linker);

class TDebugStatic : public TDebugNode {
public:
    // Adds "Static Fields" as the root's last line; it can be opened when there are slots.
    static TDebugLine& CreateNode(TDebugContext& context, int address, TDebugLine& root);
    void Expand(TDebugLine& line) override;

private:
    TDebugStatic(TDebugContext& context, int address) : context(context), address(address) {}
    TDebugContext& context;
    int address;
};

class TDebugClass : public TDebugNode {
public:
    // Adds the class's line "<dotted name> " under parent.
    static TDebugLine& CreateNode(TDebugContext& context, const CJavaClass& staticClass, int address,
                                  TDebugLine& parent);
    void Expand(TDebugLine& line) override;

private:
    TDebugClass(TDebugContext& context, const CJavaClass& staticClass, int address)
        : context(context), staticClass(staticClass), address(address) {}
    TDebugContext& context;
    const CJavaClass& staticClass;
    int address;
};
