// brelk: the command line of the Corvane Brelk tools.
#include "Commands.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kUsage =
    "Usage: brelk <command> [options]\n"
    "\n"
    "Tools for the Corvane Brelk module.\n"
    "\n"
    "Commands:\n"
    "  link      link a main class and the classes it uses into a VOK image\n"
    "  run       link, download and run a program on the module; its terminal on stdio\n"
    "  debug     link, download and debug a program: breakpoints and steps from stdin\n"
    "  ports     list the machine's serial ports\n"
    "  identify  test ports for a module and show what each one holds\n"
    "  sim       serve a simulated module as an RFC 2217 port or on a pseudo-terminal\n"
    "  dap       debug for an editor over the Debug Adapter Protocol on stdin/stdout\n"
    "\n"
    "Run 'brelk <command> --help' for the options of a command.\n";

struct Command {
    const char* name;
    int (*run)(const Arguments&);
};

const Command kCommands[] = {
    {"link", LinkCommand},
    {"run", RunCommand},
    {"debug", DebugCommand},
    {"ports", PortsCommand},
    {"identify", IdentifyCommand},
    {"sim", SimCommand},
    {"dap", DapCommand},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    Arguments args(argv + 2, argv + argc);
    for (const Command& command : kCommands)
        if (argv[1] == std::string(command.name))
            return command.run(args);
    std::fprintf(stderr, "brelk: unknown command '%s'\n\n%s", argv[1], kUsage);
    return 2;
}
