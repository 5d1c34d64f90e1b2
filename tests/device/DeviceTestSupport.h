// The fixture of the protocol tests: one fake line on a virtual clock, a port component
// whose factory makes fake ports by name, a host that records what the connection asks
// of the main window, and the connection itself.
#pragma once

#include "FakeLine.h"
#include "TestSupport.h"

#include "ITSXCommHost.h"
#include "TSXComm.h"

#include <map>
#include <optional>
#include <string>

class RecordingHost : public ITSXCommHost {
public:
    bool HasLinkWorker() override { return worker; }
    void CheckCancel() override
    {
        if (cancelled) throw EError(IDE, 45);
    }
    void SetProgressMax(int max) override { calls.push_back("max " + std::to_string(max)); }
    void SetProgressPosition(int p) override { calls.push_back("position " + std::to_string(p)); }
    void AskForReset() override
    {
        calls.push_back("AskForReset");
        if (pressResetButton) pressResetButton();
    }
    const CVOKLinker* Linker() override { return linker; }
    void UpdateDebug() override { calls.push_back("UpdateDebug"); }
    void StopJog() override { ++stopJogs; }
    void EndDebug() override
    {
        calls.push_back("EndDebug");
        if (owned) owned->reset();   // as the main window does: the connection goes
    }
    void AppendText(const std::string& text) override { terminal += text; }
    void TestModeEnd(const TUncaughtException* e) override
    {
        calls.push_back(e ? "TestModeEnd " + e->className : "TestModeEnd");
    }
    void TestModeFailed(const EError& e) override
    {
        calls.push_back(std::string("TestModeFailed IDE-") + std::to_string(e.Code()));
    }

    bool worker = false;
    bool cancelled = false;
    std::function<void()> pressResetButton;   // what the user does when asked
    const CVOKLinker* linker = nullptr;
    std::unique_ptr<TSXComm>* owned = nullptr;
    std::vector<std::string> calls;
    std::string terminal;
    int stopJogs = 0;
};

class DeviceTest : public ::testing::Test {
protected:
    DeviceTest()
        : port([this](const std::string& name) {
              auto& l = lines[name];
              return std::make_unique<FakePort>(name, l);
          })
    {
        lines["A"] = line = std::make_shared<FakeLine>(clock);
        port.SelectPort("A");
        comm = std::make_unique<TSXComm>(port, &host, clock);
    }
    ~DeviceTest() override { comm.reset(); }
    void OpenPort() { port.Open(); }
    // The connection's options, one at a time.
    void Trace(int level) { Change([level](TCommOptions& o) { o.debugComLevel = level; }); }
    void IgnoreEchoes(bool on) { Change([on](TCommOptions& o) { o.debugIgnoreEchoes = on; }); }
    void TestMode(bool on) { Change([on](TCommOptions& o) { o.testMode = on; }); }
    void Change(const std::function<void(TCommOptions&)>& change)
    {
        TCommOptions options = comm->Options();
        change(options);
        comm->SetOptions(options);
    }
    // What the PC wrote since the last call.
    std::vector<std::uint8_t> Written()
    {
        std::vector<std::uint8_t> w = line->written;
        line->written.clear();
        return w;
    }
    std::shared_ptr<FakeLine> AddLine(const std::string& name)
    {
        return lines[name] = std::make_shared<FakeLine>(clock);
    }

    RecordingSink sink;
    FakeClock clock;
    std::map<std::string, std::shared_ptr<FakeLine>> lines;
    std::shared_ptr<FakeLine> line;
    TDebugPort port;
    RecordingHost host;
    std::unique_ptr<TSXComm> comm;
};

using Bytes = std::vector<std::uint8_t>;

inline int CountLines(const RecordingSink& sink, const std::string& text)
{
    int n = 0;
    for (const std::string& l : sink.lines) n += l == text;
    return n;
}
