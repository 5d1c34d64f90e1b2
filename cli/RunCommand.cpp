// brelk run: the scripting form of the IDE's test mode. Link, find the module, download,
// start the program, and stream its terminal both ways until it ends.
#include "Commands.h"
#include "ClassPath.h"
#include "DeviceArguments.h"
#include "DeviceHost.h"

#include "CVOKLinker.h"
#include "EError.h"
#include "DownloadSequence.h"
#include "TSXComm.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>

namespace {

const std::string kRunUsage = std::string(
    "Usage: brelk run MainClass --classpath \"DIR;DIR...\" [--port NAME] [--no-loopback]\n"
    "       [--debug-com LEVEL]\n"
    "\n"
    "Links MainClass, finds the module, downloads the program and runs it. The program's\n"
    "terminal output goes to stdout; the characters read from stdin are queued for the\n"
    "program's Terminal input. At the end of stdin nothing more is queued and the program\n"
    "goes on (Terminal.getByte() then answers -1) until it ends or Ctrl+C.\n"
    "\n") +
    kDeviceOptionsUsage +
    "\n"
    "Exit status: 0 when the program ended, 1 after an uncaught exception (its class,\n"
    "source file and line on stderr), 2 on any other error (its catalogue line on\n"
    "stderr), Ctrl+C included.\n";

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
    TDeviceArguments arguments;
    if (const int status = ReadDeviceArguments(args, "run", kRunUsage.c_str(), arguments); status >= 0)
        return status;
    const std::string& portName = arguments.portName;

    InterruptGuard interrupt;
    try {
        PrepareSimulatedBoard(arguments);
        const TCommOptions commOptions = PrepareDeviceOptions(arguments, true);

        CVOKLinker linker;
        linker.Link(arguments.mainClass, WithClassLibrary(arguments.classPath));

        TDebugPort port;
        BrelkHost host(&linker);
        TSXComm comm(port, &host, SystemClock(), commOptions);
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
            ReceiveOnce(port, comm, linker);
        }
        std::fflush(stdout);
        if (host.Failed())
            return 2;
        if (const TUncaughtException* e = host.Exception()) {
            PrintUncaughtException(*e);
            return 1;
        }
        return 0;
    } catch (const EError& e) {
        std::fflush(stdout);
        std::fputs(e.FullText().c_str(), stderr);
        return 2;
    }
}
