/*
 * Works as a line-oriented debugger front end: it reads commands from a file descriptor, queues
 * the complete lines, and runs them against the debug session. Each pass of the Debug loop checks
 * for an end, polls the input, takes one message from the module while the program runs, and then
 * runs the queued commands. run, step, next and the views need a stopped program; the views read
 * the module under a time limit. Debug returns 0 when the program ends, after quit or when the
 * input is used up, 1 after an uncaught exception, and 2 when the session fails to start or the
 * debugging ends in another way.
 */
#include "CommandLineDebugger.h"

#include "DebugViews.h"
#include "LinkedSource.h"

#include "CVOKLinker.h"
#include "EError.h"
#include "RegularFile.h"
#include "TDeadline.h"
#include "TDebugPort.h"
#include "TSXComm.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>


namespace {

const char* const kCommands =
    "Commands: break FILE:LINE, clear, run, step, next, stop, stack, statics, memory, help, quit";

// A command is a few words: a longer line is no command, and must not fill the memory.
constexpr std::size_t kLineLimit = 4096;
// A view reads the module a window at a time; a module that answers each read slowly (or
// with references that lead on and on) must not hold the script longer than this.
constexpr std::chrono::milliseconds kViewLimit{30000};
// A source larger than this is no source a module program comes from.
constexpr std::size_t kSourceLimit = 16 * 1024 * 1024;

void Error(const std::string& text)
{
    // stdout is flushed first, so an error appears after the output that came before it when both
    // go to the same terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "brelk debug: %s\n", text.c_str());
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The lines of a source file; -1 when it cannot be read.
long LineCount(const std::string& path)
{
    const RegularFileContents file = ReadRegularFile(path, kSourceLimit);
    if (!file.Read()) return -1;
    const long newlines = std::count(file.bytes.begin(), file.bytes.end(), '\n');
    // A last line with no newline still counts: "a\nb" gives 2, and an empty file gives 0.
    return newlines + (!file.bytes.empty() && file.bytes.back() != '\n' ? 1 : 0);
}

} // namespace

TCommandLineDebugger::TCommandLineDebugger(CVOKLinker& linker, TDebugPort& port)
    : BrelkHost(&linker), linker(linker), port(port)
{
}

int TCommandLineDebugger::Debug(TSXComm& connection, int inputFd)
{
    comm = &connection;
    input = inputFd;
    session.StartDebugSession();
    if (!session.Active())
        return 2;
    for (;;) {
        CheckCancel();
        if (debugEnded) {
            std::fflush(stdout);
            if (exception) PrintUncaughtException(*exception);
            return exception ? 1 : 2;
        }
        if (ProgramEnded()) {
            std::puts("Program ended");
            std::fflush(stdout);
            return 0;
        }
        const bool running = comm->IsRunning();
        // While the program runs, the poll does not wait, so messages are taken promptly; while it
        // is stopped, the poll waits up to 50 ms for input.
        ReadInput(running ? 0 : 50);
        if (running)
            ReceiveOnce(port, *comm, linker);
        if (!RunPending())
            return 0;
    }
}

// A line can arrive over several reads, so unread bytes wait in `partial`. skippingLine throws
// away the rest of an overlong line up to its newline.
void TCommandLineDebugger::ReadInput(int waitMs)
{
    if (inputEnded) {
        if (waitMs > 0) ::poll(nullptr, 0, waitMs);
        return;
    }
    pollfd p{input, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return;
    char buffer[512];
    const ssize_t n = ::read(input, buffer, sizeof buffer);
    if (n <= 0) {
        inputEnded = true;
        // At the end of the input, a last line with no newline is still queued, unless it is blank
        // or is the tail of a skipped overlong line.
        if (!Trimmed(partial).empty() && !skippingLine) pending.push_back(partial);
        partial.clear();
        return;
    }
    partial.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1)) {
        if (!skippingLine)
            pending.push_back(partial.substr(0, end));
        // The newline ends any skipped line, so the line after it is read normally.
        skippingLine = false;
    }
    // The error is given once per overlong line; later reads of the same line keep clearing
    // `partial` until its newline comes.
    if (partial.size() > kLineLimit) {
        if (!skippingLine)
            Error("a line of more than " + std::to_string(kLineLimit) + " characters is no command: skipped");
        skippingLine = true;
        partial.clear();
    }
}

// Returns false after quit, or when the input is used up and nothing is left to do. userRun is
// true only for a run started by the run command, which lets a step over a call make every command
// wait.
bool TCommandLineDebugger::RunPending()
{
    while (!pending.empty() && !debugEnded && !ProgramEnded()) {
        const std::string line = Trimmed(pending.front());
        // While a run goes on only stop and quit jump the queue's wait; while a next runs
        // over a call everything waits.
        if (!comm->IsRunning())
            userRun = false;
        else if (!userRun || (line != "stop" && line != "quit"))
            return true;
        pending.pop_front();
        if (!Execute(line))
            return false;
    }
    // The end of the input quits once everything before it is done.
    return !(inputEnded && pending.empty() && !comm->IsRunning() && !debugEnded && !ProgramEnded());
}

// The line is split into up to three words; only break takes an argument, and a third word is
// always an error. The result is false only for quit.
bool TCommandLineDebugger::Execute(const std::string& line)
{
    std::istringstream words(line);
    std::string command, argument, extra;
    words >> command >> argument >> extra;
    if (command.empty())
        return true;
    const bool takesArgument = command == "break";
    if ((!takesArgument && !argument.empty()) || !extra.empty()) {
        Error(command + ": unexpected '" + (takesArgument ? extra : argument) + "'");
        return true;
    }
    const bool running = comm->IsRunning();
    const auto needStopped = [&] {
        if (running) Error(command + ": the program is running (stop it first)");
        return !running;
    };
    if (command == "quit") {
        return false;
    } else if (command == "help") {
        std::puts(kCommands);
    } else if (command == "break") {
        Break(argument);
    } else if (command == "clear") {
        session.ClearBreakpoints();
        std::puts("Breakpoints cleared");
    } else if (command == "run") {
        if (needStopped()) {
            session.Run();
            userRun = true;
        }
    } else if (command == "step") {
        if (needStopped()) session.StepInto();
    } else if (command == "next") {
        if (needStopped()) session.StepOver();
    } else if (command == "stop") {
        if (running)
            session.Stop();
        else
            Error("stop: the program is not running");
    } else if (command == "stack" || command == "statics" || command == "memory") {
        if (!needStopped()) return true;
        const TDebugView view = command == "stack" ? TDebugView::Stack
                                : command == "statics" ? TDebugView::Statics : TDebugView::Memory;
        try {
            // The view's reads happen inside the Within block, under a deadline of kViewLimit that
            // carries the error IDE 22. Any EError is reported, and the debugger goes on.
            const TDeadline deadline(SystemClock(), kViewLimit, EError(IDE, 22));
            std::vector<std::string> lines;
            {
                const TSXComm::Within within(*comm, deadline);
                lines = DebugViewLines(view, *comm, linker, session.CurrentPc());
            }
            for (const std::string& text : lines)
                std::puts(text.c_str());
        } catch (const EError& error) {
            error.ReportError();
        }
    } else {
        Error("unknown command '" + command + "'. " + kCommands);
    }
    std::fflush(stdout);
    return true;
}

// The file and line are split at the last colon, so a file name may itself hold colons. Up to 9
// digits are read as the number, longer runs of digits become LONG_MAX, and anything else becomes
// 0, a usage error. Example: "Main.java:0012" gives 12, and "Main.java:0" is rejected.
void TCommandLineDebugger::Break(const std::string& argument)
{
    const auto colon = argument.rfind(':');
    const std::string number = colon == std::string::npos ? std::string() : argument.substr(colon + 1);
    const bool digits = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
    // Any count of digits is a line; one past every file's end is as good as any larger.
    const long line = digits && number.size() <= 9 ? std::strtol(number.c_str(), nullptr, 10) : digits ? LONG_MAX : 0;
    if (colon == std::string::npos || colon == 0 || line <= 0) {
        Error("break needs FILE:LINE ('" + argument + "')");
        return;
    }
    const std::string file = argument.substr(0, colon);
    const std::string path = SourceFor(file);
    if (path.empty()) {
        Error("break: no class of the program comes from '" + file + "'");
        return;
    }
    const long lines = LineCount(path);
    if (lines >= 0 && line > lines) {
        Error("break: line " + number + " is past the end of " + SourceShortName(path) + " (" + std::to_string(lines) +
              " lines)");
        return;
    }
    if (lines < 0 && line > 65535) {   // a file that could not be counted, and no line of one
        Error("break: line " + number + " is past the end of " + SourceShortName(path));
        return;
    }
    // The list is copied before the toggle, so it can be checked for a breakpoint already on the
    // same line and for the one dropped when the list is full.
    const std::vector<TBreakpoint> before = session.Breakpoints();
    int breakable = 0;
    try {
        breakable = linker.FindBreakableLine(path, static_cast<int>(line));
    } catch (const EError&) {
        Error("break: no code at or after " + argument);
        return;
    }
    for (const TBreakpoint& b : before)
        if (b.path == path && b.line == breakable) {
            std::printf("Breakpoint already at %s:%d\n", SourceShortName(path).c_str(), breakable);
            return;
        }
    session.ToggleBreakpointAt(path, static_cast<int>(line));
    const std::vector<TBreakpoint>& now = session.Breakpoints();
    // The new breakpoint is expected at the front of the list; if it is not there, nothing more is
    // printed.
    if (now.empty() || now.front().path != path || now.front().line != breakable)
        return;   // not added: the session reported why
    std::printf("Breakpoint at %s:%d", SourceShortName(path).c_str(), breakable);
    // If the list was already full before this breakpoint, its last entry is the one that was
    // dropped.
    if (before.size() == TDebugSession::kMaxBreakpoints)
        std::printf(" (%d at most: %s:%d dropped)", TDebugSession::kMaxBreakpoints, SourceShortName(before.back().path).c_str(),
                    before.back().line);
    std::putchar('\n');
}

bool TCommandLineDebugger::ShowCurrentLine(const std::string& path, int line)
{
    if (!ProgramEnded()) {
        std::printf("Stopped at %s:%d in %s\n", SourceShortName(path).c_str(), line, MethodAt(session.CurrentPc()).c_str());
        std::fflush(stdout);
    }
    return true;
}

void TCommandLineDebugger::EndDebug()
{
    debugEnded = true;
    session.End();
}

std::string TCommandLineDebugger::SourceFor(const std::string& file) const
{
    return LinkedSourceFor(linker, file);
}

std::string TCommandLineDebugger::MethodAt(int pc) const
{
    // As the linker finds a pc's method: the last method laid out at or below it.
    for (int i = linker.ClassCount() - 1; i >= 0; --i) {
        const CJavaClass& c = linker.ClassAt(i);
        try {
            // ClassOffset throws for a class that has no place in the linked image, and such a
            // class is passed over.
            linker.ClassOffset(c);
        } catch (const EError&) {
            continue;   // loaded after the link: not in the image
        }
        // The first method, scanning backwards, whose code starts at or below pc is taken as the
        // one that holds it.
        for (int m = c.MethodCount() - 1; m >= 0; --m)
            if (c.CodeOffset(m) <= pc)
                return c.DottedName() + "::" + c.MethodName(m) + "()";
    }
    return "?";
}
