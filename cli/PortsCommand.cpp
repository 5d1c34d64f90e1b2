// brelk ports and brelk identify: the machine's ports, and what each known port shows.
#include "Commands.h"

#include "DeviceArguments.h"
#include "DeviceHost.h"
#include "EError.h"
#include "OptionsStore.h"
#include "PortList.h"
#include "TSXComm.h"
#include "tOptions.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char* const kPortsUsage =
    "Usage: brelk ports\n"
    "\n"
    "Lists the machine's serial ports (with the USB description where the system knows\n"
    "one), then sim, the built-in simulated module.\n";

const char* const kIdentifyUsage =
    "Usage: brelk identify [--port NAME]... [--no-loopback] [--debug-com LEVEL]\n"
    "\n"
    "Tests each port for a module (RTS/DSR loopback, reset, echo, status) and prints the\n"
    "Identify table. Without --port the known ports of the IDE's options are tested.\n"
    "--no-loopback: the ports have no RTS-DSR loopback and no DTR reset; each is opened\n"
    "again to reset its module, or its reset button is asked for.\n"
    "\n"
    "Exit status: 0 when a module answered on some port, 1 when none did, 2 on an error.\n";

const char* YesNo(bool b)
{
    return b ? "Yes" : "No";
}

} // namespace

int PortsCommand(const Arguments& args)
{
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(kPortsUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "brelk ports: unknown argument '%s'\n\n%s", a.c_str(), kPortsUsage);
        return 2;
    }
    for (const TPortListing& port : ListSerialPortDetails()) {
        if (port.description.empty())
            std::printf("%s\n", port.name.c_str());
        else
            std::printf("%-24s %s\n", port.name.c_str(), port.description.c_str());
    }
    return 0;
}

int IdentifyCommand(const Arguments& args)
{
    std::vector<std::string> ports;
    int level = 0;
    bool noLoopback = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kIdentifyUsage, stdout);
            return 0;
        } else if (a == "--no-loopback") {
            noLoopback = true;
        } else if ((a == "--port" || a == "--debug-com") && i + 1 < args.size()) {
            if (a == "--port")
                ports.push_back(args[++i]);
            else
                level = std::atoi(args[++i].c_str());
        } else {
            std::fprintf(stderr, "brelk identify: unknown argument '%s'\n\n%s", a.c_str(), kIdentifyUsage);
            return 2;
        }
    }
    try {
        if (ports.empty()) {
            LoadOptions();
            ports = Options.ValidPorts;
        }
        TCommOptions options;
        options.debugComLevel = level;
        options.noLoopback = NoLoopbackPorts(noLoopback, ports);
        TDebugPort port;
        BrelkHost host;
        InterruptGuard interrupt;
        TSXComm comm(port, &host, SystemClock(), options);
        std::printf("%-28s %-12s %-8s %-9s %-5s %s\n", "Port", "Device Type", "Version", "Loopback", "Echo",
                    "Got Status");
        std::fflush(stdout);
        bool found = false;
        for (const std::string& name : ports) {
            found = comm.TestPort(name) || found;
            std::printf("%-28s %-12s %-8s %-9s %-5s %s\n", comm.PortName().c_str(), comm.DeviceType().c_str(),
                        comm.VersionText().c_str(), YesNo(comm.LoopbackOk()), YesNo(comm.EchoOk()),
                        YesNo(comm.GotStatus()));
            std::fflush(stdout);
        }
        return found ? 0 : 1;
    } catch (const EError& e) {
        std::fputs(e.Text(), stderr);
        return 2;
    }
}
