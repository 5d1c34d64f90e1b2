// The port search: loopback, reset, echo and status on each known port, what is
// reported, what the Identify table shows, and OpenConnection.
#include "DeviceTestSupport.h"

namespace {

class Discovery : public DeviceTest {
public:
    // Ports A, B, C...: a line without anything attached unless a module is put on it.
    FakeLine& Line(const std::string& name)
    {
        if (!lines.count(name)) AddLine(name);
        FakeLine& l = *lines[name];
        return l;
    }
    void NothingOn(const std::string& name)
    {
        FakeLine& l = Line(name);
        l.loopback = false;
        l.echo = false;
    }
    std::vector<std::string> Row() const
    {
        return {comm->PortName(), comm->DeviceType(), comm->VersionText(), comm->LoopbackOk() ? "Yes" : "No",
                comm->EchoOk() ? "Yes" : "No", comm->GotStatus() ? "Yes" : "No"};
    }
    std::vector<std::unique_ptr<FakeModule>> modules;
    FakeModule& ModuleOn(const std::string& name)
    {
        modules.push_back(std::make_unique<FakeModule>(Line(name)));
        return *modules.back();
    }
};

TEST_F(Discovery, AModuleIsFoundOnTheThirdKnownPort)
{
    Line("A").opens = false;
    NothingOn("B");
    ModuleOn("C");
    Options.ValidPorts = {"A", "B", "C"};
    EXPECT_TRUE(comm->AutoChoosePort());
    EXPECT_EQ(port.PortName(), "C");
    EXPECT_FALSE(port.IsOpen()) << "detection leaves the port closed";
    EXPECT_EQ(Row(), (std::vector<std::string>{"C", "Corvane", "$53", "Yes", "Yes", "Yes"}));
    EXPECT_TRUE(sink.lines.empty()) << "ports that fail quietly are not reported";
    EXPECT_EQ(lines["C"]->written, (Bytes{0x0E, 0x0E, 0x01}));
    EXPECT_GE(clock.Elapsed(), 400 + 2 * 200) << "B failed its loopback twice";
}

struct RowCase {
    const char* name;
    std::function<void(FakeLine&, FakeModule*&, Discovery&)> setUp;
    std::vector<std::string> row;
    const char* report;   // the status line, or "" for none
};

TEST_F(Discovery, TheIdentifyRowsAndReportsOfFailingPorts)
{
    const RowCase cases[] = {
        {"cannot open", [](FakeLine& l, FakeModule*&, Discovery&) { l.opens = false; },
         {"P", "", "", "No", "No", "No"}, ""},
        {"nothing attached", [](FakeLine& l, FakeModule*&, Discovery&) { l.loopback = false; l.echo = false; },
         {"P", "", "", "No", "No", "No"}, ""},
        {"old firmware",
         [](FakeLine&, FakeModule*& m, Discovery& d) { m = &d.ModuleOn("P"); m->startup = {0x0F, 0x41}; },
         {"P", "", "$41", "Yes", "No", "No"}, "[ Error IDE-0052] Incompatible firmware revision ($41)."},
        {"silent after reset", [](FakeLine& l, FakeModule*&, Discovery&) { l.echo = false; },
         {"P", "", "", "Yes", "No", "No"}, "[ Error IDE-0056] Possible Corvane on P did not respond."},
        {"another device",
         [](FakeLine& l, FakeModule*& m, Discovery& d) {
             m = &d.ModuleOn("P");
             l.echo = false;
             // Echoes the debug request of the reset, answers the next one with 0x99.
             auto requests = std::make_shared<int>(0);
             l.onReset = [&l, requests] {
                 *requests = 0;
                 l.Send({0x0F, 0x53});
             };
             l.module = [&l, requests](std::uint8_t b) {
                 if (b == 0x0E) l.Send({std::uint8_t(++*requests == 1 ? 0x0E : 0x99)});
             };
         },
         {"P", "", "$53", "Yes", "No", "No"}, "[ Error IDE-0056] Possible Corvane on P did not respond."},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        lines.erase("P");
        modules.clear();
        sink.lines.clear();
        FakeModule* module = nullptr;
        c.setUp(Line("P"), module, *this);
        EXPECT_FALSE(comm->TestPort("P"));
        EXPECT_EQ(Row(), c.row);
        if (*c.report) {
            EXPECT_EQ(CountLines(sink, c.report), 1) << "reported once, after the retry";
            EXPECT_EQ(sink.lines.size(), 1u);
        } else {
            EXPECT_TRUE(sink.lines.empty());
        }
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST_F(Discovery, ARowAfterASuccessfulOneStartsAfresh)
{
    ModuleOn("A");
    NothingOn("B");
    EXPECT_TRUE(comm->TestPort("A"));
    EXPECT_FALSE(comm->TestPort("B"));
    EXPECT_EQ(Row(), (std::vector<std::string>{"B", "", "", "No", "No", "No"}));
}

TEST_F(Discovery, NothingAttachedFailsTheLoopbackInAboutTwoHundredMs)
{
    NothingOn("B");
    port.SelectPort("B");
    EXPECT_ERROR(comm->DetectDevice(), IDE, 46);
    EXPECT_EQ(clock.Elapsed(), 200);
}

TEST_F(Discovery, OpenConnectionOnTheConfiguredPort)
{
    ModuleOn("B");
    NothingOn("A");
    Options.DebugPort = "A";
    EXPECT_ERROR(comm->OpenConnection(), IDE, 46);
    EXPECT_FALSE(port.IsOpen());

    Options.DebugPort = "B";
    comm->OpenConnection();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.PortName(), "B");
    EXPECT_EQ(comm->PendingEchoes(), 0);
    int pc = 0, activity = 0, opcode = 0;
    comm->QueryStatus(pc, activity, opcode);
    EXPECT_EQ(pc, 4095);
}

TEST_F(Discovery, OpenConnectionSearchesOrGivesUp)
{
    NothingOn("A");
    Options.ValidPorts = {"A"};
    EXPECT_ERROR(comm->OpenConnection(), IDE, 54);
    ModuleOn("B");
    Options.ValidPorts = {"A", "B"};
    comm->OpenConnection();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.PortName(), "B");
}

TEST_F(Discovery, TracesAtLevelOne)
{
    Options.debugComLevel = 1;
    NothingOn("A");
    ModuleOn("B");
    Options.ValidPorts = {"A", "B"};
    EXPECT_TRUE(comm->AutoChoosePort());
    for (const char* l : {"[Debug] TSXComm::AutoChoosePort", "[Debug] Testing port: A", "[Debug] Testing port: B",
                          "[Debug] Found connected Corvane Brelk, now testing for power", "[Debug] Resetting",
                          "[Debug] TSXComm::QueryStatus", "[Debug] TSXComm::AutoChoosePort - successful"})
        EXPECT_TRUE(sink.Has(l)) << l;
}

} // namespace
