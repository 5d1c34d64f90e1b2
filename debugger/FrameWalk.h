// The walk over the frames of a filled TJVMStack, from the current method outwards.
//
// A frame is laid out as VokMemoryLayout.h says: the method's local slots, then the
// link to the caller (its method record, kOutermostCaller for the outermost frame, its
// frame pointer as an absolute address, and the return address into it). Each frame is
// reported as soon as it is found, so a walk that fails (IDE-1 (98), IDE-15, IDE-16)
// keeps what it reported before. A caller frame must lie below its callee: a block that
// loops is corrupt (IDE-15), never walked for ever. A stack deeper than the answer holds
// is walked as far as its bytes go: the walk then tells that older calls are left out.
#pragma once

#include <functional>
#include <vector>

class CVOKLinker;
class TJVMStack;

struct TFrame {
    int method = 0;         // image address of the method record
    int framePointer = 0;   // offset of the frame in the stack bytes
    int javaPc = 0;         // position in the method's JVM code
    int returnPc = 0;       // a caller's image address to go on from; 0 for the current method
};

// Calls report for each frame in turn, the current method (at javaPc) first; a frame
// is reported once its method record is known. True when the walk reached the outermost
// frame, false when older calls lie before the bytes the stack holds.
bool WalkFrames(const TJVMStack& stack, const CVOKLinker& linker, int javaPc,
                const std::function<void(const TFrame&)>& report);
// Every frame, or the walk's error.
std::vector<TFrame> WalkFrames(const TJVMStack& stack, const CVOKLinker& linker, int javaPc);
