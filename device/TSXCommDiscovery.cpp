// TSXComm, discovery: is there a module on this port (loopback, reset, echo, status),
// the search over the known ports, and opening the connection.
#include "TSXComm.h"

#include "EError.h"
#include "ModuleProtocol.h"
#include "Status.h"

using namespace std::chrono;
using namespace ModuleProtocol;

namespace {

// Closes the port on every way out of a detection.
class ClosePortOnExit {
public:
    explicit ClosePortOnExit(TDebugPort& p) : port(p) {}
    ~ClosePortOnExit() { port.Close(); }
    ClosePortOnExit(const ClosePortOnExit&) = delete;
    ClosePortOnExit& operator=(const ClosePortOnExit&) = delete;

private:
    TDebugPort& port;
};

} // namespace

void TSXComm::ResetIdentification()
{
    portName = port.PortName();
    deviceType.clear();
    versionText.clear();
    loopbackOk = echoOk = gotStatus = false;
}

void TSXComm::DetectDevice()
{
    ClosePortOnExit closer(port);
    ResetIdentification();
    if (!port.IsOpen()) {
        port.Open();
        ResetTransport();
    }
    DrainAndDiscard();

    port.SetRts(true);
    Pause(200);
    if (!port.Dsr())
        throw EError(IDE, 46);
    port.SetRts(false);
    Pause(200);
    if (port.Dsr())
        throw EError(IDE, 46);
    loopbackOk = true;
    if (TracesSearch())
        DebugMessage("Found connected Corvane Brelk, now testing for power");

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
}

bool TSXComm::TestPort(const std::string& name)
{
    port.SelectPort(name);
    if (TracesSearch())
        DebugMessage("Testing port: %s", name.c_str());
    ResetIdentification();
    try {
        port.Open();
        ResetTransport();
        try {
            DetectDevice();
        } catch (const EError&) {
            DetectDevice();
        }
        port.Close();
        if (TracesSearch())
            DebugMessage("TSXComm::AutoChoosePort - successful");
        return true;
    } catch (const EError& e) {
        if (e.Is(IDE, 47) || e.Is(IDE, 22))
            EError(IDE, 56, portName).ReportError();
        else if (e.Is(IDE, 52))
            e.ReportError();
        port.Close();
        return false;
    }
}

bool TSXComm::AutoChoosePort(std::span<const std::string> knownPorts)
{
    if (TracesSearch())
        DebugMessage("TSXComm::AutoChoosePort");
    for (const std::string& name : knownPorts)
        if (!name.empty() && TestPort(name))
            return true;
    if (TracesSearch())
        DebugMessage("TSXComm::AutoChoosePort - unsuccessful");
    return false;
}

void TSXComm::OpenConnection(const TPortChoice& choice)
{
    if (port.IsOpen())
        port.Close();
    if (!choice.port.empty()) {
        port.SelectPort(choice.port);
        DetectDevice();
    } else if (!AutoChoosePort(choice.knownPorts)) {
        throw EError(IDE, 54);
    }
    port.Open();
    ResetTransport();
    DrainAndDiscard();
}
