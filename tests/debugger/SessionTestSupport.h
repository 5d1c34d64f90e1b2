// The session tests' world: a simulated module behind a port of this process (at once,
// or paced at the cable's 28 800 baud), the linked program, and a fake main window that
// records the marks, the caption and the debugger window, and passes the module's stop
// and the end of jogging on to the session as the IDE does.
#pragma once

#include "MarkedLine.h"
#include "TestSupport.h"

#include "Bytecode.h"
#include "CVOKLinker.h"
#include "DownloadSequence.h"
#include "ITSXCommHost.h"
#include "ModuleProtocol.h"
#include "SimPort.h"
#include "SimulatedModule.h"
#include "TDebugSession.h"
#include "TSXComm.h"

#include <chrono>
#include <optional>
#include <set>
#include <utility>

inline const std::string kProgramsDir = DEBUG_PROGRAMS_DIR;

inline std::string SourceOf(const std::string& program)
{
    return kProgramsDir + "/" + program + ".java";
}

using TMark = std::pair<std::string, int>;   // file, line

class FakeWindow : public IDebugSessionOwner, public ITSXCommHost {
public:
    // IDebugSessionOwner
    TSXComm* Connection() override { return comm; }
    const CVOKLinker* Linker() override { return linker; }
    TDebugOptions Options() override { return options; }
    bool RebuildCheck() override { return abandon; }
    void ClearStatus() override { ++statusClears; }
    bool ShowCurrentLine(const std::string& path, int line) override
    {
        if (!canShow) return false;
        EXPECT_FALSE(current) << "a second current-line mark";
        current = TMark{path, line};
        return true;
    }
    void ClearCurrentLine(const std::string& path, int line) override
    {
        EXPECT_EQ(current, (TMark{path, line}));
        current.reset();
    }
    void MarkBreakpoint(const std::string& path, int line, bool on) override
    {
        if (on)
            breakpointMarks.insert({path, line});
        else
            breakpointMarks.erase({path, line});
    }
    std::string CurrentFilePath() override { return currentFile; }
    void SetCaption(const std::string& text) override { caption = text; }
    void ShowDebugger(bool show) override { debuggerShown = show; }
    void RefreshDebugger(int) override { ++refreshes; }
    void JogTimer(bool on) override { jogTimer = on; }

    // ITSXCommHost
    void UpdateDebug() override { session->ModuleStopped(); }
    void StopJog() override
    {
        if (session) session->StopJog();
    }
    void UncaughtException(const TUncaughtException& e) override { exception = e.className; }
    // As the main window does: the session ends and the connection goes.
    void EndDebug() override
    {
        ended = true;
        session->End();
        comm = nullptr;
        if (owned) owned->reset();
    }
    void AppendText(const std::string& text) override { terminal += text; }

    TSXComm* comm = nullptr;
    std::unique_ptr<TSXComm>* owned = nullptr;
    const CVOKLinker* linker = nullptr;
    TDebugSession* session = nullptr;
    TDebugOptions options;
    bool abandon = false;
    bool canShow = true;
    std::string currentFile;

    std::optional<TMark> current;
    std::set<TMark> breakpointMarks;
    std::string caption;
    bool debuggerShown = false;
    int refreshes = 0;
    int statusClears = 0;
    bool jogTimer = false;
    bool ended = false;
    std::string exception;
    std::string terminal;
};

class SessionTest : public ::testing::Test {
protected:
    SessionTest()
        : port([this](const std::string& name) -> std::unique_ptr<TSerialPort> {
              return std::make_unique<SimPort>(name, module);
          })
    {
        window.session = &session;
        window.owned = &comm;
    }
    ~SessionTest() override
    {
        window.comm = nullptr;
        comm.reset();
        port.Close();
    }
    // The connection's serial trace level.
    void Trace(int level)
    {
        TCommOptions options;
        options.debugComLevel = level;
        comm->SetOptions(options);
    }

    // Links the program and does what a Debug build does, then starts the session.
    void Start(const std::string& mainClass, bool paced = false)
    {
        SimulatedModuleOptions options;
        options.baud = paced ? ModuleProtocol::kLineSpeed : 0;
        module = MakeSimulatedModule(options);
        linker.Link(mainClass, kProgramsDir + ";" + DEBUG_NOLINES_DIR + ";" + DEBUG_LIB_DIR);
        window.linker = &linker;
        comm = std::make_unique<TSXComm>(port, &window);
        window.comm = comm.get();
        std::vector<std::uint8_t> image(linker.ImageBytes().begin(), linker.ImageBytes().end());
        TDownloadPlan plan;
        plan.debug = true;
        plan.stackAndHeapRoom = linker.StackAndHeapRoom();
        DownloadProgram(*comm, TPortChoice{"module", {}}, image, plan);
        session.StartDebugSession();
    }

    // The IDE's receive poll until the module stops; false after 20 s (a hang guard).
    bool WaitForStop()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (comm && comm->IsRunning()) {
            if (std::chrono::steady_clock::now() > end) return false;
            port.WaitReadable(std::chrono::milliseconds(20));
            PollReceivedData(port, comm.get(), &linker, comm->Options());
        }
        return true;
    }

    // Runs to a line that the program reaches from where it stands.
    void RunTo(const std::string& program, const std::string& mark)
    {
        session.RunToCursor(SourceOf(program), MarkedLine(program, mark));
        ASSERT_TRUE(WaitForStop());
        ASSERT_EQ(window.current, At(program, mark));
    }
    TMark At(const std::string& program, const std::string& mark)
    {
        return {SourceOf(program), MarkedLine(program, mark)};
    }
    void Toggle(const std::string& program, const std::string& mark)
    {
        session.ToggleBreakpointAt(SourceOf(program), MarkedLine(program, mark));
    }
    int CountLines(const std::string& text) const
    {
        return static_cast<int>(std::count(sink.lines.begin(), sink.lines.end(), text));
    }
    int StepsSent() const { return CountLines("[Debug] TSXComm::SendSimpleCommand(3)"); }

    RecordingSink sink;
    std::shared_ptr<SimLine> module;
    TDebugPort port;
    CVOKLinker linker;
    FakeWindow window;
    TDebugSession session{window};
    std::unique_ptr<TSXComm> comm;
};
