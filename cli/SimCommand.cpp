// brelk sim: serves a simulated module as an RFC 2217 port, or on a pseudo-terminal,
// until interrupted.
#include "Commands.h"
#include "BoardView.h"
#include "DeviceArguments.h"

#include "EError.h"
#include "ModuleProtocol.h"
#include "PtyServer.h"
#include "Rfc2217Server.h"
#include "SimulatedModule.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace {

const std::string kSimUsage =
    "Usage: brelk sim [--listen ADDRESS:PORT | --pty] [--baud RATE] [--eeprom FILE]\n"
    "                 [--real-time] [--board FILE] [--vcd FILE]\n"
    "\n"
    "Serves a simulated Corvane Brelk module as a remote serial port (RFC 2217), for\n"
    "rfc2217://ADDRESS:PORT, one client at a time; or, with --pty, on a new\n"
    "pseudo-terminal for any serial program.\n"
    "\n"
    "  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:2217; a host name, an\n"
    "                         IPv4 address or an IPv6 one in brackets, [::1]:2217;\n"
    "                         give one that is not loopback only to reach the module\n"
    "                         from other machines)\n"
    "  --pty                  serve on a new pseudo-terminal instead and print its path\n"
    "                         (/dev/pts/N); the module resets each time a program opens\n"
    "                         it, since a pty has no DTR to reset it with\n"
    "  --baud RATE            let each byte take its time on the line (" +
    std::to_string(ModuleProtocol::kLineSpeed) + " as a module)\n"
    "  --eeprom FILE          keep the module's EEPROM (its stored program) in FILE\n"
    "  --real-time            let the program's time follow the clock (delay sleeps)\n"
    "  --board FILE           what is outside the module: wires, levels, clocks, ADC\n"
    "                         readings and Uart bytes on its pins (see the manual)\n"
    "  --vcd FILE             write every pin's changes to FILE as a Value Change Dump,\n"
    "                         afresh at each start of a program\n";

Rfc2217Server* servingRfc2217 = nullptr;
PtyServer* servingPty = nullptr;

extern "C" void OnSignal(int)
{
    if (servingRfc2217) servingRfc2217->Stop();
    if (servingPty) servingPty->Stop();
}

// ADDRESS:PORT, where ADDRESS is a host name, an IPv4 address or an IPv6 address in
// brackets ([::1]:2217); the address comes back without its brackets.
bool ParseListen(const std::string& text, std::string& address, int& port)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    address = text.substr(0, colon);
    if (address.front() == '[') {
        if (address.size() < 3 || address.back() != ']') return false;
        address = address.substr(1, address.size() - 2);
    } else if (address.find_first_of("[]:") != std::string::npos) {
        return false;   // an IPv6 address wants its brackets
    }
    try {
        std::size_t used = 0;
        port = std::stoi(text.substr(colon + 1), &used);
        return used == text.size() - colon - 1 && port >= 0 && port <= 65535;
    } catch (...) {
        return false;
    }
}

} // namespace

int SimCommand(const Arguments& args)
{
    std::string address = "127.0.0.1";
    int port = 2217;
    SimulatedModuleOptions options;
    std::string boardFile, vcdFile;
    bool pty = false, listen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--help" || a == "-h") {
            std::fputs(kSimUsage.c_str(), stdout);
            return 0;
        } else if (a == "--listen" && hasValue) {
            listen = true;
            if (!ParseListen(args[++i], address, port)) {
                std::fprintf(stderr, "brelk sim: --listen wants ADDRESS:PORT ([ADDRESS]:PORT for IPv6), not '%s'\n",
                             args[i].c_str());
                return 2;
            }
        } else if (a == "--baud" && hasValue) {
            try {
                options.baud = std::stoi(args[++i]);
            } catch (...) {
                options.baud = -1;
            }
            if (options.baud < 300 || options.baud > 4000000) {
                std::fprintf(stderr, "brelk sim: --baud wants a rate from 300 to 4000000\n");
                return 2;
            }
        } else if (a == "--pty") {
            pty = true;
        } else if (a == "--eeprom" && hasValue) {
            options.eepromFile = args[++i];
        } else if (a == "--real-time") {
            options.realTime = true;
        } else if (a == "--board" && hasValue) {
            boardFile = args[++i];
        } else if (a == "--vcd" && hasValue) {
            vcdFile = args[++i];
        } else {
            std::fprintf(stderr, "brelk sim: unknown option '%s'\n\n%s", a.c_str(), kSimUsage.c_str());
            return 2;
        }
    }
    if (pty && listen) {
        std::fprintf(stderr, "brelk sim: --pty and --listen are two ways to serve: give one\n");
        return 2;
    }
    try {
        options.view = std::make_shared<BoardView>(options.realTime);
        ConfigureSimulatedBoard(*options.view, boardFile, vcdFile);
        if (pty) {
            PtyServer server(MakeSimulatedModule(options));
            servingPty = &server;
            std::signal(SIGINT, OnSignal);
            std::signal(SIGTERM, OnSignal);
            std::printf("%s\n", server.Path().c_str());
            std::fflush(stdout);
            server.Serve();
            servingPty = nullptr;
            return 0;
        }
        Rfc2217Server server(MakeSimulatedModule(options), address, port, options.baud);
        servingRfc2217 = &server;
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
        if (!server.LoopbackOnly())
            std::fprintf(stderr, "brelk sim: warning: %s is not a loopback address: anyone who can reach this "
                                 "machine over the network can use the module\n", host.c_str());
        std::printf("Serving a simulated module at rfc2217://%s:%d\n", host.c_str(), server.Port());
        std::fflush(stdout);
        server.Serve();
        servingRfc2217 = nullptr;
    } catch (const EError& e) {
        std::fputs(e.Text(), stderr);
        return 2;
    }
    return 0;
}
