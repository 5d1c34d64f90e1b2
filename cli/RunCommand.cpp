// brelk run: the scripting form of the IDE's test mode. Link, find the module, download,
// start the program, and stream its terminal both ways until it ends.
#include "Commands.h"
#include "ClassPath.h"
#include "DeviceArguments.h"
#include "DeviceHost.h"

#include "BoardView.h"
#include "CVOKLinker.h"
#include "EError.h"
#include "ExecutionProfile.h"
#include "SimLine.h"
#include "DownloadSequence.h"
#include "TSXComm.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr std::size_t kProfileRows = 10;

const std::string kRunUsage = std::string(
    "Usage: brelk run MainClass --classpath \"DIR;DIR...\" [--port NAME] [--no-loopback]\n"
    "                 [--debug-com LEVEL] [--coverage FILE.info] [--profile]\n"
    "\n"
    "Links MainClass, finds the module, downloads the program and runs it. The program's\n"
    "terminal output goes to stdout; the characters read from stdin are queued for the\n"
    "program's Terminal input. At the end of stdin nothing more is queued and the program\n"
    "goes on (Terminal.getByte() then answers -1) until it ends or Ctrl+C.\n"
    "\n") +
    kDeviceOptionsUsage + kCountingOptionsUsage +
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

// The coverage and the profile of what the simulated module ran, also after an error or
// Ctrl+C (a program that never ends is covered as far as it went). Their own errors are
// told on stderr; the run's status stays.
bool ReportCounts(const TDeviceArguments& arguments, const CVOKLinker& linker)
{
    if (arguments.coverageFile.empty() && !arguments.profile)
        return true;
    const auto counts = SharedSimulatedBoard()->LatestCounts();
    if (!counts)
        return true;
    try {
        const TExecutionProfile profile(linker, counts->instructions, counts->entries);
        if (!arguments.coverageFile.empty())
            WriteLcovFile(arguments.coverageFile, profile);
        if (arguments.profile) {
            std::fflush(stdout);
            for (const std::string& line : ProfileText(profile, kProfileRows))
                std::fprintf(stderr, "%s\n", line.c_str());
        }
        return true;
    } catch (const EError& e) {
        std::fputs(e.FullText().c_str(), stderr);
        return false;
    }
}

} // namespace

int RunCommand(const Arguments& args)
{
    TDeviceArguments arguments;
    arguments.acceptsCounting = true;
    if (const int status = ReadDeviceArguments(args, "run", kRunUsage.c_str(), arguments); status >= 0)
        return status;
    const std::string& portName = arguments.portName;

    InterruptGuard interrupt;
    CVOKLinker linker;
    const auto finish = [&](int status) {
        std::fflush(stdout);
        // A tracefile that cannot be written fails a run that went well.
        return ReportCounts(arguments, linker) || status != 0 ? status : 2;
    };
    try {
        PrepareSimulatedBoard(arguments);
        const TCommOptions commOptions = PrepareDeviceOptions(arguments, true);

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
            return finish(2);
        if (const TUncaughtException* e = host.Exception()) {
            PrintUncaughtException(*e);
            return finish(1);
        }
        return finish(0);
    } catch (const EError& e) {
        std::fflush(stdout);
        std::fputs(e.FullText().c_str(), stderr);
        return finish(2);
    }
}
