// brelk dap: the Debug Adapter Protocol on stdin and stdout, for editors that debug
// through it (VS Code, nvim-dap, dap-mode, Helix). See TDapAdapter.
#include "Commands.h"
#include "DapAdapter.h"
#include "DapChannel.h"
#include "DeviceHost.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

const char* const kDapUsage =
    "Usage: brelk dap\n"
    "\n"
    "Debugs a program on the module, or on the simulated module, for an editor that speaks\n"
    "the Debug Adapter Protocol on this program's stdin and stdout. Launch arguments:\n"
    "  mainClass    the main class (required)\n"
    "  classpath    folders holding the class files: \"DIR;DIR\" or a list of folders\n"
    "  port         /dev/ttyUSB0, rfc2217://host:port or sim; without it the known ports,\n"
    "               then the simulated module\n"
    "  board        a board file for the simulated module\n"
    "  stopOnEntry  stop at the first line of main\n"
    "  noDebug      run the program as brelk run does\n"
    "attach takes the same and debugs the program the module holds, without a download.\n"
    "Text typed in the editor's debug console while the program runs (or that names no\n"
    "variable while it is stopped) goes to the program's terminal, with a carriage\n"
    "return; the request terminalInput {text} sends text as it stands.\n"
    "Diagnostics go to stderr; stdout carries only the protocol.\n";

} // namespace

int DapCommand(const Arguments& args)
{
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(kDapUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "brelk dap: unknown argument '%s'\n\n%s", a.c_str(), kDapUsage);
        return 2;
    }
    // A client that closes its end makes writes fail, never end the process.
    std::signal(SIGPIPE, SIG_IGN);
    InterruptGuard interrupt;
    TDapChannel channel(STDIN_FILENO, STDOUT_FILENO);
    TDapAdapter adapter(channel);
    return adapter.Serve();
}
