// What brelk run and brelk debug share before they reach the module: their arguments
// (a main class, --classpath, --port, --debug-com, --real-time) and the choice of port.
#pragma once

#include "Commands.h"
#include "TSXComm.h"

#include <string>

class BoardView;

// The options part of their usage texts.
inline constexpr const char* kDeviceOptionsUsage =
    "Options:\n"
    "  --classpath PATH   folders holding the class files, separated by ';' (the module's\n"
    "                     class library is added when no folder holds java/lang/Object)\n"
    "  --port NAME        the port: /dev/ttyUSB0, rfc2217://host:port or sim. Without it\n"
    "                     the known ports of the IDE's options are searched, and the\n"
    "                     simulated module is used when no module answers there.\n"
    "  --no-loopback      the line has no RTS-DSR loopback and no DTR reset (a pty, a\n"
    "                     virtual port, an adapter without those wires): the module is\n"
    "                     found without the loopback test and reset by opening the port\n"
    "                     again or by its reset button, which brelk asks for. Applies to\n"
    "                     the named port, or to every port searched.\n"
    "  --debug-com LEVEL  serial traces on stderr: 1 operations, 2 received bytes, 3 all\n"
    "  --real-time        on the simulated module, delays and timers take their real time\n"
    "  --board FILE       on the simulated module, what is outside it: wires, levels,\n"
    "                     clocks, ADC readings and Uart bytes on the pins (see the manual)\n"
    "  --vcd FILE         on the simulated module, write every pin's changes to FILE as a\n"
    "                     Value Change Dump (GTKWave, PulseView, sigrok-cli read it)\n";

// What brelk run adds to them: the counts of the simulated module.
inline constexpr const char* kCountingOptionsUsage =
    "  --coverage FILE    on the simulated module, write which lines and methods of the\n"
    "                     program's sources ran, and how often, as an lcov tracefile\n"
    "                     (genhtml makes pages of it)\n"
    "  --profile          on the simulated module, print at the end on stderr the methods\n"
    "                     and lines that took the most VOK instructions\n";

struct TDeviceArguments {
    bool acceptsCounting = false;   // set by the caller: --coverage and --profile are known

    std::string mainClass;   // internal name, resolved against the class path
    std::string classPath;
    std::string portName;    // empty: search
    std::string boardFile;   // the simulated module's board file, or empty
    std::string vcdFile;     // where the simulated module's pin trace goes, or empty
    std::string coverageFile;   // where the lcov tracefile goes, or empty
    bool profile = false;
    int debugComLevel = 0;
    bool noLoopback = false;   // --no-loopback
};

// Reads the arguments of `brelk <command>`. Returns -1 to go on; otherwise the exit
// status: 0 after --help (usage on stdout), 2 after a usage mistake (told on stderr).
// --real-time sets the simulated module's time at once.
int ReadDeviceArguments(const Arguments& args, const char* command, const char* usage, TDeviceArguments& out);

// Gives the simulated module the board file, the trace and the counting asked for. Any of
// them makes the port sim when none was named; with another port it is IDE-58. A wrong
// board file is IDE-57 (or IDE-2), a trace or coverage file that cannot be written
// IDE-17, before anything runs.
void PrepareSimulatedBoard(TDeviceArguments& arguments);
// The same for the view of a module of one's own (brelk sim).
void ConfigureSimulatedBoard(BoardView& view, const std::string& boardFile, const std::string& vcdFile);

// The options a device command's connection runs with: the serial trace level of the
// command line, test mode as asked, the ports without loopback (--no-loopback, and the
// IDE's setting for its known ports). Without a named port the IDE's known ports are
// loaded for ChoosePort.
TCommOptions PrepareDeviceOptions(const TDeviceArguments& arguments, bool testMode);

// The named port, or the known ports of the IDE's options with the simulated module last,
// so that a machine without a module still runs the program.
TPortChoice ChoosePort(const std::string& portName);

// The ports without loopback: with the flag, the given ports; and the IDE's setting when
// its options were loaded.
std::vector<std::string> NoLoopbackPorts(bool flag, const std::vector<std::string>& ports);
