#include "FrameWalk.h"

#include "CVOKLinker.h"
#include "EError.h"
#include "TJVMStack.h"
#include "VokMemoryLayout.h"

bool WalkFrames(const TJVMStack& stack, const CVOKLinker& linker, int javaPc,
                const std::function<void(const TFrame&)>& report)
{
    TFrame frame{stack.Method(), stack.FramePointer(), javaPc};
    for (;;) {
        // Left out of a deep stack's answer: the callers from here on are not known.
        if (frame.framePointer < stack.Origin() && frame.framePointer >= 0)
            return false;
        const LinkedMethod m = linker.MethodAtRecordOffset(frame.method);
        report(frame);
        const int locals = m.definingClass->MaxLocals(m.methodIndex);
        const int link = VokMemory::LinkAt(frame.framePointer, locals);
        const int callerMethod = stack.WordAt(link + VokMemory::kCallerMethodAt);
        if (callerMethod == VokMemory::kOutermostCaller)
            return true;
        // The outermost frame's return address means nothing: read only below a caller.
        int line = 0, callerPc = 0;
        const int returnPc = stack.WordAt(link + VokMemory::kReturnPcAt);
        linker.TranslatePc(returnPc, line, callerPc);
        const int callerFrame = stack.WordAt(link + VokMemory::kCallerFrameAt) - stack.Base();
        if (callerFrame >= frame.framePointer)
            throw EError(IDE, 15);
        frame = TFrame{callerMethod, callerFrame, callerPc, returnPc};
    }
}

std::vector<TFrame> WalkFrames(const TJVMStack& stack, const CVOKLinker& linker, int javaPc)
{
    std::vector<TFrame> frames;
    WalkFrames(stack, linker, javaPc, [&](const TFrame& f) { frames.push_back(f); });
    return frames;
}
