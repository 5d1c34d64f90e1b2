// The device link end to end: a TSXComm drives a simulated module through the real port
// code, the way the IDE does (connect, download, reset, breakpoints, run, step, stop,
// the queries, the terminal, the module's messages), and every answer is checked against
// what the linker says of the image. Each case runs on a private module behind a SimPort
// and through an RFC 2217 server on loopback, each unpaced and again paced at the real
// cable's 28 800 baud; the port search runs over a mix of ports of which only one holds
// a module.
#include "DeviceTestSupport.h"
#include "DownloadSequence.h"

#include "CVOKLinker.h"
#include "FrameWalk.h"
#include "LoopbackPorts.h"
#include "NoisyLine.h"
#include "MarkedLine.h"
#include "ModuleProtocol.h"
#include "SimPort.h"
#include "SimulatedModule.h"
#include "TDebugStatic.h"
#include "TJVMStack.h"

#include <chrono>
#include <functional>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::string kProgramsDir = DEVICE_PROGRAMS_DIR;
const std::string kLibDir = DEVICE_LIB_DIR;
const std::string kProjectsDir = DEVICE_PROJECTS_DIR;
constexpr const char* kPrivatePort = "private";

enum class Transport { Sim, Rfc2217, PacedSim, PacedRfc2217 };

bool Paced(Transport t)
{
    return t == Transport::PacedSim || t == Transport::PacedRfc2217;
}

bool Served(Transport t)
{
    return t == Transport::Rfc2217 || t == Transport::PacedRfc2217;
}

std::string TransportName(Transport t)
{
    return std::string(Served(t) ? "Rfc2217" : "SimPort") + (Paced(t) ? "Paced" : "");
}

void PrintTo(Transport t, std::ostream* os)
{
    *os << TransportName(t);
}

std::shared_ptr<SimLine> ModuleFor(Transport t)
{
    SimulatedModuleOptions options;
    options.baud = Paced(t) ? ModuleProtocol::kLineSpeed : 0;
    return MakeSimulatedModule(options);
}

struct Status {
    int pc = -1, activity = -1, opcode = -1;
};

class EndToEnd : public ::testing::TestWithParam<Transport> {
protected:
    EndToEnd()
        : module(ModuleFor(GetParam())),
          port([this](const std::string& name) -> std::unique_ptr<TSerialPort> {
              if (name == kPrivatePort)
                  return std::make_unique<SimPort>(name, module);
              return MakeSerialPort(name);
          })
    {
        if (Served(GetParam())) {
            served = std::make_unique<ServedModule>(module);
            portName = served->Name();
        }
        comm = std::make_unique<TSXComm>(port, &host);
        host.owned = &comm;
        host.linker = &linker;
    }
    ~EndToEnd() override
    {
        comm.reset();
        port.Close();
        served.reset();
    }
    void TestMode() { comm->SetOptions([] { TCommOptions o; o.testMode = true; return o; }()); }

    void Link(const std::string& mainClass, const std::string& folder = kProgramsDir)
    {
        linker.Link(mainClass, folder + ";" + kLibDir);
    }
    std::string Source(const std::string& program) const { return kProgramsDir + "/" + program + ".java"; }
    int PcOf(const std::string& program, const std::string& mark)
    {
        return linker.PcForLine(Source(program), MarkedLine(program, mark));
    }
    int LineOf(int pc)
    {
        int line = 0, methodPc = 0;
        linker.TranslatePc(pc, line, methodPc);
        return line;
    }

    // What a Debug build does after linking: find the module, download, reset into debugging.
    void StartDebugging() { Start(true); }
    // What a Program build does: the module restarts and runs the program on its own.
    void StartProgram() { Start(false); }
    void Start(bool debug)
    {
        std::vector<std::uint8_t> image(linker.ImageBytes().begin(), linker.ImageBytes().end());
        TDownloadPlan plan;
        plan.debug = debug;
        plan.stackAndHeapRoom = linker.StackAndHeapRoom();
        DownloadProgram(*comm, TPortChoice{portName, {}}, image, plan);
    }

    // The IDE's receive event, until done() holds; false when 20 s pass first (a hang guard).
    bool Receive(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            port.WaitReadable(20ms);
            PollReceivedData(port, comm.get(), &linker, comm->Options());
        }
        return true;
    }
    bool Called(const std::string& call) const
    {
        return std::find(host.calls.begin(), host.calls.end(), call) != host.calls.end();
    }
    // Runs until the module says it stopped (a breakpoint, or the program's end).
    bool RunToStop()
    {
        host.calls.clear();
        comm->Run();
        EXPECT_TRUE(comm->IsRunning());
        return Receive([this] { return Called("UpdateDebug"); });
    }

    // Runs and stops the program until the word at address differs from before; returns it.
    int RunUntilChanged(int address, int before)
    {
        int now = before;
        for (int round = 0; round < 500 && now == before; ++round) {
            comm->Run();
            std::this_thread::sleep_for(5ms);
            comm->Stop();
            now = Word(address);
        }
        EXPECT_NE(now, before);
        return now;
    }
    Status QueryStatus()
    {
        Status s;
        comm->QueryStatus(s.pc, s.activity, s.opcode);
        return s;
    }
    std::vector<std::uint8_t> Memory(int address, int length)
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        int heapPointer = 0;
        comm->QueryHeap(address, length, heapPointer, bytes.data());
        return bytes;
    }
    int Word(int address)
    {
        const auto b = Memory(address, 2);
        return b[0] << 8 | b[1];
    }
    // The address of a static variable in module memory, found by its name.
    int StaticAddress(const std::string& name)
    {
        for (int slot = 0; slot < linker.StaticFieldCount(); ++slot) {
            const StaticSlot s = linker.StaticField(slot);
            if (s.owner->FieldName(s.fieldIndex) == name)
                return StaticFieldAddress(CVOKLinker::kModuleMemory, linker.StaticFieldCount(), slot);
        }
        ADD_FAILURE() << "no static " << name;
        return 0;
    }

    RecordingSink sink;
    std::shared_ptr<SimLine> module;
    std::unique_ptr<ServedModule> served;
    std::string portName = kPrivatePort;
    TDebugPort port;
    RecordingHost host;
    CVOKLinker linker;
    std::unique_ptr<TSXComm> comm;
};

INSTANTIATE_TEST_SUITE_P(Ports, EndToEnd,
                         ::testing::Values(Transport::Sim, Transport::Rfc2217, Transport::PacedSim,
                                           Transport::PacedRfc2217),
                         [](const ::testing::TestParamInfo<Transport>& info) { return TransportName(info.param); });

TEST_P(EndToEnd, DebugDownloadLeavesTheImageInMemoryAndTheModuleWaiting)
{
    Link("Probe");
    StartDebugging();
    EXPECT_EQ(comm->VersionText(), "$51");

    // Byte 0 carries the debug mark; the rest is the linker's image as it stands.
    const std::vector<std::uint8_t> ram = Memory(0, linker.ImageSize());
    std::vector<std::uint8_t> image(linker.ImageBytes().begin(), linker.ImageBytes().end());
    image[0] = 0x1D;
    EXPECT_EQ(ram, image);

    const Status s = QueryStatus();
    EXPECT_EQ(s.activity, 0);
    EXPECT_EQ(LineOf(s.pc), MarkedLine("Probe", "first"));
    EXPECT_EQ(s.opcode, ram[static_cast<std::size_t>(s.pc)]);

    int a = 0, b = 0, c = 0;
    comm->QueryConfig(a, b, c);
    EXPECT_EQ(a, 32768);
    EXPECT_EQ(b, linker.StackBase());
    EXPECT_GT(c, b);
    EXPECT_LE(c, StaticAreaAddress(a, linker.StaticFieldCount())) << "the heap lies below the statics";
    int heapPointer = 0;
    std::uint8_t mark = 0;
    comm->QueryHeap(0, 1, heapPointer, &mark);
    EXPECT_EQ(heapPointer, c) << "the memory answer carries the same heap pointer";
    EXPECT_EQ(mark, 0x1D);
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
}

TEST_P(EndToEnd, BreakpointsStopTheProgramWhereTheStackSaysItIs)
{
    Link("Probe");
    StartDebugging();
    const int addPc = PcOf("Probe", "add");
    const std::int32_t breakpoints[] = {addPc};
    comm->DownloadBreakpoints(breakpoints, 0);

    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        ASSERT_TRUE(RunToStop());
        EXPECT_FALSE(comm->IsRunning());
        const Status s = QueryStatus();
        EXPECT_EQ(s.pc, addPc);
        EXPECT_EQ(s.activity, 0);

        // The stack as the debugger decodes it: add's frame, then main's, then the end.
        TStackAnswer answer;
        comm->QueryStack(answer);
        TJVMStack stack;
        stack.SetBase(linker.StackBase());
        stack.Fill(answer);
        EXPECT_EQ(stack.Length(), stack.FirstWord());
        int line = 0, addJavaPc = 0;
        linker.TranslatePc(s.pc, line, addJavaPc);
        const std::vector<TFrame> frames = WalkFrames(stack, linker, addJavaPc);
        ASSERT_EQ(frames.size(), 2u);
        const LinkedMethod add = linker.MethodAtRecordOffset(frames[0].method);
        EXPECT_EQ(add.definingClass->MethodName(add.methodIndex), "add");
        ASSERT_EQ(add.definingClass->MaxLocals(add.methodIndex), 3);
        // add(sum, i): sum is 0 then 1, i is 1 then 2.
        EXPECT_EQ(stack.WordAt(frames[0].framePointer), call == 1 ? 0 : 1);
        EXPECT_EQ(stack.WordAt(frames[0].framePointer + 2), call);
        const LinkedMethod caller = linker.MethodAtRecordOffset(frames[1].method);
        EXPECT_EQ(caller.definingClass->MethodName(caller.methodIndex), "main");
        EXPECT_GE(frames[1].framePointer, 0);
        EXPECT_LT(frames[1].framePointer, frames[0].framePointer);
        // The return address lies in the line of the call.
        const int mainStart = caller.definingClass->CodeOffset(caller.methodIndex) + 3 * linker.ClinitCount();
        EXPECT_EQ(caller.definingClass->LineForPc(caller.methodIndex, mainStart + frames[1].javaPc),
                  MarkedLine("Probe", "call"));
    }

    // One instruction on: both acknowledgements came, the pc moved within the line.
    comm->Step();
    const Status stepped = QueryStatus();
    EXPECT_GT(stepped.pc, addPc);
    EXPECT_EQ(LineOf(stepped.pc), MarkedLine("Probe", "add"));
    EXPECT_EQ(stepped.activity, 0);

    // The temporary address alone, as a run to the cursor sends it.
    const int storePc = PcOf("Probe", "store");
    comm->DownloadBreakpoints({}, storePc);
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(QueryStatus().pc, storePc);
    EXPECT_EQ(Word(StaticAddress("total")), 0) << "not stored yet";
    EXPECT_EQ(host.terminal, "start\n");
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
}

TEST_P(EndToEnd, AnEndedProgramLeavesItsStaticsAndStringsToRead)
{
    Link("Probe");
    StartDebugging();
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(host.terminal, "start\ntotal 10\n");
    EXPECT_EQ(QueryStatus().activity, 2);

    EXPECT_EQ(Word(StaticAddress("total")), 10);

    // The static holds the string constant of the image; read it as the debugger does.
    const int object = Word(StaticAddress("word"));
    int number = -1;
    for (int i = 0; i < linker.StringCount(); ++i)
        if (*linker.StringAt(i).text == "probe")
            number = i;
    ASSERT_GE(number, 0);
    EXPECT_EQ(object, linker.StringAt(number).objectOffset);
    const CJavaClass& string = linker.FindOrLoadClass("java/lang/String");
    EXPECT_EQ(Word(object), linker.ClassOffset(string));
    const int length = Word(object + 2 + 2 * string.FieldWordOffset("java/lang/String", "length", "I"));
    const int value = Word(object + 2 + 2 * string.FieldWordOffset("java/lang/String", "value", "[C"));
    EXPECT_EQ(length, 5);
    EXPECT_EQ(Word(value + 2), 5) << "the char array's count";
    const std::vector<std::uint8_t> chars = Memory(value + 4, length);
    EXPECT_EQ(std::string(chars.begin(), chars.end()), "probe");
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
}

TEST_P(EndToEnd, StopHaltsARunningProgramAndResetTakesItBackToItsStart)
{
    Link("Spinner");
    StartDebugging();
    const Status start = QueryStatus();
    comm->Run();
    EXPECT_EQ(QueryStatus().activity, 1) << "a silent program can be asked while it runs";

    comm->Stop();
    EXPECT_FALSE(comm->IsRunning());
    Status stopped = QueryStatus();
    EXPECT_EQ(stopped.activity, 0);
    EXPECT_EQ(QueryStatus().pc, stopped.pc) << "stopped means stopped";

    // Run and stop until the module has had time to count (the stop may come first).
    const int count = StaticAddress("count");
    const int first = RunUntilChanged(count, 0);
    stopped = QueryStatus();
    EXPECT_EQ(stopped.activity, 0);
    const int line = LineOf(stopped.pc);
    EXPECT_TRUE(line == MarkedLine("Spinner", "loop") || line == MarkedLine("Spinner", "spin")) << line;
    RunUntilChanged(count, first);
    EXPECT_FALSE(comm->IsRunning());

    comm->Reset(false);
    const Status again = QueryStatus();
    EXPECT_EQ(again.pc, start.pc);
    EXPECT_EQ(again.activity, 0);
    EXPECT_EQ(Word(StaticAddress("count")), 0);
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
}

TEST_P(EndToEnd, AnUncaughtExceptionEndsDebuggingAtItsSourceLine)
{
    Link("Thrower");
    StartDebugging();
    host.calls.clear();
    comm->Run();
    ASSERT_TRUE(Receive([this] { return Called("EndDebug"); }));
    EXPECT_EQ(comm, nullptr) << "ending debugging let the connection go";
    EXPECT_EQ(host.terminal, "before\n");
    const std::vector<std::string> reported{
        "[Error IDE-0028] Unhandled exception in JVM: java.lang.ArithmeticException",
        "Exception thrown in file '" + Source("Thrower") + "' at line " +
            std::to_string(MarkedLine("Thrower", "throws"))};
    EXPECT_EQ(sink.lines, reported);
}

TEST_P(EndToEnd, TestModeRunsTheProgramAndEndsWithIt)
{
    TestMode();
    Link("Thrower");
    StartProgram();
    ASSERT_TRUE(Receive([this] { return !host.calls.empty(); }));
    EXPECT_EQ(host.calls, std::vector<std::string>{"TestModeEnd java.lang.ArithmeticException"});
    EXPECT_EQ(host.terminal, "before\n");
}

TEST_P(EndToEnd, ACommandWrittenAfterTheModuleSpokeLosesNoneOfItsBytes)
{
    // As brelk run does: Run right after the reset, by which time the program may have
    // printed and thrown. The exception message's type byte 04 equals the Run command
    // whose echo is expected, and came first: it is the module's, not the echo.
    TestMode();
    Link("Thrower");
    StartProgram();
    // before: 05 03 "before" 7E, 05 03 0A 7E; the exception: 05 04, four bytes, 7E.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (port.BytesWaiting() < 19 && std::chrono::steady_clock::now() < end)
        port.WaitReadable(20ms);
    ASSERT_GE(port.BytesWaiting(), 19u) << "one more when a number holds a flag byte";
    comm->Run();
    EXPECT_EQ(host.calls, std::vector<std::string>{"TestModeEnd java.lang.ArithmeticException"});
    EXPECT_EQ(host.terminal, "before\n");
    EXPECT_TRUE(sink.lines.empty()) << ::testing::PrintToString(sink.lines);
}

TEST_P(EndToEnd, TheTerminalCarriesTextBothWays)
{
    TestMode();
    Link("Echo", kProjectsDir + "/Echo");
    for (char c : std::string("abc\r\nxy\n\n"))
        comm->QueueTerminalChar(c);
    StartProgram();
    ASSERT_TRUE(Receive([this] { return !host.calls.empty(); })) << host.terminal;
    EXPECT_EQ(host.calls, std::vector<std::string>{"TestModeEnd"});
    EXPECT_EQ(host.terminal, "Type a line and press Enter (an empty line stops):\n"
                             "Backwards: cba\n3 characters, first one code 97\n"
                             "Backwards: yx\n2 characters, first one code 120\nBye.\n");
    EXPECT_EQ(comm->TerminalQueueCount(), 0);
}

// A program that prints as fast as it can: every line arrives, in order, and its end
// is reported once; the Run that follows the reset crosses the flood.
TEST_P(EndToEnd, AFloodOfTextArrivesWholeAndTheEndOnce)
{
    TestMode();
    Link("Flood");
    StartProgram();
    // An unpaced network line may hide kilobytes from the PC when it writes: only a line
    // that keeps the cable's timing is promised to place the echo (EchoFilter.h).
    if (GetParam() != Transport::Rfc2217)
        comm->Run();
    ASSERT_TRUE(Receive([this] { return !host.calls.empty(); })) << host.terminal.size();
    std::string expected;
    for (int i = 0; i < 2400; ++i) expected += std::to_string(i) + "\n";
    EXPECT_EQ(host.terminal, expected);
    EXPECT_EQ(host.calls, std::vector<std::string>{"TestModeEnd"});
    EXPECT_TRUE(sink.lines.empty()) << ::testing::PrintToString(sink.lines);
}

// Stop while the program waits for a typed character, then type and run on: the
// program reads exactly what was typed.
TEST_P(EndToEnd, StopWhileTheProgramWaitsForInputThenRunReadsWhatWasTyped)
{
    Link("Echo", kProjectsDir + "/Echo");
    StartDebugging();
    const std::string prompt = "Type a line and press Enter (an empty line stops):\n";
    comm->Run();
    ASSERT_TRUE(Receive([&] { return host.terminal == prompt; })) << host.terminal;
    std::this_thread::sleep_for(300ms);   // the module polls and hears "nothing" meanwhile
    comm->Stop();
    EXPECT_EQ(QueryStatus().activity, 0);
    for (char c : std::string("hi\n\n")) comm->QueueTerminalChar(c);
    ASSERT_TRUE(RunToStop()) << host.terminal;
    EXPECT_EQ(host.terminal, prompt + "Backwards: ih\n2 characters, first one code 104\nBye.\n");
    EXPECT_EQ(QueryStatus().activity, 2);
    EXPECT_TRUE(sink.lines.empty()) << ::testing::PrintToString(sink.lines);
}

// The largest example, downloaded and run.
TEST_P(EndToEnd, TheLargestExampleDownloadsAndRuns)
{
    TestMode();
    Link("Shapes", kProjectsDir + "/Shapes");
    ASSERT_GT(linker.ImageSize(), 3000);
    StartProgram();
    ASSERT_TRUE(Receive([this] { return !host.calls.empty(); })) << host.terminal;
    EXPECT_EQ(host.calls, std::vector<std::string>{"TestModeEnd"});
    EXPECT_EQ(host.terminal, "Rectangle 3x4 has area 12\n  and it has corners\n"
                             "Square (a Rectangle 5x5) has area 25\n  and it has corners\n"
                             "Circle of radius 10 has area 314\n"
                             "Square (a Rectangle 2x2) has area 4\n  and it has corners\n"
                             "Total area: 355\nAverage area: 88\nAverage of none: 0\n"
                             "Refused: size must be above 0\nChecked the sizes.\n");
}

TEST_P(EndToEnd, AProgramRunsFromTheModulesMemoryAfterEveryReset)
{
    // The test mode marks each end; a query only after it, when the module is quiet.
    TestMode();
    Link("Hello", kProjectsDir + "/Hello");
    StartProgram();
    const std::string text = "Hello from the Corvane Brelk!\n1 + 2 + ... + 10 = 55\n";
    ASSERT_TRUE(Receive([&] { return host.calls.size() == 1; }));
    EXPECT_EQ(host.terminal, text);
    // No download this time: the module keeps the program and runs it again.
    comm->Reset(true);
    ASSERT_TRUE(Receive([&] { return host.calls.size() == 2; }));
    EXPECT_EQ(host.terminal, text + text);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"TestModeEnd", "TestModeEnd"}));
    EXPECT_EQ(QueryStatus().activity, 2);
}

// A corrupted line ends a run with a catalogue error, never with success and text lost:
// a run that succeeds shows the program's text, changed at most where bytes were hit.
TEST(EndToEndNoise, ACorruptedLineNeverEndsInSuccessWithTextLost)
{
    RecordingSink sink;
    CVOKLinker linker;
    linker.Link("Flood", kProgramsDir + ";" + kLibDir);
    std::string expected;
    for (int i = 0; i < 2400; ++i) expected += std::to_string(i) + "\n";
    int failed = 0, succeeded = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        auto module = MakeSimulatedModule();
        auto noisy = std::make_shared<NoisyLine>(module, seed, 0.0006);
        TDebugPort port([&](const std::string& name) { return std::make_unique<SimPort>(name, noisy); });
        RecordingHost host;
        TSXComm comm(port, &host, SystemClock(), [] { TCommOptions o; o.testMode = true; return o; }());
        bool ended = false;
        try {
            comm.OpenConnection(TPortChoice{"noisy", {}});
            std::vector<std::uint8_t> image(linker.ImageBytes().begin(), linker.ImageBytes().end());
            comm.DownloadVokFile(image, false);
            comm.Reset(true);
            comm.Run();
            const auto end = std::chrono::steady_clock::now() + 20s;
            while (host.calls.empty() && std::chrono::steady_clock::now() < end) {
                port.WaitReadable(20ms);
                PollReceivedData(port, &comm, &linker, comm.Options());
            }
            ended = !host.calls.empty();
        } catch (const EError&) {
            ended = true;
            host.calls.push_back("error");
        }
        ASSERT_TRUE(ended) << "seed " << seed << ": the run hangs";
        if (host.calls.back() != "TestModeEnd") {
            ++failed;
            continue;
        }
        ++succeeded;
        const std::size_t allowed = 3 * static_cast<std::size_t>(noisy->faults);
        EXPECT_LE(DistanceWithin(host.terminal, expected, allowed), allowed)
            << "seed " << seed << ": success after " << noisy->faults << " faults, text of " << host.terminal.size();
    }
    EXPECT_GT(failed, 0) << "the noise must show";
}

// The port search: known ports that cannot be opened, say nothing, or have no module at
// the end of their cable, then the one with a module, then "sim".
TEST(EndToEndPortSearch, ThePortWithTheModuleIsChosen)
{
    RecordingSink sink;
    SilentListener silent;
    ServedModule empty(std::make_shared<EmptyLine>());
    ServedModule withModule(MakeSimulatedModule());
    const std::string closed = ClosedPortName();

    struct Case {
        std::vector<std::string> known;
        std::string chosen;
    };
    const Case cases[] = {
        {{closed, silent.Name(), empty.Name(), withModule.Name(), kSimPortName}, withModule.Name()},
        {{silent.Name(), kSimPortName, withModule.Name()}, kSimPortName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        TDebugPort port;
        TSXComm comm(port);
        comm.OpenConnection(TPortChoice{"", c.known});
        EXPECT_EQ(port.PortName(), c.chosen);
        EXPECT_TRUE(port.IsOpen());
        EXPECT_EQ(comm.DeviceType(), "Corvane");
        int pc = 0, activity = 0, opcode = 0;
        comm.QueryStatus(pc, activity, opcode);
        EXPECT_TRUE(activity == 2 || activity == 3) << activity;
    }
    EXPECT_TRUE(sink.lines.empty()) << "no port of the search is worth a report: " << sink.lines.front();

    // Without the module nothing is found.
    TDebugPort port;
    TSXComm comm(port);
    EXPECT_ERROR(comm.OpenConnection(TPortChoice{"", {closed, silent.Name(), empty.Name()}}), IDE, 54);
    EXPECT_FALSE(port.IsOpen());
}

} // namespace
