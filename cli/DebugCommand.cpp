// brelk debug: link, download for debugging, and debug the program from commands on
// stdin (see TCommandLineDebugger).
#include "Commands.h"
#include "ClassPath.h"
#include "CommandLineDebugger.h"
#include "DeviceArguments.h"

#include "CVOKLinker.h"
#include "DownloadSequence.h"
#include "EError.h"
#include "TSXComm.h"

#include <unistd.h>

#include <cstdio>

namespace {

// The usage text is built at startup by appending the shared device options text and the exit
// status rules.
const std::string kDebugUsage = std::string(
    "Usage: brelk debug MainClass --classpath \"DIR;DIR...\" [--port NAME] [--no-loopback]\n"
    "       [--debug-com LEVEL]\n"
    "\n"
    "Links MainClass, finds the module, downloads the program for debugging and stops at\n"
    "the first line of main. Then reads commands from stdin, one a line:\n"
    "\n"
    "  break FILE:LINE  a breakpoint on the first line with code at or after LINE of FILE\n"
    "                   (a file name such as Main.java, or its path); six at most, the\n"
    "                   oldest goes first\n"
    "  clear            remove every breakpoint\n"
    "  run              run until a breakpoint, the end, or stop\n"
    "  step             to the next source line, into called methods\n"
    "  next             to the next source line of the same method, over calls\n"
    "  stop             stop the running program\n"
    "  stack, statics, memory   the call stack, the static variables, the memory use\n"
    "  help, quit\n"
    "\n"
    "Every stop prints \"Stopped at FILE:LINE in Class::method()\"; the end of the program\n"
    "prints \"Program ended\". The program's terminal output goes to stdout as it comes.\n"
    "While the program runs after run, stop and quit act at once and other commands wait\n"
    "for it to stop. The end of stdin quits once the commands before it are done.\n"
    "\n") +
    kDeviceOptionsUsage +
    "\n"
    "Exit status: 0 after quit or the program's end, 1 after an uncaught exception (its\n"
    "class, source file and line on stderr), 2 on any other error (its catalogue line on\n"
    "stderr), Ctrl+C included. A fault of the line (bytes no module sends, an answer that\n"
    "does not come or does not add up) ends the session with 2 at once.\n";

} // namespace

int DebugCommand(const Arguments& args)
{
    TDeviceArguments arguments;
    // ReadDeviceArguments gives 0 after help, 2 after a usage error and -1 when the command should
    // go on, so any status of zero or more is returned as it stands.
    if (const int status = ReadDeviceArguments(args, "debug", kDebugUsage.c_str(), arguments); status >= 0)
        return status;

    InterruptGuard interrupt;
    try {
        // Runs before PrepareDeviceOptions because a simulated-only option can set the port name
        // to the simulated module, and that name decides the connection options.
        PrepareSimulatedBoard(arguments);
        TCommOptions commOptions = PrepareDeviceOptions(arguments, false);
        // A script must not read a wrong answer as right: a fault of the line ends it.
        commOptions.strictLine = true;

        // Linking comes first: the download needs the linker's image bytes and its stack and heap
        // room, and the debugger needs the linker itself.
        CVOKLinker linker;
        linker.Link(arguments.mainClass, WithClassLibrary(arguments.classPath));

        TDebugPort port;
        TCommandLineDebugger debugger(linker, port);
        TSXComm comm(port, &debugger, SystemClock(), commOptions);
        // A progress display is shown only when stderr is a terminal.
        debugger.ShowProgress(::isatty(STDERR_FILENO));
        TDownloadPlan plan;
        plan.debug = true;
        plan.stackAndHeapRoom = linker.StackAndHeapRoom();
        // The progress display ends when the module is reset into debug mode, before the debugger
        // starts printing stops.
        plan.stage = [&debugger](TDownloadStage s) {
            if (s == TDownloadStage::Resetting)
                debugger.EndProgress();
        };
        DownloadProgram(comm, ChoosePort(arguments.portName), linker.ImageBytes(), plan);
        const int status = debugger.Debug(comm, STDIN_FILENO);
        // Flushing stdout before returning, or before the error text goes to stderr, keeps the
        // program's output ahead of the exit.
        std::fflush(stdout);
        return status;
    } catch (const EError& e) {
        std::fflush(stdout);
        std::fputs(e.FullText().c_str(), stderr);
        return 2;
    }
}
