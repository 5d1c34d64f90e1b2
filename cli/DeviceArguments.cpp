#include "DeviceArguments.h"

#include "ArgumentReader.h"
#include "BoardSetup.h"
#include "BoardView.h"
#include "ClassPath.h"
#include "OptionsStore.h"
#include "PortList.h"
#include "SimLine.h"
#include "VcdTrace.h"
#include "tOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
        } else if (a.Is({"--real-time"})) {
            SharedSimulatedBoard()->SetRealTime(true);
        } else if (a.Is({"--debug-com"})) {
            if (!a.Value(level, "a level")) return 2;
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

void PrepareSimulatedBoard(TDeviceArguments& arguments)
{
    if (arguments.boardFile.empty() && arguments.vcdFile.empty())
        return;
    if (arguments.portName.empty())
        arguments.portName = kSimPortName;
    if (arguments.portName != kSimPortName)
        throw EError(IDE, 58, arguments.boardFile.empty() ? "--vcd" : "--board", arguments.portName);
    ConfigureSimulatedBoard(*SharedSimulatedBoard(), arguments.boardFile, arguments.vcdFile);
}

TCommOptions PrepareDeviceOptions(const TDeviceArguments& arguments, bool testMode)
{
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
    if (std::find(choice.knownPorts.begin(), choice.knownPorts.end(), kSimPortName) == choice.knownPorts.end())
        choice.knownPorts.push_back(kSimPortName);
    return choice;
}
