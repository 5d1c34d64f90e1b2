#include "TestConnection.h"

#include "EError.h"
#include "TSXComm.h"
#include "tOptions.h"

#include <memory>

namespace {

// Lets the connection go and restores the trace level on every way out.
class ConnectionScope {
public:
    ConnectionScope(TDebugPort& port, const TTestConnectionSeams& s, ITSXCommHost* host, TClock& clock)
        : seams(s), savedLevel(Options.debugComLevel)
    {
        Options.debugComLevel = 1;
        comm = std::make_unique<TSXComm>(port, host, clock);
        if (seams.setConnection)
            seams.setConnection(comm.get());
    }
    ~ConnectionScope()
    {
        comm.reset();
        if (seams.setConnection)
            seams.setConnection(nullptr);
        Options.debugComLevel = savedLevel;
    }
    ConnectionScope(const ConnectionScope&) = delete;
    ConnectionScope& operator=(const ConnectionScope&) = delete;

    TSXComm& Comm() { return *comm; }

private:
    const TTestConnectionSeams& seams;
    int savedLevel;
    std::unique_ptr<TSXComm> comm;
};

} // namespace

void TestConnection(TDebugPort& port, const TTestConnectionSeams& seams, ITSXCommHost* host, TClock& clock)
{
    ConnectionScope scope(port, seams, host, clock);
    std::string text;
    try {
        scope.Comm().OpenConnection();
        text = "Corvane found on " + port.PortName() + ".";
    } catch (const EError& error) {
        error.ReportError();
        text = "Corvane not found on any port.";
    }
    if (seams.inform)
        seams.inform(text);
}
