#include "ProgramFit.h"

#include "CVOKLinker.h"
#include "EError.h"
#include "Status.h"
#include "TSXComm.h"

void CheckProgramFits(TSXComm& comm, int roomOnStandardModule)
{
    int memory = 0, stackBase = 0, heap = 0;
    comm.QueryConfig(memory, stackBase, heap);
    const int room = roomOnStandardModule + memory - CVOKLinker::kModuleMemory;
    if (room >= CVOKLinker::kMinimumStackAndHeap)
        return;
    StatusMessage("The program leaves %d bytes of the module's %d for its stack and heap; it needs at least %d.",
                  room, memory, CVOKLinker::kMinimumStackAndHeap);
    throw EError(LNK, 8);
}
