// TDebugOptions: what the debugger is told by its owner, the diagnostic flags of the
// options by their stored names. The session asks its owner for them at each action, so
// a change of the options reaches the next one; the data view takes them with its
// connection.
#pragma once

struct TDebugOptions {
    bool SingleStep = false;            // each step is one VM instruction, listed
    bool debugStepping = false;         // trace each status and step
    bool debugLineTranslate = false;    // trace each translation and breakpoint
    bool debugDataView = false;         // trace the stack block and the memory bars
    bool debugZeroStackOffset = false;  // the stack begins at address 0
};
