// TModuleSession: the IDE's session with the module. It owns the current linker (the
// program last linked, whose tables the debugger reads) and the current connection, runs
// the 50 ms receive poll on the UI thread, and answers the connection's requests through
// a host of its own, handing each to the hooks the main window sets.
//
// Threading: created and used on the UI thread, except that a build worker holds the
// linker and the connection from its start to its end (the UI thread leaves them alone
// then: the receive poll is detached and every path that ends the session waits for the
// worker first). The host's progress and cancel calls come from the worker; AppendText
// may come from either thread. Hooks run on the thread that called them unless said.
#pragma once

#include "TSXComm.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CVOKLinker;
class EError;
class ITSXCommHost;
class TDebugPort;
class TSXComm;
struct TUncaughtException;

// What the session asks of whoever drives the build and shows the module's output.
struct TSessionHooks {
    std::function<void(const std::string&)> appendText;   // the terminal; any thread
    std::function<void()> endDebug;       // the module ended debugging: end the session
    std::function<void()> updateDebug;    // the module stopped (debugger)
    std::function<void()> stopJog;
    std::function<void(const TUncaughtException*)> testModeEnd;
    std::function<void(const EError&)> testModeFailed;
    // The build worker's side, called on the worker: cancel (throws IDE-45) and progress.
    std::function<void()> checkCancel;
    std::function<void(int)> setProgressMax;
    std::function<void(int)> setProgressPosition;
};

class TModuleSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kReceivePollMs = 50;

    TModuleSession(TDebugPort& port, QObject* parent = nullptr);
    ~TModuleSession() override;

    TSessionHooks hooks;

    // The current linker; null for none. Setting one discards the old.
    CVOKLinker* Linker() const { return linker.get(); }
    void SetLinker(std::unique_ptr<CVOKLinker> value);
    // The current connection; null for none. NewConnection makes one on the port (after
    // closing any other) with the session as its host; CloseConnection closes the port.
    TSXComm* Connection() const { return connection ? connection.get() : adopted; }
    TSXComm& NewConnection(const TCommOptions& options);
    void CloseConnection();
    // Takes over a connection made elsewhere (Test Connection); null closes the current.
    void AdoptConnection(TSXComm* comm);
    // The host every connection of this session reports to.
    ITSXCommHost& Host();
    TDebugPort& Port() { return port; }

    bool ConnectionExists() const { return connection != nullptr || adopted != nullptr; }
    bool debugSessionActive = false;

    // A build worker holds the session: waits ask for cancel, the download reports progress.
    void SetWorkerActive(bool active) { workerActive = active; }
    bool WorkerActive() const { return workerActive; }

    // The receive poll (UI thread); detached while a worker uses the port.
    void AttachReceive();
    void DetachReceive();
    bool ReceiveAttached() const { return poll.isActive(); }
    // One receive event now (what the poll does every 50 ms).
    void ReceiveData();

private:
    class SessionHost;
    TDebugPort& port;
    std::unique_ptr<SessionHost> host;
    std::unique_ptr<CVOKLinker> linker;
    std::unique_ptr<TSXComm> connection;
    TSXComm* adopted = nullptr;   // not owned
    std::atomic<bool> workerActive{false};
    QTimer poll;
};
