#include "TModuleSession.h"

#include "BuildOptions.h"

#include "CVOKLinker.h"
#include "ITSXCommHost.h"
#include "TSXComm.h"

class TModuleSession::SessionHost : public ITSXCommHost {
public:
    explicit SessionHost(TModuleSession& s) : session(s) {}

    bool HasLinkWorker() override { return session.workerActive; }
    void CheckCancel() override
    {
        if (session.workerActive && session.hooks.checkCancel)
            session.hooks.checkCancel();
    }
    void SetProgressMax(int max) override
    {
        if (session.workerActive && session.hooks.setProgressMax)
            session.hooks.setProgressMax(max);
    }
    void SetProgressPosition(int position) override
    {
        if (session.workerActive && session.hooks.setProgressPosition)
            session.hooks.setProgressPosition(position);
    }
    const CVOKLinker* Linker() override { return session.linker.get(); }
    void UpdateDebug() override { Call(session.hooks.updateDebug); }
    void StopJog() override { Call(session.hooks.stopJog); }
    void EndDebug() override
    {
        if (session.hooks.endDebug)
            session.hooks.endDebug();
        else
            session.CloseConnection();
    }
    void AppendText(const std::string& text) override
    {
        if (session.hooks.appendText)
            session.hooks.appendText(text);
    }
    void TestModeEnd(const TUncaughtException* exception) override
    {
        if (session.hooks.testModeEnd)
            session.hooks.testModeEnd(exception);
    }
    void TestModeFailed(const EError& error) override
    {
        if (session.hooks.testModeFailed)
            session.hooks.testModeFailed(error);
    }

private:
    static void Call(const std::function<void()>& hook)
    {
        if (hook)
            hook();
    }
    TModuleSession& session;
};

TModuleSession::TModuleSession(TDebugPort& port_, QObject* parent)
    : QObject(parent), port(port_), host(std::make_unique<SessionHost>(*this))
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

TSXComm& TModuleSession::NewConnection(const TCommOptions& options)
{
    CloseConnection();
    connection = std::make_unique<TSXComm>(port, host.get(), SystemClock(), options);
    return *connection;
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

ITSXCommHost& TModuleSession::Host()
{
    return *host;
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
    if (workerActive)
        return;
    TSXComm* comm = connection ? connection.get() : adopted;
    // The connection may end inside (EndDebug); nothing of it is used after.
    PollReceivedData(port, comm, linker.get(), CurrentCommOptions());
}
