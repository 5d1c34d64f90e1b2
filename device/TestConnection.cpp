#include "TestConnection.h"

#include "EError.h"
#include "TSXComm.h"

#include <memory>

namespace {

// Lets the connection go on every way out.
class ConnectionScope {
public:
    ConnectionScope(TDebugPort& port, const TCommOptions& options, const TTestConnectionSeams& s,
                    ITSXCommHost* host, TClock& clock)
        : seams(s)
    {
        // The search is told step by step; the commands under it only when the user
        // asked for serial traces, and then at level 1.
        TCommOptions traced = options;
        traced.traceSearch = true;
        traced.debugComLevel = options.debugComLevel > 0 ? 1 : 0;
        comm = std::make_unique<TSXComm>(port, host, clock, traced);
        if (seams.setConnection)
            seams.setConnection(comm.get());
    }
    ~ConnectionScope()
    {
        comm.reset();
        if (seams.setConnection)
            seams.setConnection(nullptr);
    }
    ConnectionScope(const ConnectionScope&) = delete;
    ConnectionScope& operator=(const ConnectionScope&) = delete;

    TSXComm& Comm() { return *comm; }

private:
    const TTestConnectionSeams& seams;
    std::unique_ptr<TSXComm> comm;
};

} // namespace

void TestConnection(TDebugPort& port, const TPortChoice& choice, const TCommOptions& options,
                    const TTestConnectionSeams& seams, ITSXCommHost* host, TClock& clock)
{
    ConnectionScope scope(port, options, seams, host, clock);
    std::string text;
    try {
        scope.Comm().OpenConnection(choice);
        text = "Corvane found on " + port.PortName() + ".";
    } catch (const EError& error) {
        error.ReportError();
        text = "Corvane not found on any port.";
    }
    if (seams.inform)
        seams.inform(text);
}
