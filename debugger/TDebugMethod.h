// TDebugMethod: the line of one stack frame, "Class::method()", which opens into the
// method's local variables as they stand at the frame's Java pc: the live ones with
// their values, the others as "<name> out of scope". The line can be opened when at
// least one slot holds a live variable.
//
// The stack and the context must outlive the line. Errors as for value lines
// (ValueLines.h); a method record the image does not hold is IDE-15.
#pragma once

#include "FrameWalk.h"
#include "ValueLines.h"

class TJVMStack;

class TDebugMethod : public TDebugNode {
public:
    // Finds the frame's method and inserts its line before the root's first line.
    static TDebugLine& CreateNode(TDebugContext& context, const TJVMStack& stack, const TFrame& frame,
                                  TDebugLine& root);
    void Expand(TDebugLine& line) override;

    const TFrame& Frame() const { return frame; }

private:
    TDebugMethod(TDebugContext& context, const TJVMStack& stack, const TFrame& frame,
                 const CJavaClass& methodClass, int methodIndex)
        : context(context), stack(stack), frame(frame), methodClass(methodClass), methodIndex(methodIndex) {}

    TDebugContext& context;
    const TJVMStack& stack;
    TFrame frame;
    const CJavaClass& methodClass;
    int methodIndex;
};
