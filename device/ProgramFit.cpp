#include "ProgramFit.h"

#include "EError.h"
#include "Status.h"
#include "TSXComm.h"

int ProgramBytes(int imageSize, int staticCount)
{
    return imageSize + 2 * staticCount + 1;
}

void CheckProgramFits(TSXComm& comm, int imageSize, int staticCount)
{
    int memory = 0, stackBase = 0, heap = 0;
    comm.QueryConfig(memory, stackBase, heap);
    const int needed = ProgramBytes(imageSize, staticCount);
    if (needed < memory)
        return;
    StatusMessage("The program needs %d of the module's %d bytes for its image and statics, leaving none for its "
                  "stack and heap.",
                  needed, memory);
    throw EError(LNK, 8);
}
