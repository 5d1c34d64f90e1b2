// Walks one subcommand's arguments: options, their values, and the rest. A missing
// value is told on stderr as "brelk <command>: <option> needs <what>"; the command then
// exits with 2.
#pragma once

#include "Commands.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

class ArgumentReader {
public:
    ArgumentReader(const Arguments& args, const char* command) : args(args), command(command) {}

    // Moves to the next argument; false past the last.
    bool Next() { return ++index < args.size(); }
    const std::string& Current() const { return args[index]; }
    bool Is(std::initializer_list<std::string_view> names) const
    {
        for (std::string_view name : names)
            if (Current() == name) return true;
        return false;
    }
    bool IsOption() const { return !Current().empty() && Current()[0] == '-'; }
    // Takes the argument after the current option as its value.
    bool Value(std::string& out, const char* what)
    {
        if (index + 1 >= args.size()) {
            std::fprintf(stderr, "brelk %s: %s needs %s\n", command, Current().c_str(), what);
            return false;
        }
        out = args[++index];
        return true;
    }

private:
    const Arguments& args;
    const char* command;
    std::size_t index = static_cast<std::size_t>(-1);
};
