// Whether a linked program fits the module it is about to be downloaded to. The module
// keeps the image from address 0 and the statics at the top of its memory; its stack and
// heap live between them and need at least CVOKLinker::kMinimumStackAndHeap bytes. A
// program that leaves less would fail at run time with a time-out or a bytecode error,
// so it is refused before the download, by the same rule the link report warns with.
#pragma once

class TSXComm;

// Asks the module its memory (QueryConfig) and throws LNK-8, after a status line that
// says why, when the program leaves too little room. roomOnStandardModule is the linker's
// StackAndHeapRoom (on the standard 32 KB module). The module must be waiting for commands
// (just found by OpenConnection).
void CheckProgramFits(TSXComm& comm, int roomOnStandardModule);
