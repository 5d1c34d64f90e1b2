/*
 * Builds a stack-frame line: CreateNode finds the frame's method and puts its line first under the
 * root; Expand reads each live local's words from the stack and adds a value line for it.
 */
#include "TDebugMethod.h"

#include "CVOKLinker.h"
#include "EError.h"
#include "TJVMStack.h"

TDebugLine& TDebugMethod::CreateNode(TDebugContext& context, const TJVMStack& stack, const TFrame& frame,
                                     TDebugLine& root)
{
    const LinkedMethod m = context.linker.MethodAtRecordOffset(frame.method);
    const CJavaClass& c = *m.definingClass;
    TDebugLine& line = root.Insert(0, c.DottedName() + "::" + c.MethodName(m.methodIndex) + "()", TTypeImage::Method);
    bool live = false;
    // The loop stops at the first live slot; that alone decides whether the line shows an
    // expansion button.
    for (int slot = 0; slot < c.MaxLocals(m.methodIndex) && !live; ++slot)
        live = c.IsLocalLive(m.methodIndex, slot, frame.javaPc);
    line.Attach(std::unique_ptr<TDebugNode>(new TDebugMethod(context, stack, frame, c, m.methodIndex)), live);
    return line;
}

void TDebugMethod::Expand(TDebugLine& line)
{
    const int k = methodIndex;
    for (int slot = 0; slot < methodClass.MaxLocals(k); ++slot) {
        if (methodClass.IsLocalLive(k, slot, frame.javaPc)) {
            const std::string& descriptor = methodClass.LocalDescriptor(k, slot, frame.javaPc);
            // Slots lie two addresses apart from the frame pointer: slot 3 of a frame at 100 is
            // read at 106, and a wide value's second word at 108.
            const int at = frame.framePointer + 2 * slot;
            const int value = stack.WordAt(at);
            const int second = IsWideDescriptor(descriptor) ? stack.WordAt(at + 2) : 0;
            AddValueLine(context, line, value, false, descriptor, methodClass.LocalName(k, slot, frame.javaPc), second);
            continue;
        }
        try {
            line.Add(methodClass.LocalNameAnyPc(k, slot) + " out of scope", TTypeImage::OutOfScope);
        } catch (const EError&) {
            // No variable was ever recorded for the slot: nothing to show.
        }
    }
}
