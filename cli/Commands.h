// The brelk subcommands. Each takes its own arguments (after the subcommand's name),
// writes its output to stdout and its errors to stderr, and returns the exit status:
// 0 success, 2 for any error (the catalogue line on stderr).
#pragma once

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

int LinkCommand(const Arguments& args);
int RunCommand(const Arguments& args);
int DebugCommand(const Arguments& args);
int PortsCommand(const Arguments& args);
int IdentifyCommand(const Arguments& args);
int SimCommand(const Arguments& args);
int DapCommand(const Arguments& args);
