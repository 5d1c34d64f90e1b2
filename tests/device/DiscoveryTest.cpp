// The port search: loopback, reset, echo and status on each known port, what is
// reported, what the Identify table shows, and OpenConnection.
#include "DeviceTestSupport.h"

#include "TestConnection.h"

#include <algorithm>

namespace {

// Adds, on top of the shared fixture, lines made on demand by name and fake modules put on them.
// The port factory looks a line up in the same map by name, so a port opened as "B" talks to the
// line this fixture made for "B".
class Discovery : public DeviceTest {
public:
    // Ports A, B, C...: a line without anything attached unless a module is put on it.
    FakeLine& Line(const std::string& name)
    {
        // The line is made on first use, on the fixture's virtual clock, so a test may set its
        // flags before any port opens it.
        if (!lines.count(name)) AddLine(name);
        FakeLine& l = *lines[name];
        return l;
    }
    // With neither loopback nor echo the line behaves like a port with nothing at the end of its
    // cable.
    void NothingOn(const std::string& name)
    {
        FakeLine& l = Line(name);
        l.loopback = false;
        l.echo = false;
    }
    // The Identify row in column order: port, device type, version, then loopback, echo and status
    // as "Yes"/"No", so a whole row compares as one vector.
    std::vector<std::string> Row() const
    {
        return {comm->PortName(), comm->DeviceType(), comm->VersionText(), comm->LoopbackOk() ? "Yes" : "No",
                comm->EchoOk() ? "Yes" : "No", comm->GotStatus() ? "Yes" : "No"};
    }
    // Each FakeModule lives behind a unique_ptr, so the references ModuleOn returns stay valid as
    // the vector grows; the modules live until cleared or until the fixture ends.
    std::vector<std::unique_ptr<FakeModule>> modules;
    FakeModule& ModuleOn(const std::string& name)
    {
        modules.push_back(std::make_unique<FakeModule>(Line(name)));
        return *modules.back();
    }
};

// A cannot open, B opens but is silent, and C holds the module. The search must end on C with the
// port closed and with C having seen exactly two 0x0E bytes and one 0x01. The clock bound counts
// B's two loopback failures of 200 ms each.
TEST_F(Discovery, AModuleIsFoundOnTheThirdKnownPort)
{
    Line("A").opens = false;
    NothingOn("B");
    ModuleOn("C");
    EXPECT_TRUE(comm->AutoChoosePort(std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(port.PortName(), "C");
    EXPECT_FALSE(port.IsOpen()) << "detection leaves the port closed";
    EXPECT_EQ(Row(), (std::vector<std::string>{"C", "Corvane", "$53", "Yes", "Yes", "Yes"}));
    EXPECT_TRUE(sink.lines.empty()) << "ports that fail quietly are not reported";
    EXPECT_EQ(lines["C"]->written, (Bytes{0x0E, 0x0E, 0x01}));
    EXPECT_GE(clock.Elapsed(), 400 + 2 * 200) << "B failed its loopback twice";
}

// setUp gets the case's line, a module pointer it may fill, and the fixture, so a case can put a
// module on the line.
struct RowCase {
    const char* name;
    std::function<void(FakeLine&, FakeModule*&, Discovery&)> setUp;
    std::vector<std::string> row;
    const char* report;   // the status line, or "" for none
};

TEST_F(Discovery, TheIdentifyRowsAndReportsOfFailingPorts)
{
    // Every case fails TestPort on "P". The row shows how far detection got: no loopback, a
    // loopback but no echo, or a startup version with no working echo.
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
             // The module answers the reset with the startup bytes below instead of its own, and
             // the echo flag is off so only these callbacks answer.
             m = &d.ModuleOn("P");
             l.echo = false;
             // Echoes the debug request of the reset, answers the next one with 0x99.
             auto requests = std::make_shared<int>(0);
             l.onReset = [&l, requests] {
                 *requests = 0;
                 l.Send({0x0F, 0x53});
             };
             l.module = [&l, requests](std::uint8_t b) {
                 // After a reset the first 0x0E comes back as itself and every later one as 0x99.
                 // The first debug request therefore looks echoed, and the next gets a wrong
                 // answer.
                 if (b == 0x0E) l.Send({std::uint8_t(++*requests == 1 ? 0x0E : 0x99)});
             };
         },
         {"P", "", "$53", "Yes", "No", "No"}, "[ Error IDE-0056] Possible Corvane on P did not respond."},
    };
    // "P" is erased and made again by Line, and the modules and sink are cleared, so no state or
    // report carries over from an earlier case.
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        lines.erase("P");
        modules.clear();
        sink.lines.clear();
        FakeModule* module = nullptr;
        c.setUp(Line("P"), module, *this);
        EXPECT_FALSE(comm->TestPort("P"));
        EXPECT_EQ(Row(), c.row);
        // An empty report string means no status line is expected at all; a non-empty one must
        // appear exactly once and be the only line.
        if (*c.report) {
            EXPECT_EQ(CountLines(sink, c.report), 1) << "reported once, after the retry";
            EXPECT_EQ(sink.lines.size(), 1u);
        } else {
            EXPECT_TRUE(sink.lines.empty());
        }
        EXPECT_FALSE(port.IsOpen());
    }
}

// A's successful row must not leak its type or version into the failed row of B.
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
    // The clock is virtual, so the loopback failure costs exactly 200 ms and the test can compare
    // for equality.
    EXPECT_EQ(clock.Elapsed(), 200);
}

// The loopback's two settling waits and the reset pulse are for a cable; on a line
// without one (the simulated module in this process) they take no time, and the
// module is found the same.
TEST_F(Discovery, TheCableWaitsTakeNoTimeWithoutACable)
{
    // A gets a cable and B none. Each pass measures only its own DetectDevice from its own start
    // time, and the cable pass must cost 402 ms plus kQuietMs.
    for (const bool withoutCable : {false, true}) {
        const std::string name = withoutCable ? "B" : "A";
        ModuleOn(name);
        Line(name).withoutCable = withoutCable;
        port.SelectPort(name);
        const long long start = clock.Elapsed();
        comm->DetectDevice();
        // A cable also waits for the line to be quiet before the reset: a new contact.
        EXPECT_EQ(clock.Elapsed() - start, withoutCable ? 0 : 402 + TSXComm::kQuietMs.count()) << name;
        EXPECT_EQ(Row(), (std::vector<std::string>{name, "Corvane", "$53", "Yes", "Yes", "Yes"})) << name;
    }
}

// A failed configured port leaves the port closed. A good one leaves it open, named B, with no
// echoes outstanding and ready to answer a status query.
TEST_F(Discovery, OpenConnectionOnTheConfiguredPort)
{
    ModuleOn("B");
    NothingOn("A");
    EXPECT_ERROR(comm->OpenConnection(TPortChoice{"A", {}}), IDE, 46);
    EXPECT_FALSE(port.IsOpen());

    comm->OpenConnection(TPortChoice{"B", {}});
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.PortName(), "B");
    EXPECT_EQ(comm->PendingEchoes(), 0);
    int pc = 0, activity = 0, opcode = 0;
    comm->QueryStatus(pc, activity, opcode);
    EXPECT_EQ(pc, 4095);
}

// An empty configured name means a search over the listed ports, which fails with IDE-0054 when
// none holds a module.
TEST_F(Discovery, OpenConnectionSearchesOrGivesUp)
{
    NothingOn("A");
    EXPECT_ERROR(comm->OpenConnection(TPortChoice{"", {"A"}}), IDE, 54);
    ModuleOn("B");
    comm->OpenConnection(TPortChoice{"", {"A", "B"}});
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.PortName(), "B");
}

// A line without the loopback and without DTR, marked so: detection skips the loopback
// test, and the reset opens the port again (a board that resets on open) or asks for
// the module's button.
class ResetByHand : public Discovery {
public:
    // The fixture's line is "A". noLoopback names it, its loopback is off, and with onReset
    // cleared the reset pulse makes the module send nothing. Startup bytes come only from an open
    // (ResetsOnOpen) or from the button.
    ResetByHand()
    {
        Change([](TCommOptions& o) { o.noLoopback = {"A"}; });
        line->loopback = false;
        module = &ModuleOn("A");
        line->onReset = nullptr;   // DTR reaches nothing
    }
    void ResetsOnOpen()
    {
        // Each open of the line sends the module's startup bytes, as a board that resets when its
        // port opens.
        line->onOpen = [this] { line->Send(module->startup); };
    }
    FakeModule* module;
};

TEST_F(ResetByHand, ABoardThatResetsOnOpenIsFoundAndKeptOpen)
{
    ResetsOnOpen();
    comm->OpenConnection(TPortChoice{"A", {}});
    EXPECT_TRUE(port.IsOpen());
    // Loopback reads "No" because it was skipped, yet echo and status succeed.
    EXPECT_EQ(Row(), (std::vector<std::string>{"A", "Corvane", "$53", "No", "Yes", "Yes"}));
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "AskForReset"), 0) << "nobody needs to press";
    const int opens = line->opensSeen;
    int pc = 0, activity = 0, opcode = 0;
    comm->QueryStatus(pc, activity, opcode);
    // An unchanged open count shows that the query reused the port detection left open, without
    // opening it again.
    EXPECT_EQ(line->opensSeen, opens) << "the connection goes on where detection left it";
    EXPECT_LT(clock.Elapsed(), 400) << "no loopback waits";
}

TEST_F(ResetByHand, TheSearchKeepsTheFoundPortOpenToo)
{
    ResetsOnOpen();
    NothingOn("B");
    comm->OpenConnection(TPortChoice{"", {"B", "A"}});
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.PortName(), "A");
}

TEST_F(ResetByHand, TheButtonIsAskedForAndAwaited)
{
    // Pressing the button schedules the startup bytes 5000 ms ahead on the virtual clock, so
    // detection has to wait at least that long for them.
    host.pressResetButton = [this] { line->SendAt(clock.Elapsed() + 5000, module->startup); };
    comm->OpenConnection(TPortChoice{"A", {}});
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "AskForReset"), 1);
    EXPECT_GE(clock.Elapsed(), 5000);
    EXPECT_TRUE(comm->GotStatus());
}

TEST_F(ResetByHand, NobodyPressingEndsWithNoResponseToReset)
{
    // With no press at all, the wait ends with IDE-0043 once kHandResetLimitMs has passed, and the
    // port is closed.
    EXPECT_ERROR(comm->OpenConnection(TPortChoice{"A", {}}), IDE, 43);
    EXPECT_GE(clock.Elapsed(), TSXComm::kHandResetLimitMs);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(ResetByHand, CancelEndsTheWaitAndTheSearch)
{
    // Pressing sets cancelled, so the host's next CheckCancel throws IDE-0045. B staying unwritten
    // shows the search stops instead of moving on.
    host.worker = true;
    host.pressResetButton = [this] { host.cancelled = true; };
    ModuleOn("B");
    EXPECT_ERROR(comm->OpenConnection(TPortChoice{"", {"A", "B"}}), IDE, 45);
    EXPECT_LT(clock.Elapsed(), 1000);
    EXPECT_TRUE(lines["B"]->written.empty()) << "the search ended with the cancel";
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(Discovery, TracesAtLevelOne)
{
    Trace(1);
    NothingOn("A");
    ModuleOn("B");
    EXPECT_TRUE(comm->AutoChoosePort(std::vector<std::string>{"A", "B"}));
    // Each of these trace lines must appear somewhere in the sink, in any order.
    for (const char* l : {"[Debug] TSXComm::AutoChoosePort", "[Debug] Testing port: A", "[Debug] Testing port: B",
                          "[Debug] Found connected Corvane Brelk, now testing for power", "[Debug] Resetting",
                          "[Debug] TSXComm::QueryStatus", "[Debug] TSXComm::AutoChoosePort - successful"})
        EXPECT_TRUE(sink.Has(l)) << l;
}

// Test Connection: what the user is told, what is reported, the connection the main
// window holds meanwhile, and the trace level, 1 for the search whatever the options say.
struct TestConnectionCase {
    const char* name;
    std::string debugPort;                 // empty: AUTO over A (nothing), B (nothing), C
    bool moduleOnC;
    std::vector<std::string> reports;      // status lines other than traces
    std::string told;
};

TEST_F(Discovery, TestConnectionTellsWhereTheModuleIs)
{
    // A and B are silent, D cannot open, and C has a module only where moduleOnC says so. "told"
    // is the text handed to inform.
    const TestConnectionCase cases[] = {
        {"found by the search", "", true, {}, "Corvane found on C."},
        {"found on the configured port", "C", true, {}, "Corvane found on C."},
        {"the search finds nothing", "", false, {"[ Error IDE-0054] Unable to find a Corvane on any port."},
         "Corvane not found on any port."},
        {"the configured port is a wrong one", "A", true, {"[ Error IDE-0046] Corvane not found on serial port."},
         "Corvane not found on any port."},
        {"the configured port does not open", "D", true, {"[ Error IDE-0006] Could not open the serial port: D."},
         "Corvane not found on any port."},
    };
    for (const TestConnectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing lines drops every line from the last case; Line then makes fresh ones.
        lines.clear();
        modules.clear();
        sink.lines.clear();
        NothingOn("A");
        NothingOn("B");
        Line("D").opens = false;
        if (c.moduleOnC)
            ModuleOn("C");
        else
            NothingOn("C");
        TCommOptions options;
        // Level 2 is asked for, but inform must see level 1, the level TestConnection uses for its
        // search.
        options.debugComLevel = 2;

        std::vector<std::string> events;
        TSXComm* held = nullptr;
        TTestConnectionSeams seams;
        // This records the connection the main window would hold; nullptr means it was handed
        // back.
        seams.setConnection = [&](TSXComm* comm) {
            held = comm;
            events.push_back(comm ? "connection" : "no connection");
        };
        seams.inform = [&](const std::string& text) {
            events.push_back(text);
            // ASSERT_NE ends only this lambda, while EXPECT_EQ on the events still catches a wrong
            // order.
            ASSERT_NE(held, nullptr) << "the box is shown before the connection goes";
            EXPECT_EQ(held->Options().debugComLevel, 1);
        };
        TestConnection(port, TPortChoice{c.debugPort, {"A", "B", "C"}}, options, seams, nullptr, clock);

        // The connection is handed over first, the user is told next, and the connection is
        // released last.
        EXPECT_EQ(events, (std::vector<std::string>{"connection", c.told, "no connection"}));
        EXPECT_FALSE(port.IsOpen());
        std::vector<std::string> reports;
        // Only non-trace lines are reports; the search's own traces are checked apart.
        for (const std::string& l : sink.lines)
            if (!l.starts_with("[Debug]")) reports.push_back(l);
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(c.debugPort.empty(), sink.Has("[Debug] TSXComm::AutoChoosePort")) << "the search is traced";
        EXPECT_FALSE(sink.Has("[Debug] JVM PC: 4095 activity 16")) << "at level 1, not 2";
    }
}

// At the default trace level the search is told, not the commands under it.
TEST_F(Discovery, TestConnectionTracesItsCommandsOnlyWhenTracesWereAskedFor)
{
    // At level 0 the search steps are still traced, but QueryStatus and SendCommand traces appear
    // only when some trace level was asked for.
    for (const int level : {0, 3}) {
        SCOPED_TRACE(level);
        sink.lines.clear();
        NothingOn("A");
        ModuleOn("C");
        TCommOptions options;
        options.debugComLevel = level;
        TTestConnectionSeams seams;
        TestConnection(port, TPortChoice{"", {"A", "C"}}, options, seams, nullptr, clock);
        EXPECT_TRUE(sink.Has("[Debug] TSXComm::AutoChoosePort"));
        EXPECT_TRUE(sink.Has("[Debug] Testing port: C"));
        const bool commands = std::any_of(sink.lines.begin(), sink.lines.end(), [](const std::string& l) {
            return l.starts_with("[Debug] TSXComm::QueryStatus") || l.starts_with("[Debug] TSXComm::SendCommand");
        });
        EXPECT_EQ(commands, level > 0) << ::testing::PrintToString(sink.lines);
    }
}

// An error of the box itself still lets the connection go.
TEST_F(Discovery, TestConnectionCleansUpWhenTheBoxFails)
{
    ModuleOn("A");
    TSXComm* held = nullptr;
    TTestConnectionSeams seams;
    seams.setConnection = [&](TSXComm* comm) { held = comm; };
    // The box throwing must still reach setConnection(nullptr) and leave the port closed, and the
    // error comes out of TestConnection unchanged.
    seams.inform = [](const std::string&) { throw EError(IDE, 1, 0); };
    EXPECT_ERROR(TestConnection(port, TPortChoice{"", {"A"}}, TCommOptions{}, seams, nullptr, clock), IDE, 1);
    EXPECT_EQ(held, nullptr);
    EXPECT_FALSE(port.IsOpen());
}

} // namespace
