// Whether a linked program fits the module it is about to be downloaded to. The module
// keeps the image from address 0 and the statics at the top of its memory (two bytes a
// field and one more); what lies between is its stack and heap. A program that leaves
// nothing between them would fail at run time with a time-out or a bytecode error, so it
// is refused before the download.
#pragma once

class TSXComm;

// The bytes a program needs besides its stack and heap.
int ProgramBytes(int imageSize, int staticCount);

// Asks the module its memory (QueryConfig) and throws LNK-8, after a status line that
// says by how much, when the program does not fit. The module must be waiting for
// commands (just found by OpenConnection).
void CheckProgramFits(TSXComm& comm, int imageSize, int staticCount);
