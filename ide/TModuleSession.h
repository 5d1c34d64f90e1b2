// TModuleSession: the IDE's session with the module. It owns the current linker (the
// program last linked, whose tables the debugger reads) and the current connection,
// and runs the 50 ms receive poll that hands what the module sends to the connection.
//
// UI thread only. A build worker makes its own linker and connection and hands them
// over when it ends (TBuildController); the poll is detached while it runs, so that only
// the build's connection reads the port.
#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

class CVOKLinker;
class TDebugPort;
class TSXComm;

class TModuleSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kReceivePollMs = 50;

    explicit TModuleSession(TDebugPort& port, QObject* parent = nullptr);
    ~TModuleSession() override;

    // The current linker; null for none. Setting one discards the old.
    CVOKLinker* Linker() const { return linker.get(); }
    void SetLinker(std::unique_ptr<CVOKLinker> value);
    // The current connection; null for none. Setting one closes the old (and its port).
    TSXComm* Connection() const { return connection ? connection.get() : adopted; }
    void SetConnection(std::unique_ptr<TSXComm> value);
    void CloseConnection();
    // Takes over a connection made elsewhere (Test Connection); null closes the current.
    void AdoptConnection(TSXComm* comm);
    bool ConnectionExists() const { return connection != nullptr || adopted != nullptr; }
    TDebugPort& Port() { return port; }

    // The receive poll; detached while a worker uses the port.
    void AttachReceive();
    void DetachReceive();
    bool ReceiveAttached() const { return poll.isActive(); }
    // One receive event now (what the poll does every 50 ms).
    void ReceiveData();

private:
    TDebugPort& port;
    std::unique_ptr<CVOKLinker> linker;
    std::unique_ptr<TSXComm> connection;
    TSXComm* adopted = nullptr;   // not owned
    QTimer poll;
};
