#include "TModuleSession.h"

#include "BuildOptions.h"
#include "CVOKLinker.h"
#include "TSXComm.h"

TModuleSession::TModuleSession(TDebugPort& port_, QObject* parent) : QObject(parent), port(port_)
{
    poll.setInterval(kReceivePollMs);
    connect(&poll, &QTimer::timeout, this, &TModuleSession::ReceiveData);
    AttachReceive();
}

TModuleSession::~TModuleSession()
{
    poll.stop();
    connection.reset();
    linker.reset();
}

void TModuleSession::SetLinker(std::unique_ptr<CVOKLinker> value)
{
    linker = std::move(value);
}

void TModuleSession::SetConnection(std::unique_ptr<TSXComm> value)
{
    CloseConnection();
    connection = std::move(value);
}

void TModuleSession::CloseConnection()
{
    connection.reset();   // closes the port
    adopted = nullptr;
}

void TModuleSession::AdoptConnection(TSXComm* comm)
{
    if (comm)
        connection.reset();
    adopted = comm;
}

void TModuleSession::AttachReceive()
{
    poll.start();
}

void TModuleSession::DetachReceive()
{
    poll.stop();
}

void TModuleSession::ReceiveData()
{
    TSXComm* comm = Connection();
    // The connection may end inside (EndDebug); nothing of it is used after.
    PollReceivedData(port, comm, linker.get(), CurrentCommOptions());
}
