// TSXCommLink: IModuleLink over a connection: QueryStack, QueryHeap, QueryConfig and
// IsRunning of a TSXComm, which it uses and never owns. Threading and time limits are
// the connection's (TSXComm.h).
#pragma once

#include "IModuleLink.h"

class TSXComm;

class TSXCommLink : public IModuleLink {
public:
    explicit TSXCommLink(TSXComm& comm) : comm(comm) {}
    void ReadMemory(int address, int length, int& heapPointer, std::uint8_t* destination) override;
    void ReadStack(TStackAnswer& answer) override;
    void ReadConfig(int& a, int& b, int& c) override;
    bool IsRunning() const override;

private:
    TSXComm& comm;
};
