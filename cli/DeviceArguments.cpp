/*
 * Turns the command-line options that the device commands share into TDeviceArguments, then into
 * the shared simulated board's setup, the connection options and the port choice.
 * ReadDeviceArguments returns -1 to go on and otherwise the exit status. PrepareSimulatedBoard has
 * to run before PrepareDeviceOptions and ChoosePort, because it may switch the port name to the
 * simulated module.
 */
#include "DeviceArguments.h"

#include "ArgumentReader.h"
#include "BoardSetup.h"
#include "BoardView.h"
#include "ClassPath.h"
#include "EError.h"
#include "OptionsStore.h"
#include "PortList.h"
#include "SimLine.h"
#include "VcdTrace.h"
#include "tOptions.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// Returns 0 after help, 2 after any usage error, and -1 once a single main class was given and
// resolves.
int ReadDeviceArguments(const Arguments& args, const char* command, const char* usage, TDeviceArguments& out)
{
    std::string level;
    ArgumentReader a(args, command);
    while (a.Next()) {
        if (a.Is({"--help", "-h"})) {
            std::fputs(usage, stdout);
            return 0;
        } else if (a.Is({"--classpath", "-classpath", "-cp"})) {
            if (!a.Value(out.classPath, "a path")) return 2;
        } else if (a.Is({"--port"})) {
            if (!a.Value(out.portName, "a port name")) return 2;
        } else if (a.Is({"--board"})) {
            if (!a.Value(out.boardFile, "a board file")) return 2;
        } else if (a.Is({"--vcd"})) {
            if (!a.Value(out.vcdFile, "a file for the trace")) return 2;
        } else if (a.Is({"--no-loopback"})) {
            out.noLoopback = true;
        } else if (out.acceptsCounting && a.Is({"--coverage"})) {
            if (!a.Value(out.coverageFile, "a file for the tracefile")) return 2;
        } else if (out.acceptsCounting && a.Is({"--profile"})) {
            out.profile = true;
        } else if (a.Is({"--real-time"})) {
            // Takes effect on the shared board at once rather than being stored in out.
            SharedSimulatedBoard()->SetRealTime(true);
        } else if (a.Is({"--debug-com"})) {
            if (!a.Value(level, "a level")) return 2;
            // atoi gives 0 for a level that is not a number.
            out.debugComLevel = std::atoi(level.c_str());
        } else if (a.IsOption()) {
            std::fprintf(stderr, "brelk %s: unknown option '%s'\n\n%s", command, a.Current().c_str(), usage);
            return 2;
        } else if (out.mainClass.empty()) {
            out.mainClass = a.Current();
        } else {
            std::fprintf(stderr, "brelk %s: more than one main class ('%s')\n", command, a.Current().c_str());
            return 2;
        }
    }
    if (out.mainClass.empty()) {
        std::fprintf(stderr, "brelk %s: which class is the main class?\n\n%s", command, usage);
        return 2;
    }
    return ResolveMainClass(out.mainClass, out.classPath, command) ? -1 : 2;
}

void ConfigureSimulatedBoard(BoardView& view, const std::string& boardFile, const std::string& vcdFile)
{
    if (!boardFile.empty())
        view.SetSetup(std::make_shared<const BoardSetup>(ReadBoardFile(boardFile)));
    if (!vcdFile.empty()) {
        // Made now, so that a name that cannot be written is told before anything runs;
        // the module writes it from the program's start.
        VcdTrace check(vcdFile);
        view.SetTraceFile(vcdFile);
    }
}

namespace {

// The first of the simulated module's options given, or null.
const char* SimulatedOnlyOption(const TDeviceArguments& arguments)
{
    // The order decides which option the IDE-58 error names when several are given: --board first.
    if (!arguments.boardFile.empty()) return "--board";
    if (!arguments.vcdFile.empty()) return "--vcd";
    if (!arguments.coverageFile.empty()) return "--coverage";
    if (arguments.profile) return "--profile";
    return nullptr;
}

// The tracefile is written at the end: a folder that cannot take it is told now.
void CheckWritableFolder(const std::string& file)
{
    // For a relative name such as "cov.info", this checks the current directory; the folder needs
    // both write and search permission.
    const std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        // errno is saved before strerror, which could change it.
        const int error = errno;
        throw EError(IDE, 17, file, error, std::strerror(error));
    }
}

} // namespace

void PrepareSimulatedBoard(TDeviceArguments& arguments)
{
    const char* option = SimulatedOnlyOption(arguments);
    if (!option)
        return;
    // A simulated-only option with no port picks the simulated module; with any other named port
    // it throws IDE-58 naming the option and that port.
    if (arguments.portName.empty())
        arguments.portName = kSimPortName;
    if (arguments.portName != kSimPortName)
        throw EError(IDE, 58, option, arguments.portName);
    if (!arguments.coverageFile.empty())
        CheckWritableFolder(arguments.coverageFile);
    ConfigureSimulatedBoard(*SharedSimulatedBoard(), arguments.boardFile, arguments.vcdFile);
    SharedSimulatedBoard()->SetCounting(!arguments.coverageFile.empty() || arguments.profile);
}

TCommOptions PrepareDeviceOptions(const TDeviceArguments& arguments, bool testMode)
{
    // The IDE's options are loaded only when no port was named, since only then is the list of
    // known ports needed.
    if (arguments.portName.empty())
        LoadOptions();   // the known ports of the IDE
    TCommOptions options;
    options.debugComLevel = arguments.debugComLevel;
    options.testMode = testMode;
    const TPortChoice choice = ChoosePort(arguments.portName);
    options.noLoopback = NoLoopbackPorts(arguments.noLoopback,
                                         choice.port.empty() ? choice.knownPorts : std::vector{choice.port});
    return options;
}

std::vector<std::string> NoLoopbackPorts(bool flag, const std::vector<std::string>& ports)
{
    // The flag covers the given ports, and the IDE's own no-loopback list is added whenever its
    // options were loaded.
    std::vector<std::string> list = flag ? ports : std::vector<std::string>{};
    if (Options.optionsLoaded)
        list.insert(list.end(), Options.NoLoopbackPorts.begin(), Options.NoLoopbackPorts.end());
    return list;
}

TPortChoice ChoosePort(const std::string& portName)
{
    if (!portName.empty())
        return {portName, {}};
    TPortChoice choice{"", Options.ValidPorts};
    // The simulated module is added after the IDE's valid ports unless the list already names it,
    // so it comes last.
    if (std::find(choice.knownPorts.begin(), choice.knownPorts.end(), kSimPortName) == choice.knownPorts.end())
        choice.knownPorts.push_back(kSimPortName);
    return choice;
}
