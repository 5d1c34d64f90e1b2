// brelk run: the scripting form of the IDE's test mode. Link, find the module, download,
// start the program, and stream its terminal both ways until it ends.
#include "ArgumentReader.h"
#include "Commands.h"
#include "ClassPath.h"
#include "DeviceHost.h"

#include "CVOKLinker.h"
#include "EError.h"
#include "OptionsStore.h"
#include "PortFactory.h"
#include "DownloadSequence.h"
#include "TSXComm.h"
#include "tOptions.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

const char* const kRunUsage =
    "Usage: brelk run MainClass --classpath \"DIR;DIR...\" [--port NAME] [--debug-com LEVEL]\n"
    "\n"
    "Links MainClass, finds the module, downloads the program and runs it. The program's\n"
    "terminal output goes to stdout; the characters read from stdin are queued for the\n"
    "program's Terminal input. At the end of stdin nothing more is queued and the program\n"
    "goes on (Terminal.getByte() then answers -1) until it ends or Ctrl+C.\n"
    "\n"
    "Options:\n"
    "  --classpath PATH   folders holding the class files, separated by ';' (the module's\n"
    "                     class library is added when no folder holds java/lang/Object)\n"
    "  --port NAME        the port: /dev/ttyUSB0, rfc2217://host:port or sim. Without it\n"
    "                     the known ports of the IDE's options are searched, and the\n"
    "                     simulated module is used when no module answers there.\n"
    "  --debug-com LEVEL  serial traces on stderr: 1 operations, 2 received bytes, 3 all\n"
    "\n"
    "Exit status: 0 when the program ended, 1 after an uncaught exception (its class,\n"
    "source file and line on stderr), 2 on any other error (its catalogue line on\n"
    "stderr), Ctrl+C included.\n";

// The named port, or the known ports of the IDE's options with the simulated module last,
// so that a machine without a module still runs the program.
TPortChoice ChoosePort(const std::string& portName)
{
    if (!portName.empty())
        return {portName, {}};
    TPortChoice choice{"", Options.ValidPorts};
    if (std::find(choice.knownPorts.begin(), choice.knownPorts.end(), kSimPortName) == choice.knownPorts.end())
        choice.knownPorts.push_back(kSimPortName);
    return choice;
}

// Moves what stdin holds into the terminal queue, never more than the queue takes.
void FeedTerminal(TSXComm& comm, bool& stdinOpen)
{
    while (stdinOpen && comm.TerminalQueueCount() < TSXComm::kTerminalQueueSize) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return;
        char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n <= 0) {
            stdinOpen = false;
            return;
        }
        comm.QueueTerminalChar(c);
    }
}

} // namespace

int RunCommand(const Arguments& args)
{
    std::string mainClass, classPath, portName, level;
    ArgumentReader a(args, "run");
    while (a.Next()) {
        if (a.Is({"--help", "-h"})) {
            std::fputs(kRunUsage, stdout);
            return 0;
        } else if (a.Is({"--classpath", "-classpath", "-cp"})) {
            if (!a.Value(classPath, "a path")) return 2;
        } else if (a.Is({"--port"})) {
            if (!a.Value(portName, "a port name")) return 2;
        } else if (a.Is({"--debug-com"})) {
            if (!a.Value(level, "a level")) return 2;
            Options.debugComLevel = std::atoi(level.c_str());
        } else if (a.IsOption()) {
            std::fprintf(stderr, "brelk run: unknown option '%s'\n\n%s", a.Current().c_str(), kRunUsage);
            return 2;
        } else if (mainClass.empty()) {
            mainClass = a.Current();
        } else {
            std::fprintf(stderr, "brelk run: more than one main class ('%s')\n", a.Current().c_str());
            return 2;
        }
    }
    if (mainClass.empty()) {
        std::fprintf(stderr, "brelk run: which class is the main class?\n\n%s", kRunUsage);
        return 2;
    }
    if (!ResolveMainClass(mainClass, classPath, "run")) return 2;

    InterruptGuard interrupt;
    try {
        const int level = Options.debugComLevel;
        if (portName.empty())
            LoadOptions();   // the known ports of the IDE
        Options.debugComLevel = level;
        Options.testMode = true;

        CVOKLinker linker;
        linker.Link(mainClass, WithClassLibrary(classPath));

        TDebugPort port;
        BrelkHost host(&linker);
        TSXComm comm(port, &host);
        host.ShowProgress(::isatty(STDERR_FILENO));
        TDownloadPlan plan;
        plan.stackAndHeapRoom = linker.StackAndHeapRoom();
        plan.stage = [&host](TDownloadStage s) {
            if (s == TDownloadStage::Resetting)
                host.EndProgress();
        };
        // The reset starts the program; a Run after it would only cross its first output,
        // which on a network line whose latency hides it from us cannot always be told from
        // the Run's echo.
        DownloadProgram(comm, ChoosePort(portName), linker.ImageBytes(), plan);

        bool stdinOpen = true;
        while (!host.Ended()) {
            host.CheckCancel();
            FeedTerminal(comm, stdinOpen);
            if (!port.WaitReadable(std::chrono::milliseconds(20))) {
                if (port.Gone() && !comm.HasReceivedBytes())
                    throw EError(IDE, 8, ECONNRESET);   // the module's end of the line has gone
                comm.CheckStalledMessage();
            }
            PollReceivedData(port, &comm, &linker);
        }
        std::fflush(stdout);
        if (host.Failed())
            return 2;
        if (const TUncaughtException* e = host.Exception()) {
            std::fprintf(stderr, "Exception: %s\n", e->className.empty() ? "(unknown)" : e->className.c_str());
            if (!e->sourceFile.empty())
                std::fprintf(stderr, "  at %s:%d\n", e->sourceFile.c_str(), e->line);
            return 1;
        }
        return 0;
    } catch (const EError& e) {
        std::fflush(stdout);
        std::fputs(e.FullText().c_str(), stderr);
        return 2;
    }
}
