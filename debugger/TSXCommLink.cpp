#include "TSXCommLink.h"

#include "TSXComm.h"

void TSXCommLink::ReadMemory(int address, int length, int& heapPointer, std::uint8_t* destination)
{
    comm.QueryHeap(address, length, heapPointer, destination);
}

void TSXCommLink::ReadStack(TStackAnswer& answer)
{
    comm.QueryStack(answer);
}

void TSXCommLink::ReadConfig(int& a, int& b, int& c)
{
    comm.QueryConfig(a, b, c);
}

bool TSXCommLink::IsRunning() const
{
    return comm.IsRunning();
}
