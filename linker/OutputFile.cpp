#include "OutputFile.h"

#include "AtomicWrite.h"

void OutputFile::Commit()
{
    WriteFileAtomically(path, data);
}
