// TSXComm, discovery: is there a module on this port (loopback, reset, echo, status),
// the search over the known ports, and opening the connection.
#include "TSXComm.h"
#include "TSXCommOperation.h"

#include "EError.h"
#include "ModuleProtocol.h"
#include "PortList.h"
#include "Status.h"

#include <algorithm>

using namespace std::chrono;
using namespace ModuleProtocol;

namespace {

// Closes the port on every way out of a detection, unless kept open on success.
class ClosePortOnExit {
public:
    explicit ClosePortOnExit(TDebugPort& p) : port(p) {}
    ~ClosePortOnExit()
    {
        if (!kept)
            port.Close();
    }
    void Keep() { kept = true; }
    ClosePortOnExit(const ClosePortOnExit&) = delete;
    ClosePortOnExit& operator=(const ClosePortOnExit&) = delete;

private:
    TDebugPort& port;
    bool kept = false;
};

} // namespace

void TSXComm::ResetIdentification()
{
    portName = port.PortName();
    deviceType.clear();
    versionText.clear();
    loopbackOk = echoOk = gotStatus = false;
}

bool TSXComm::ResetsByHand() const
{
    const std::string& name = port.PortName();
    return name != kSimPortName &&
           std::find(options.noLoopback.begin(), options.noLoopback.end(), name) != options.noLoopback.end();
}

bool TSXComm::AwaitDsr(bool on)
{
    // A remote server may report the lines late; a port with nothing late is read once.
    const TClock::time_point start = clock.Now();
    const long long late = port.ModemLinesLate().count();
    while (port.Dsr() != on) {
        if (duration_cast<milliseconds>(clock.Now() - start).count() >= late)
            return false;
        if (host && host->HasLinkWorker())
            host->CheckCancel();
        clock.Sleep(milliseconds(20));
    }
    return true;
}

void TSXComm::DetectDevice()
{
    Detect(false);
}

void TSXComm::Detect(bool keepOpen)
{
    const DepthScope discovery(discoveryDepth);
    ClosePortOnExit closer(port);
    ResetIdentification();
    if (!port.IsOpen()) {
        port.Open();
        ResetTransport();
    }
    DrainAndDiscard();
    // A new contact: the line may still carry an earlier exchange (a download that failed,
    // another program's), which the reset must not take for the start-up.
    outOfStep = true;

    if (!ResetsByHand()) {
        port.SetRts(true);
        Pause(200);
        if (!AwaitDsr(true))
            throw EError(IDE, 46);
        port.SetRts(false);
        Pause(200);
        if (!AwaitDsr(false))
            throw EError(IDE, 46);
        loopbackOk = true;
        if (TracesSearch())
            DebugMessage("Found connected Corvane Brelk, now testing for power");
    }

    Reset(false);

    SendByte(kComDebugRequest);
    if (!options.debugIgnoreEchoes)
        AnswerLastEcho();
    const TClock::time_point start = clock.Now();
    while (!BytesWaiting()) {
        const long long left = 100 - duration_cast<milliseconds>(clock.Now() - start).count();
        if (left < 0)
            throw EError(IDE, 46);
        if (!port.WaitReadable(milliseconds(left + 1)) && !port.IsOpen())
            clock.Sleep(milliseconds(left + 1));
    }
    if (echoes.TakeModuleByte() != kComDebugRequest)
        throw EError(IDE, 47);
    echoOk = true;

    int pc = 0, activity = 0, opcode = 0;
    QueryStatus(pc, activity, opcode);
    if (Traces(2))
        DebugMessage("JVM PC: %d activity %d\n", pc, activity);
    gotStatus = true;
    if (!versionText.empty())
        deviceType = "Corvane";
    if (keepOpen)
        closer.Keep();
}

bool TSXComm::TestPort(const std::string& name)
{
    return TryPort(name, false);
}

bool TSXComm::TryPort(const std::string& name, bool keepOpen)
{
    const DepthScope discovery(discoveryDepth);
    port.SelectPort(name);
    if (TracesSearch())
        DebugMessage("Testing port: %s", name.c_str());
    ResetIdentification();
    try {
        port.Open();
        ResetTransport();
        try {
            Detect(keepOpen);
        } catch (const EError& e) {
            // No retry after the user's cancel, a port in use, or a reset button not pressed.
            if (e.Is(IDE, 45) || e.Is(IDE, 60) || (e.Is(IDE, 43) && ResetsByHand()))
                throw;
            Detect(keepOpen);
        }
        if (!keepOpen)
            port.Close();
        if (TracesSearch())
            DebugMessage("TSXComm::AutoChoosePort - successful");
        return true;
    } catch (const EError& e) {
        if (e.Is(IDE, 45)) {   // the user ended the search
            port.Close();
            throw;
        }
        if (e.Is(IDE, 47) || e.Is(IDE, 22))
            EError(IDE, 56, portName).ReportError();
        else if (e.Is(IDE, 52) || e.Is(IDE, 60))   // a port in use is worth a word even in a search
            e.ReportError();
        port.Close();
        return false;
    }
}

bool TSXComm::AutoChoosePort(std::span<const std::string> knownPorts)
{
    return Search(knownPorts, false);
}

bool TSXComm::Search(std::span<const std::string> knownPorts, bool keepOpen)
{
    if (TracesSearch())
        DebugMessage("TSXComm::AutoChoosePort");
    for (const std::string& name : knownPorts)
        if (!name.empty() && TryPort(name, keepOpen))
            return true;
    if (TracesSearch())
        DebugMessage("TSXComm::AutoChoosePort - unsuccessful");
    return false;
}

void TSXComm::OpenConnection(const TPortChoice& choice)
{
    const DepthScope discovery(discoveryDepth);
    if (port.IsOpen())
        port.Close();
    // The port found stays open: the module has just started and waits, and opening the
    // port again would raise DTR (a tty's open does, so does a remote server's accept) or
    // restart a board that resets on open, into its stored program.
    if (!choice.port.empty()) {
        port.SelectPort(choice.port);
        Detect(true);
    } else if (!Search(choice.knownPorts, true)) {
        throw EError(IDE, 54);
    }
    if (!port.IsOpen()) {
        port.Open();
        ResetTransport();
    }
    DrainAndDiscard();
}
