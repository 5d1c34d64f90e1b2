// What brelk run and brelk debug share before they reach the module: their arguments
// (a main class, --classpath, --port, --debug-com, --real-time) and the choice of port.
#pragma once

#include "Commands.h"
#include "TSXComm.h"

#include <string>

// The options part of their usage texts.
inline constexpr const char* kDeviceOptionsUsage =
    "Options:\n"
    "  --classpath PATH   folders holding the class files, separated by ';' (the module's\n"
    "                     class library is added when no folder holds java/lang/Object)\n"
    "  --port NAME        the port: /dev/ttyUSB0, rfc2217://host:port or sim. Without it\n"
    "                     the known ports of the IDE's options are searched, and the\n"
    "                     simulated module is used when no module answers there.\n"
    "  --debug-com LEVEL  serial traces on stderr: 1 operations, 2 received bytes, 3 all\n"
    "  --real-time        on the simulated module, delays and timers take their real time\n";

struct TDeviceArguments {
    std::string mainClass;   // internal name, resolved against the class path
    std::string classPath;
    std::string portName;    // empty: search
    int debugComLevel = 0;
};

// Reads the arguments of `brelk <command>`. Returns -1 to go on; otherwise the exit
// status: 0 after --help (usage on stdout), 2 after a usage mistake (told on stderr).
// --real-time sets the simulated module's time at once.
int ReadDeviceArguments(const Arguments& args, const char* command, const char* usage, TDeviceArguments& out);

// The options a device command's connection runs with: the serial trace level of the
// command line, test mode as asked. Without a named port the IDE's known ports are
// loaded for ChoosePort.
TCommOptions PrepareDeviceOptions(const TDeviceArguments& arguments, bool testMode);

// The named port, or the known ports of the IDE's options with the simulated module last,
// so that a machine without a module still runs the program.
TPortChoice ChoosePort(const std::string& portName);
