// TDapAdapter: brelk dap's debug adapter. It speaks the Debug Adapter Protocol on a
// channel (stdin and stdout) and debugs one program on the module or the simulated module
// through the same session, connection and data view as the IDE and brelk debug.
//
// The order of a session: initialize (answered with the capabilities), launch (link,
// download, reset into debug mode: the program waits at its first line) or attach (the
// same without the download: Resume Debug), the initialized event, the breakpoints,
// configurationDone (the program runs, or stops at its entry with stopOnEntry), then
// continue, next, stepIn, stepOut, pause and the requests that read the stopped program,
// until the program ends (exited with the exit code brelk run gives: 0, 1 after an
// uncaught exception, 2 after any other error; then terminated), terminate, disconnect or
// the end of the input. noDebug runs the program as brelk run does.
//
// Every request gets its response: an error response names the catalogue entry (IDE-61
// malformed, IDE-62 unknown, IDE-63 not now, or the error the request met). What the
// session reports (the module's errors, an exception's line) becomes output events of
// the console category; the program's terminal text output events of category stdout.
// Text for the program's terminal comes with evaluate in the repl context (a line that
// names no variable, or any line while the program runs) or the terminalInput request.
//
// One thread: requests are read between the module's messages, the module polled every
// 20 ms while it runs; every wait is bounded by the connection's limits, and Ctrl+C ends
// the session.
#pragma once

#include "DapChannel.h"
#include "DapValues.h"
#include "DeviceArguments.h"
#include "DeviceHost.h"
#include "Status.h"
#include "TDataView.h"
#include "TDebugSession.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CVOKLinker;
class TDebugPort;

class TDapAdapter : public BrelkHost, public IDebugSessionOwner, public IStatusSink {
public:
    static constexpr int kThreadId = 1;

    explicit TDapAdapter(TDapChannel& channel);
    ~TDapAdapter() override;
    TDapAdapter(const TDapAdapter&) = delete;
    TDapAdapter& operator=(const TDapAdapter&) = delete;

    // Serves requests until disconnect, the end of the input or Ctrl+C. Returns 0.
    int Serve();

    // IDebugSessionOwner
    TSXComm* Connection() override { return connectionEnded ? nullptr : comm.get(); }
    const CVOKLinker* Linker() override { return linker.get(); }
    bool ShowCurrentLine(const std::string& path, int line) override;
    void ClearCurrentLine(const std::string&, int) override {}
    void MarkBreakpoint(const std::string&, int, bool) override {}
    std::string CurrentFilePath() override { return {}; }
    void ProgramEnded() override { programEnded = true; }

    // ITSXCommHost
    void UpdateDebug() override { session.ModuleStopped(); }
    void StopJog() override { session.StopJog(); }
    void UncaughtException(const TUncaughtException& e) override { exception = e; }
    void EndDebug() override;
    void AppendText(const std::string& text) override;
    void TestModeEnd(const TUncaughtException* e) override;
    void TestModeFailed(const EError&) override { runEnded = runFailed = true; }

    // IStatusSink: the session's reports, as console output.
    void AppendStatus(const std::string& line, std::unique_ptr<TLineInfo> info) override;

private:
    enum class Phase { New, Initialized, Launched, Configured, ExceptionStop, Ended };
    using Json = nlohmann::json;
    using Handler = void (TDapAdapter::*)(const Json& arguments, Json& body);

    void Dispatch(const Json& request);
    void Respond(const Json& request, bool success, Json body, const std::string& message = {}, int errorId = 0);
    void SendEvent(const std::string& event, Json body = Json::object());
    void Output(const std::string& category, const std::string& text);
    void Require(bool holds, const std::string& command, const char* why) const;
    // Launched for debugging, configured, and the module stopped.
    bool Stopped();

    // Requests
    void Initialize(const Json& arguments, Json& body);
    void Launch(const Json& arguments, Json& body);
    void Attach(const Json& arguments, Json& body);
    void SetBreakpoints(const Json& arguments, Json& body);
    void SetExceptionBreakpoints(const Json& arguments, Json& body);
    void ConfigurationDone(const Json& arguments, Json& body);
    void Continue(const Json& arguments, Json& body);
    void Next(const Json& arguments, Json& body);
    void StepIn(const Json& arguments, Json& body);
    void StepOut(const Json& arguments, Json& body);
    void Pause(const Json& arguments, Json& body);
    void Threads(const Json& arguments, Json& body);
    void StackTrace(const Json& arguments, Json& body);
    void Scopes(const Json& arguments, Json& body);
    void Variables(const Json& arguments, Json& body);
    void Evaluate(const Json& arguments, Json& body);
    void ExceptionInfo(const Json& arguments, Json& body);
    void TerminalInput(const Json& arguments, Json& body);
    void Terminate(const Json& arguments, Json& body);
    void Disconnect(const Json& arguments, Json& body);

    // Launch and attach
    void Start(const Json& arguments, bool download);
    void StartSession();

    // After every action and every message of the module: the stop, the end or the
    // exception it led to, as events.
    void AfterModule();
    void EndProgram(int exitCode);
    // A request that runs or steps the stopped program: step runs after the response.
    void Step(const char* command, std::function<void()> step);
    void ResumeWith(const char* reason);
    void ReceiveWhileRunning();
    bool Running();
    void SendBreakpointsNow();

    // The stopped program's frames and values
    struct TDapFrame {
        TDebugLine* line = nullptr;   // its method's line in the data view
        std::string name, path;
        int lineNumber = 0;
        int returnPc = 0;
    };
    void Refresh();
    const TDapFrame& FrameAt(const Json& arguments, const char* key);
    Json VariableJson(TDebugLine& line);
    TDebugLine* Find(const std::string& expression, const TDapFrame& frame);
    std::string ClientPath(const std::string& source) const;
    void SendTerminalText(const std::string& text);

    TDapChannel& channel;
    Phase phase = Phase::New;
    bool done = false;
    bool linesStartAt1 = true;

    TDeviceArguments device;
    bool noDebug = false;
    bool stopOnEntry = false;
    bool attached = false;
    std::unique_ptr<CVOKLinker> linker;
    std::unique_ptr<TDebugPort> port;
    std::unique_ptr<TSXComm> comm;
    TDebugSession session{*this};
    bool connectionEnded = false;

    // What the module did since the last look
    bool programEnded = false;
    bool runEnded = false;           // noDebug: the program's end
    bool runFailed = false;          // noDebug: ended by an error (reported already)
    std::optional<TUncaughtException> exception;
    int stopsShown = 0;              // ShowCurrentLine calls
    int stopsReported = 0;           // ... of which the client was told
    bool awaitingStop = false;       // an action ran or stepped the program
    std::string stopReason;          // the reason of the stop an action waits for
    // What a request does after its response (a step, and the events it leads to).
    std::function<void()> then;

    TDataView view;
    bool viewFresh = false;
    std::vector<TDapFrame> frames;
    TDapHandles handles;

    // Breakpoints: ids by the linked source and breakable line; what each client path
    // names.
    std::map<std::pair<std::string, int>, int> breakpointIds;
    int nextBreakpointId = 1;
    std::map<std::string, std::string> clientPaths;   // linked source -> the client's path
};
