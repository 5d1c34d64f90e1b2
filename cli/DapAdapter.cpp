/*
 * Serves the Debug Adapter Protocol over a channel for one program on a module. Serve reads JSON
 * messages and Dispatch checks each request and calls its handler, which fills the response body
 * and may set then, an action run only after the response is sent; AfterModule then turns the
 * session's state into stopped, exited and terminated events. Requests must come in phase order:
 * initialize, then launch or attach, then configurationDone, after which the program runs, steps
 * and stops until it ends. Stack frames and variable handles are built on demand by Refresh from
 * the data view, and ResumeWith drops them each time the program goes on.
 */
#include "DapAdapter.h"

#include "ClassPath.h"
#include "LinkedSource.h"

#include "CVOKLinker.h"
#include "DebugText.h"
#include "DownloadSequence.h"
#include "EError.h"
#include "TDebugMethod.h"
#include "TDebugPort.h"
#include "TSXComm.h"

#include <algorithm>

namespace {

using Json = nlohmann::json;

// Error ids of the error responses: the catalogue entry, as category * 1000 + code.
int ErrorId(const EError& e)
{
    // Packs the catalogue entry into one number: a category of 4 with code 61 gives 4061. Ids stay
    // distinct only while codes stay below 1000.
    return e.Category() * 1000 + e.Code();
}

// A missing key and a null value read as "" unless required, so callers cannot tell them from an
// empty string; a value of any other type throws even when the argument is optional.
std::string Text(const Json& arguments, const char* key, const std::string& command, bool required)
{
    const auto found = arguments.find(key);
    if (found == arguments.end() || found->is_null()) {
        if (required) throw EError(IDE, 61, command + " needs the argument " + key);
        return {};
    }
    if (!found->is_string()) throw EError(IDE, 61, command + ": " + key + " must be a string");
    return found->get<std::string>();
}

// Absent or null reads as false; only a JSON boolean is accepted, so a string "true" or the number
// 1 throws IDE 61.
bool Flag(const Json& arguments, const char* key, const std::string& command)
{
    const auto found = arguments.find(key);
    if (found == arguments.end() || found->is_null()) return false;
    if (!found->is_boolean()) throw EError(IDE, 61, command + ": " + key + " must be true or false");
    return found->get<bool>();
}

// Always required: a missing key, a string or a fractional number such as 2.5 all throw the same
// "needs the number" error.
long long Number(const Json& arguments, const char* key, const std::string& command)
{
    const auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_number_integer())
        throw EError(IDE, 61, command + " needs the number " + key);
    return found->get<long long>();
}

// A class path as a string of folders separated by ';' or as a list of folders.
std::string ClassPathArgument(const Json& arguments, const std::string& command)
{
    // A list is joined with ';', so ["lib", "src"] gives "lib;src"; an empty list gives "", the
    // same as no class path at all.
    const auto found = arguments.find("classpath");
    if (found == arguments.end() || found->is_null()) return {};
    if (found->is_string()) return found->get<std::string>();
    if (!found->is_array()) throw EError(IDE, 61, command + ": classpath must be a string or a list of folders");
    std::string path;
    for (const Json& folder : *found) {
        if (!folder.is_string()) throw EError(IDE, 61, command + ": classpath must be a string or a list of folders");
        path += (path.empty() ? "" : ";") + folder.get<std::string>();
    }
    return path;
}

// The parts of an expression: a name, then .field and [index] steps ("a.b[2].c").
std::vector<std::string> ExpressionSteps(const std::string& expression)
{
    // Tracing "a.b[2].c": '.' ends "a", '[' ends "b" and starts "[", then "[2]" is ended by the
    // next '.', and "c" closes it, giving a, b, [2], c. Spaces are dropped anywhere, empty pieces
    // such as those in "a..b" are skipped, and index steps keep their brackets, so they must match
    // a child's name exactly.
    std::vector<std::string> steps;
    std::string current;
    for (char c : expression) {
        if (c == '.' || c == '[') {
            if (!current.empty()) steps.push_back(current);
            current = c == '[' ? "[" : "";
        } else if (c != ' ') {
            current += c;
        }
    }
    if (!current.empty()) steps.push_back(current);
    return steps;
}

// " at Shapes.java:12", or nothing where the exception's place is unknown.
std::string Where(const TUncaughtException& e)
{
    // Only the file's short name is shown, never the full path.
    return e.sourceFile.empty() ? std::string() : " at " + SourceShortName(e.sourceFile) + ":" + std::to_string(e.line);
}

// Expands the line first so its children exist; an expansion error is not passed on here, so the
// lookup just finds nothing. The first child with the name wins.
TDebugLine* ChildNamed(TDebugLine& line, const std::string& name)
{
    ExpandShowingError(line);
    for (const auto& child : line.Children())
        if (VariableOf(*child).name == name) return child.get();
    return nullptr;
}

} // namespace

// AppendStatus and AppendText below turn what the status sink receives into output events on the
// channel.
TDapAdapter::TDapAdapter(TDapChannel& channel) : channel(channel)
{
    SetStatusSink(this);
}

// Unregisters first, so nothing written while members are torn down reaches a channel that may be
// going away.
TDapAdapter::~TDapAdapter()
{
    SetStatusSink(nullptr);
    // The data view refers to the connection and the linker: it lets them go first.
    view.Disconnect();
}

int TDapAdapter::Serve()
{
    // Each turn reads, answers every complete message, then polls the module once; it ends on
    // disconnect, Ctrl+C, a closed output or an input that ended without a disconnect.
    while (!done) {
        if (InterruptGuard::Interrupted()) break;
        // No wait while the program runs or a run without debugging is still going, so the loop
        // keeps polling the module; otherwise it waits up to 50 for client input.
        channel.Read(Running() || (noDebug && phase != Phase::Ended && comm) ? 0 : 50);
        // Drains every message already complete, so a burst of requests is answered before the
        // module is polled again.
        for (;;) {
            std::optional<Json> message;
            try {
                message = channel.Next();
            } catch (const EError& e) {
                // No request to answer: the client learns of it on its console.
                Output("console", e.FullText());
                continue;
            }
            if (!message) break;
            Dispatch(*message);
            if (done) break;
        }
        // An input that ends without disconnect leaves done false and ends the loop all the same.
        if (channel.OutputGone() || (channel.InputEnded() && !done)) break;
        ReceiveWhileRunning();
    }
    // A program that was only attached to, or that disconnect chose to leave running, keeps
    // running; otherwise a running program is stopped before the adapter returns.
    if (comm && !connectionEnded && comm->IsRunning() && !attached) {
        try {
            comm->Stop();
        } catch (const EError&) {
            // The module is going away with the connection anyway.
        }
    }
    return 0;
}

// ---- Messages ----

void TDapAdapter::Dispatch(const Json& message)
{
    // The table is built once; each handler takes the arguments and the body to fill.
    static const std::map<std::string, Handler> handlers{
        {"initialize", &TDapAdapter::Initialize},
        {"launch", &TDapAdapter::Launch},
        {"attach", &TDapAdapter::Attach},
        {"setBreakpoints", &TDapAdapter::SetBreakpoints},
        {"setExceptionBreakpoints", &TDapAdapter::SetExceptionBreakpoints},
        {"configurationDone", &TDapAdapter::ConfigurationDone},
        {"continue", &TDapAdapter::Continue},
        {"next", &TDapAdapter::Next},
        {"stepIn", &TDapAdapter::StepIn},
        {"stepOut", &TDapAdapter::StepOut},
        {"pause", &TDapAdapter::Pause},
        {"threads", &TDapAdapter::Threads},
        {"stackTrace", &TDapAdapter::StackTrace},
        {"scopes", &TDapAdapter::Scopes},
        {"variables", &TDapAdapter::Variables},
        {"evaluate", &TDapAdapter::Evaluate},
        {"exceptionInfo", &TDapAdapter::ExceptionInfo},
        {"terminalInput", &TDapAdapter::TerminalInput},
        {"terminate", &TDapAdapter::Terminate},
        {"disconnect", &TDapAdapter::Disconnect},
    };
    // A message with no type, or a type that is not a string, is not skipped here and fails the
    // check below with an error response instead.
    const auto type = message.find("type");
    if (type != message.end() && type->is_string() && *type != "request")
        return;   // the client's responses and events: this adapter asks nothing of it
    // Handlers leave the body empty when the response needs none, and Respond then sends no body.
    Json body = Json::object();
    // Cleared so an action left from an earlier request never runs after this one.
    then = nullptr;
    try {
        const auto command = message.find("command");
        if (type == message.end() || !message.contains("seq") || !message["seq"].is_number_integer() ||
            command == message.end() || !command->is_string())
            throw EError(IDE, 61, "a request needs its seq, type and command");
        const auto arguments = message.find("arguments");
        // Absent or null arguments become an empty object, so handlers always get an object to
        // search.
        if (arguments != message.end() && !arguments->is_object() && !arguments->is_null())
            throw EError(IDE, 61, command->get<std::string>() + ": its arguments must be an object");
        const auto handler = handlers.find(command->get<std::string>());
        // An unknown command is answered with IDE 62 and the command's name.
        if (handler == handlers.end())
            throw EError(IDE, 62, command->get<std::string>());
        const Json none = Json::object();
        (this->*handler->second)(arguments != message.end() && arguments->is_object() ? *arguments : none, body);
    } catch (const EError& e) {
        // A handler may set then before it throws; clearing it keeps a failed request from acting.
        then = nullptr;
        Respond(message, false, Json::object(), e.Message(), ErrorId(e));
        return;
    }
    // The response goes out before the action, so any event the action sends, such as initialized
    // or stopped, follows it.
    Respond(message, true, std::move(body));
    if (!then) return;
    // The action is moved out first, so then is empty while it runs and afterwards.
    const auto action = std::move(then);
    then = nullptr;
    try {
        action();
    } catch (const EError& e) {
        // The request was already answered with success, so a failing action is only reported as
        // status text, which reaches the client as a console line.
        e.ReportError();
    }
    // Runs after the action so a stop or end the action caused is reported at once.
    AfterModule();
}

void TDapAdapter::Respond(const Json& request, bool success, Json body, const std::string& message, int errorId)
{
    Json response{{"type", "response"}, {"success", success}};
    const auto seq = request.find("seq");
    // A request without an integer seq is answered with request_seq 0, and one without a string
    // command with an empty command.
    response["request_seq"] = seq != request.end() && seq->is_number_integer() ? seq->get<long long>() : 0;
    const auto command = request.find("command");
    response["command"] = command != request.end() && command->is_string() ? command->get<std::string>() : "";
    if (!success) {
        response["message"] = message;
        // On failure the handler's body is replaced by the error object, whose id comes from
        // ErrorId.
        body = Json{{"error", {{"id", errorId}, {"format", message}, {"showUser", true}}}};
    }
    if (!body.empty()) response["body"] = std::move(body);
    channel.Send(std::move(response));
}

void TDapAdapter::SendEvent(const std::string& event, Json body)
{
    Json message{{"type", "event"}, {"event", event}};
    // An empty body is left out of the event.
    if (!body.empty()) message["body"] = std::move(body);
    channel.Send(std::move(message));
}

void TDapAdapter::Output(const std::string& category, const std::string& text)
{
    SendEvent("output", {{"category", category}, {"output", text}});
}

void TDapAdapter::AppendStatus(const std::string& line, std::unique_ptr<TLineInfo>)
{
    Output("console", line + "\n");
}

void TDapAdapter::AppendText(const std::string& text)
{
    Output("stdout", text);
}

void TDapAdapter::Require(bool holds, const std::string& command, const char* why) const
{
    // Every rejected request gets IDE 63 with the command and the reason.
    if (!holds) throw EError(IDE, 63, command, why);
}

bool TDapAdapter::Stopped()
{
    // The exception stop does not count here; handlers that accept it check Phase::ExceptionStop
    // themselves.
    return phase == Phase::Configured && !noDebug && session.State() == TDebugState::Stopped;
}

bool TDapAdapter::Running()
{
    // False before launch and after the module ends debugging, even if comm still exists.
    return comm && !connectionEnded && comm->IsRunning();
}

// ---- Start ----

void TDapAdapter::Initialize(const Json& arguments, Json& body)
{
    // Only the first initialize is accepted.
    Require(phase == Phase::New, "initialize", "the session is initialized already");
    // Lines start at 1 unless the client says otherwise; an explicit null also counts as false, so
    // it selects zero-based lines.
    linesStartAt1 = !arguments.contains("linesStartAt1") || Flag(arguments, "linesStartAt1", "initialize");
    phase = Phase::Initialized;
    body = Json{
        {"supportsConfigurationDoneRequest", true},
        {"supportsTerminateRequest", true},
        {"supportTerminateDebuggee", true},
        {"supportsEvaluateForHovers", true},
        {"supportsExceptionInfoRequest", true},
        {"supportsFunctionBreakpoints", false},
        {"supportsConditionalBreakpoints", false},
        {"supportsHitConditionalBreakpoints", false},
        {"supportsSetVariable", false},
        {"supportsStepBack", false},
        {"supportsRestartRequest", false},
        {"supportsDelayedStackTraceLoading", false},
        {"exceptionBreakpointFilters", Json::array()},
    };
}

void TDapAdapter::Launch(const Json& arguments, Json&)
{
    Require(phase == Phase::Initialized, "launch", "it must follow initialize, once");
    // Without debugging no session is started and the program runs straight after the download.
    noDebug = Flag(arguments, "noDebug", "launch");
    Start(arguments, true);
}

void TDapAdapter::Attach(const Json& arguments, Json&)
{
    Require(phase == Phase::Initialized, "attach", "it must follow initialize, once");
    // Marks the program as one to leave running when the adapter ends, unless disconnect asks to
    // terminate it.
    attached = true;
    Start(arguments, false);
}

// The phase changes only at the end, so any throw along the way leaves it Initialized and the
// client may send launch or attach again. The main class is resolved, the program linked, a
// connection made, the image downloaded or skipped, and then the debug session started.
void TDapAdapter::Start(const Json& arguments, bool download)
{
    const std::string command = download ? "launch" : "attach";
    device.mainClass = Text(arguments, "mainClass", command, true);
    device.classPath = ClassPathArgument(arguments, command);
    device.portName = Text(arguments, "port", command, false);
    device.boardFile = Text(arguments, "board", command, false);
    stopOnEntry = Flag(arguments, "stopOnEntry", command);
    if (!ResolveMainClass(device.mainClass, device.classPath, "dap"))
        throw EError(IDE, 61, command + ": mainClass names no class file that can be read");
    PrepareSimulatedBoard(device);
    const TCommOptions commOptions = PrepareDeviceOptions(device, noDebug);

    auto newLinker = std::make_unique<CVOKLinker>();
    newLinker->Link(device.mainClass, WithClassLibrary(device.classPath));
    // The linker is kept only after Link succeeds.
    linker = std::move(newLinker);
    port = std::make_unique<TDebugPort>();
    comm = std::make_unique<TSXComm>(*port, this, SystemClock(), commOptions);
    TDownloadPlan plan;
    plan.debug = !noDebug;
    // Attach reuses the program already on the module and only connects to it.
    plan.skipDownload = !download;
    plan.stackAndHeapRoom = linker->StackAndHeapRoom();
    DownloadProgram(*comm, ChoosePort(device.portName), linker->ImageBytes(), plan);
    if (!noDebug) {
        session.StartDebugSession();
        // The session reports its own failure on the console; the request just gets a short error
        // pointing there.
        if (!session.Active())
            throw EError(IDE, 63, command, "the module did not start debugging (the console tells why)");
    }
    phase = Phase::Launched;
    // Sent after the response, so the client configures breakpoints only once launch has been
    // answered.
    then = [this] { SendEvent("initialized"); };
}

void TDapAdapter::ConfigurationDone(const Json&, Json&)
{
    Require(phase == Phase::Launched, "configurationDone", "it must follow launch or attach, once");
    phase = Phase::Configured;
    // With stopOnEntry the stop after the reset is reported as an entry; otherwise the program
    // runs until a breakpoint.
    then = [this] {
        // Without debugging the program runs from the launch; its end, which may have come
        // already, is told once the client is configured (after this action).
        if (noDebug) return;
        if (stopOnEntry) {
            SendEvent("stopped", {{"reason", "entry"}, {"threadId", kThreadId}, {"allThreadsStopped", true}});
            // Marks the entry stop as reported, so AfterModule does not send a second stopped
            // event for it.
            stopsReported = stopsShown;
        } else {
            ResumeWith("breakpoint");
            session.Run();
        }
    };
}

// ---- Breakpoints ----

void TDapAdapter::SetBreakpoints(const Json& arguments, Json& body)
{
    // Breakpoints need the linker to map lines and an active debug session, so they are rejected
    // before launch and without debugging.
    Require(linker && !noDebug && (phase == Phase::Launched || phase == Phase::Configured), "setBreakpoints",
            "the program must be launched for debugging");
    const auto source = arguments.find("source");
    if (source == arguments.end() || !source->is_object())
        throw EError(IDE, 61, "setBreakpoints needs its source");
    const std::string clientPath = Text(*source, "path", "setBreakpoints", true);
    std::vector<int> lines;
    // The breakpoints list is read first and the older lines list only when it is absent; with
    // neither, the list is empty and the source's breakpoints are simply cleared.
    if (const auto requested = arguments.find("breakpoints"); requested != arguments.end()) {
        if (!requested->is_array()) throw EError(IDE, 61, "setBreakpoints: breakpoints must be a list");
        for (const Json& b : *requested) {
            if (!b.is_object()) throw EError(IDE, 61, "setBreakpoints: a breakpoint must be an object");
            lines.push_back(static_cast<int>(Number(b, "line", "setBreakpoints")));
        }
    } else if (const auto old = arguments.find("lines"); old != arguments.end() && old->is_array()) {
        for (const Json& line : *old) {
            if (!line.is_number_integer()) throw EError(IDE, 61, "setBreakpoints: lines must be numbers");
            lines.push_back(line.get<int>());
        }
    }
    // Remembers the client's spelling of the path so stack frames point back to the file it
    // opened.
    const std::string path = LinkedSourceFor(*linker, clientPath);
    if (!path.empty()) clientPaths[path] = clientPath;
    // The source's breakpoints are replaced: the old ones go first.
    for (const TBreakpoint& b : std::vector<TBreakpoint>(session.Breakpoints()))
        if (b.path == path) session.ToggleBreakpointAt(b.path, b.line);
    Json results = Json::array();
    for (int requested : lines) {
        const int line = linesStartAt1 ? requested : requested + 1;
        Json result{{"verified", false}, {"line", requested}};
        int breakable = 0;
        try {
            // A source the linker does not know gives each requested line IDE 19, returned as an
            // unverified breakpoint rather than a failed request.
            if (path.empty()) throw EError(IDE, 19, clientPath);
            breakable = linker->FindBreakableLine(path, line);
        } catch (const EError& e) {
            result["message"] = e.Is(IDE, 20) ? "No code at or after this line." : e.Message();
            results.push_back(result);
            continue;
        }
        const auto& table = session.Breakpoints();
        // Two requested lines may resolve to the same breakable line; the second finds it set and
        // does not toggle it, which would remove it again.
        const bool there = std::any_of(table.begin(), table.end(),
                                       [&](const TBreakpoint& b) { return b.path == path && b.line == breakable; });
        // A line already set does not count against the session's limit; a new one past the limit
        // is returned unverified.
        if (!there && table.size() >= static_cast<std::size_t>(TDebugSession::kMaxBreakpoints)) {
            result["message"] = "The module holds six breakpoints at most; remove one to set this one.";
            results.push_back(result);
            continue;
        }
        if (!there) session.ToggleBreakpointAt(path, line);
        // Ids are kept per source and breakable line, so a breakpoint that stays where it was
        // keeps its id across requests.
        auto [id, added] = breakpointIds.emplace(std::make_pair(path, breakable), nextBreakpointId);
        if (added) ++nextBreakpointId;
        // Reports the line the breakpoint actually landed on, converted back to the client's
        // numbering.
        result = Json{{"id", id->second}, {"verified", true}, {"line", linesStartAt1 ? breakable : breakable - 1},
                      {"source", {{"path", clientPath}}}};
        results.push_back(result);
    }
    body["breakpoints"] = std::move(results);
    // A running program would not see the new table until it stopped, so it is sent after the
    // response.
    if (Running()) then = [this] { SendBreakpointsNow(); };
}

// A running program takes the new table at once: stopped, given it, and run on.
void TDapAdapter::SendBreakpointsNow()
{
    // Stops, sends and runs again in that order; an error in any step is reported by Dispatch and
    // may leave the program stopped.
    comm->Stop();
    session.SendBreakpoints();
    comm->Run();
}

void TDapAdapter::SetExceptionBreakpoints(const Json&, Json&)
{
    // An uncaught exception always stops the program; there is nothing to choose.
}

// ---- Running and stepping ----

void TDapAdapter::ResumeWith(const char* reason)
{
    // The reason goes into the next stopped event, and awaitingStop makes AfterModule report the
    // next stop even when no new line was shown. Handles and frames point into the view of the
    // last stop, so they are dropped before the program moves.
    stopReason = reason;
    awaitingStop = true;
    viewFresh = false;
    handles.Clear();
    frames.clear();
}

void TDapAdapter::Step(const char* command, std::function<void()> step)
{
    // The check happens now, but the step runs only after the response is sent.
    Require(Stopped() || phase == Phase::ExceptionStop, command, "the program is not stopped");
    // After an uncaught exception the program has ended on the module: going on ends it here.
    then = [this, step = std::move(step)] {
        // After an exception stop the module has already ended the program, so any step reports
        // exit code 1.
        if (phase == Phase::ExceptionStop) return EndProgram(1);
        step();
    };
}

void TDapAdapter::Continue(const Json&, Json& body)
{
    Step("continue", [this] {
        ResumeWith("breakpoint");
        session.Run();
    });
    // The single thread is the whole program, so all of it continues.
    body["allThreadsContinued"] = true;
}

void TDapAdapter::Next(const Json&, Json&)
{
    Step("next", [this] {
        ResumeWith("step");
        session.StepOver();
    });
}

void TDapAdapter::StepIn(const Json&, Json&)
{
    Step("stepIn", [this] {
        ResumeWith("step");
        session.StepInto();
    });
}

void TDapAdapter::StepOut(const Json&, Json&)
{
    Step("stepOut", [this] {
        // Refresh rebuilds the frames here because a resume may have dropped them.
        Refresh();
        // frames[1].returnPc is where the current method returns into its caller; with only one
        // frame it is 0.
        const int returnPc = frames.size() >= 2 ? frames[1].returnPc : 0;
        ResumeWith("step");
        // main has no caller: its end is where stepping out of it goes.
        if (returnPc > 0) session.StepOut(static_cast<std::uint32_t>(returnPc));
        else session.Run();
    });
}

void TDapAdapter::Pause(const Json&, Json&)
{
    // Only a program that is running under debugging can be paused.
    Require(phase == Phase::Configured && !noDebug && Running(), "pause", "the program is not running");
    then = [this] {
        // The stop the session makes is reported with reason pause.
        ResumeWith("pause");
        session.Stop();
    };
}

void TDapAdapter::ReceiveWhileRunning()
{
    // Without debugging there is no session state to ask, so the module is polled until the run
    // has ended.
    const bool receiving = noDebug ? phase != Phase::Ended && comm != nullptr : Running();
    if (!receiving) return;
    try {
        ReceiveOnce(*port, *comm, *linker);
    } catch (const EError& e) {
        // A failed receive means the connection is lost; the program is ended with exit code 2 and
        // the adapter goes on answering the client.
        e.ReportError();
        connectionEnded = true;
        EndProgram(2);
        return;
    }
    // A receive may have stopped or ended the program, which AfterModule reports.
    AfterModule();
}

void TDapAdapter::EndDebug()
{
    // Only records the end; AfterModule decides whether it was an exception stop or an exit.
    connectionEnded = true;
    session.End();
}

void TDapAdapter::TestModeEnd(const TUncaughtException* e)
{
    // The exception is copied, so the pointer need not outlive the call.
    runEnded = true;
    if (e) exception = *e;
}

void TDapAdapter::AfterModule()
{
    // Nothing more is reported once the program has ended or is held at an exception.
    if (phase == Phase::Ended || phase == Phase::ExceptionStop) return;
    if (noDebug) {
        // The end of a run without debugging waits until the client is configured, so exited never
        // comes before configurationDone.
        if (!runEnded || phase != Phase::Configured) return;
        if (exception) {
            Output("stderr", "Exception: " + exception->className + "\n");
            if (!exception->sourceFile.empty())
                Output("stderr", "  at " + exception->sourceFile + ":" + std::to_string(exception->line) + "\n");
        }
        // Exit code 1 after an exception, 2 after a failed run, 0 otherwise.
        return EndProgram(exception ? 1 : runFailed ? 2 : 0);
    }
    if (connectionEnded) {
        // A lost connection with no exception counts as a failure with exit code 2.
        if (!exception) return EndProgram(2);
        // An uncaught exception is held as a stop so the client can look at it; the next step ends
        // the program.
        phase = Phase::ExceptionStop;
        SendEvent("stopped", {{"reason", "exception"},
                              {"description", "Exception: " + exception->className},
                              {"text", exception->className + Where(*exception)},
                              {"threadId", kThreadId},
                              {"allThreadsStopped", true}});
        return;
    }
    if (programEnded) return EndProgram(0);
    if (phase != Phase::Configured || session.State() != TDebugState::Stopped) return;
    // A stop is reported only once: when no new line was shown since the last report and no resume
    // is waiting for one, there is nothing new.
    if (stopsShown == stopsReported && !awaitingStop) return;
    Json body{{"threadId", kThreadId}, {"allThreadsStopped", true}};
    std::string reason = stopReason.empty() ? "breakpoint" : stopReason;
    // A stop at a breakpoint's address is reported as a breakpoint whatever the resume asked for;
    // with several at the same address, the last one's id is sent.
    for (const TBreakpoint& b : session.Breakpoints()) {
        if (static_cast<int>(b.address) != session.CurrentPc()) continue;
        reason = "breakpoint";
        const auto id = breakpointIds.find({b.path, b.line});
        if (id != breakpointIds.end()) body["hitBreakpointIds"] = Json::array({id->second});
    }
    body["reason"] = reason;
    stopsReported = stopsShown;
    awaitingStop = false;
    stopReason.clear();
    viewFresh = false;
    SendEvent("stopped", std::move(body));
}

void TDapAdapter::EndProgram(int exitCode)
{
    // Runs once: exited and terminated are never sent twice.
    if (phase == Phase::Ended) return;
    phase = Phase::Ended;
    SendEvent("exited", {{"exitCode", exitCode}});
    SendEvent("terminated");
}

bool TDapAdapter::ShowCurrentLine(const std::string&, int)
{
    // Each stop the session shows bumps this count, which AfterModule compares with stopsReported.
    ++stopsShown;
    return true;
}

// ---- The stopped program ----

void TDapAdapter::Threads(const Json&, Json& body)
{
    // The module runs one thread, always reported with kThreadId.
    body["threads"] = Json::array({{{"id", kThreadId}, {"name", "main"}}});
}

std::string TDapAdapter::ClientPath(const std::string& source) const
{
    const auto found = clientPaths.find(source);
    // A source never named by setBreakpoints falls back to its linked path.
    return found != clientPaths.end() ? found->second : source;
}

void TDapAdapter::Refresh()
{
    // Built once per stop; ResumeWith clears viewFresh so the next stop is read again.
    if (viewFresh) return;
    handles.Clear();
    frames.clear();
    int line = 0, javaPc = 0;
    linker->TranslatePc(session.CurrentPc(), line, javaPc);
    view.SetConnection(comm.get(), linker.get());
    view.Refresh(javaPc);
    const auto& lines = view.StackRoot().Children();
    // Walked from the last child, so frames[0] is the method at the current pc and each later
    // entry is its caller.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const auto* method = dynamic_cast<const TDebugMethod*>((*it)->Node());
        if (!method) continue;
        TDapFrame frame;
        frame.line = it->get();
        frame.name = (*it)->Text();
        frame.returnPc = method->Frame().returnPc;
        // A caller stands on its call, whose last byte is just before the return address
        // (the return address itself may be the next line's first instruction).
        const int pc = frames.empty() ? session.CurrentPc() : frame.returnPc - 1;
        try {
            int callerJavaPc = 0;
            frame.path = linker->TranslatePc(pc, frame.lineNumber, callerJavaPc);
        } catch (const EError&) {
            // A method without a line table: shown without a place.
        }
        // A frame whose place could not be found keeps an empty path and is shown without a
        // source.
        frames.push_back(std::move(frame));
    }
    viewFresh = true;
}

void TDapAdapter::StackTrace(const Json& arguments, Json& body)
{
    Require(Stopped() || phase == Phase::ExceptionStop, "stackTrace", "the program is not stopped");
    Json stack = Json::array();
    // An exception stop has no live stack, so one frame is built from where the exception was
    // thrown.
    if (phase == Phase::ExceptionStop) {
        Json frame{{"id", 1}, {"name", "throw " + exception->className}, {"line", exception->line}, {"column", 0}};
        if (!exception->sourceFile.empty())
            frame["source"] = {{"name", SourceShortName(exception->sourceFile)},
                               {"path", ClientPath(exception->sourceFile)}};
        stack.push_back(frame);
        body = Json{{"stackFrames", stack}, {"totalFrames", 1}};
        return;
    }
    Refresh();
    // A negative startFrame is treated as 0, and levels of 0 or less means every frame.
    const long long start = arguments.contains("startFrame") ? Number(arguments, "startFrame", "stackTrace") : 0;
    const long long levels = arguments.contains("levels") ? Number(arguments, "levels", "stackTrace") : 0;
    for (std::size_t i = static_cast<std::size_t>(std::max(0LL, start)); i < frames.size(); ++i) {
        if (levels > 0 && static_cast<long long>(stack.size()) >= levels) break;
        const TDapFrame& f = frames[i];
        // Frame ids are the index plus one, so frames[0] gets id 1, which FrameAt maps back.
        Json frame{{"id", static_cast<int>(i) + 1}, {"name", f.name},
                   {"line", linesStartAt1 ? f.lineNumber : f.lineNumber - 1}, {"column", linesStartAt1 ? 1 : 0}};
        if (!f.path.empty())
            frame["source"] = {{"name", SourceShortName(f.path)}, {"path", ClientPath(f.path)}};
        stack.push_back(std::move(frame));
    }
    // totalFrames counts the whole stack, whatever slice was sent.
    body = Json{{"stackFrames", stack}, {"totalFrames", frames.size()}};
}

const TDapAdapter::TDapFrame& TDapAdapter::FrameAt(const Json& arguments, const char* key)
{
    Refresh();
    const long long id = Number(arguments, key, "the request");
    // Valid ids run from 1 to the number of frames; 0, negative or too large ids throw.
    if (id < 1 || id > static_cast<long long>(frames.size()))
        throw EError(IDE, 61, std::string(key) + " " + std::to_string(id) + " names no frame of the stopped program");
    return frames[static_cast<std::size_t>(id - 1)];
}

void TDapAdapter::Scopes(const Json& arguments, Json& body)
{
    Require(Stopped() || phase == Phase::ExceptionStop, "scopes", "the program is not stopped");
    Json scopes = Json::array();
    // At an exception stop there is nothing to read, so no scopes are returned.
    if (phase != Phase::ExceptionStop) {
        const TDapFrame& frame = FrameAt(arguments, "frameId");
        scopes.push_back({{"name", "Locals"}, {"presentationHint", "locals"},
                          {"variablesReference", handles.Of(*frame.line)}, {"expensive", false}});
        // The Statics scope appears only when the view has a static root to show.
        if (!view.StaticRoot().Children().empty())
            scopes.push_back({{"name", "Statics"}, {"variablesReference", handles.Of(*view.StaticRoot().Children().front())},
                              {"expensive", false}});
    }
    body["scopes"] = std::move(scopes);
}

Json TDapAdapter::VariableJson(TDebugLine& line)
{
    const TDapVariable v = VariableOf(line);
    // A value that cannot be opened gets reference 0, so the client shows no expander.
    Json variable{{"name", v.name}, {"value", v.value}, {"variablesReference", OpensFurther(line) ? handles.Of(line) : 0}};
    if (!v.type.empty()) variable["type"] = v.type;
    return variable;
}

void TDapAdapter::Variables(const Json& arguments, Json& body)
{
    Require(Stopped(), "variables", "the program is not stopped");
    const long long reference = Number(arguments, "variablesReference", "variables");
    // Handles come only from Scopes and Variables since the last stop; an older reference finds
    // nothing and throws.
    TDebugLine* line = handles.At(reference);
    if (!line)
        throw EError(IDE, 61, "variablesReference " + std::to_string(reference) + " names nothing of the stopped program");
    const std::string error = ExpandShowingError(*line);
    Json variables = Json::array();
    for (const auto& child : line->Children())
        variables.push_back(VariableJson(*child));
    // An expansion error is shown as one more entry named error, so the client still sees the
    // children that were read.
    if (!error.empty())
        variables.push_back({{"name", "error"}, {"value", error}, {"variablesReference", 0}});
    body["variables"] = std::move(variables);
}

TDebugLine* TDapAdapter::Find(const std::string& expression, const TDapFrame& frame)
{
    const std::vector<std::string> steps = ExpressionSteps(expression);
    if (steps.empty()) return nullptr;
    std::size_t next = 1;
    // A local of the frame is tried first, so it hides a static field of the same name.
    TDebugLine* found = ChildNamed(*frame.line, steps[0]);
    if (!found && !view.StaticRoot().Children().empty()) {
        // A static variable, by its name or as Class.name.
        TDebugLine& statics = *view.StaticRoot().Children().front();
        ExpandShowingError(statics);
        for (const auto& c : statics.Children()) {
            const std::string className = VariableOf(*c).name;
            // A name without a dot gives rfind npos, and npos plus one is 0, so the whole name is
            // kept.
            const std::string simple = className.substr(className.rfind('.') + 1);
            std::size_t classSteps = 0;
            // For "Shapes.count" with a class named "demo.Shapes", steps[0] matches its short
            // name, so the search starts at "count" inside that class. With a single step, each
            // class is tried for the field and the first holding it wins.
            if (steps.size() > 1 && (steps[0] == simple || steps[0] == className)) classSteps = 1;
            if (TDebugLine* field = ChildNamed(*c, steps[classSteps])) {
                found = field;
                next = classSteps + 1;
                break;
            }
        }
    }
    // The remaining steps are followed child by child; any missing one gives nullptr.
    for (; found && next < steps.size(); ++next)
        found = ChildNamed(*found, steps[next]);
    return found;
}

void TDapAdapter::Evaluate(const Json& arguments, Json& body)
{
    const std::string expression = Text(arguments, "expression", "evaluate", true);
    const bool repl = Text(arguments, "context", "evaluate", false) == "repl";
    // In the console, text typed while the program is not stopped goes to the program as terminal
    // input, ended with a carriage return.
    if (repl && !Stopped()) {
        Require(phase == Phase::Configured && (noDebug ? !runEnded : Running()), "evaluate",
                "no program is running to take the text");
        SendTerminalText(expression + "\r");
        body = Json{{"result", ""}, {"variablesReference", 0}};
        return;
    }
    Require(Stopped(), "evaluate", "the program is not stopped");
    Refresh();
    // Without a frameId the innermost frame is used.
    const TDapFrame& frame = arguments.contains("frameId") ? FrameAt(arguments, "frameId") : frames.at(0);
    if (TDebugLine* line = Find(expression, frame)) {
        const Json variable = VariableJson(*line);
        body = Json{{"result", variable["value"]}, {"variablesReference", variable["variablesReference"]}};
        if (variable.contains("type")) body["type"] = variable["type"];
        return;
    }
    // Outside the console, a name that finds nothing is an error, IDE 64.
    if (!repl) throw EError(IDE, 64, expression);
    // Not a variable: typed for the program, which takes it when it runs again.
    SendTerminalText(expression + "\r");
    body = Json{{"result", ""}, {"variablesReference", 0}};
}

void TDapAdapter::TerminalInput(const Json& arguments, Json&)
{
    const std::string text = Text(arguments, "text", "terminalInput", true);
    // Text needs a configured program whose connection is still up and, without debugging, whose
    // run has not ended.
    Require(phase == Phase::Configured && comm && !connectionEnded && (!noDebug || !runEnded), "terminalInput",
            "no program is there to take the text");
    SendTerminalText(text);
}

void TDapAdapter::SendTerminalText(const std::string& text)
{
    // The whole text is checked before any character is queued, so text that would overflow the
    // queue is refused as a whole with IDE 53 and nothing is queued.
    if (comm->TerminalQueueCount() + static_cast<int>(text.size()) > TSXComm::kTerminalQueueSize)
        throw EError(IDE, 53);
    for (char c : text) comm->QueueTerminalChar(c);
}

void TDapAdapter::ExceptionInfo(const Json&, Json& body)
{
    // Only valid while the program is held at an uncaught exception.
    Require(phase == Phase::ExceptionStop, "exceptionInfo", "the program is not stopped by an exception");
    body = Json{{"exceptionId", exception->className},
                {"description", "Uncaught" + Where(*exception)},
                {"breakMode", "unhandled"}};
}

// ---- The end ----

void TDapAdapter::Terminate(const Json&, Json&)
{
    // Accepted once launch or attach has been requested, even if it failed.
    Require(phase != Phase::New && phase != Phase::Initialized, "terminate", "no program was launched");
    then = [this] {
        // Sends terminated without exited, and the Ended phase keeps EndProgram from reporting the
        // end again.
        if (Running()) comm->Stop();
        if (phase != Phase::Ended) {
            phase = Phase::Ended;
            SendEvent("terminated");
        }
    };
}

void TDapAdapter::Disconnect(const Json& arguments, Json&)
{
    // By default a launched program is terminated and an attached one is left running.
    const bool terminate = arguments.contains("terminateDebuggee") ? Flag(arguments, "terminateDebuggee", "disconnect")
                                                                   : !attached;
    // Serve reads attached when it ends, so this choice decides whether the program is stopped.
    attached = !terminate;
    // Serve stops reading once this response has been sent.
    done = true;
}
