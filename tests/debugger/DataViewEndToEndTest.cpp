// The data view over a real connection: Frames linked, downloaded to the simulated
// module on the port "sim", stopped at a breakpoint in b, and its stack, objects,
// arrays, strings, statics and memory read the way the debugger window reads them.
#include "DebugText.h"
#include "DecodeTestSupport.h"
#include "DownloadSequence.h"
#include "TDataView.h"
#include "TDebugPort.h"

#include <chrono>
#include <regex>

using namespace std::chrono_literals;

namespace {

// Counts the stops the connection reports through UpdateDebug. StopInB waits until this count
// reaches one.
class StopHost : public ITSXCommHost {
public:
    void UpdateDebug() override { ++stops; }
    int stops = 0;
};

// Addresses on the module's heap depend on the runtime: "(0x1234)" reads "(0x____)".
std::vector<std::string> WithoutAddresses(std::vector<std::string> lines)
{
    // Only parentheses holding "0x" and four uppercase hex digits match, as in "(0x6300)". Values
    // such as "0xFFFE" have no parentheses and are kept.
    const std::regex address(R"(\(0x[0-9A-F]{4}\))");
    for (std::string& l : lines) l = std::regex_replace(l, address, "(0x____)");
    return lines;
}

class DataViewOnModule : public ::testing::Test {
protected:
    // program is the linked Frames program, and its image is what StopInB downloads.
    DataViewOnModule() : program("Frames"), comm(std::make_unique<TSXComm>(port, &host)) {}
    ~DataViewOnModule() override
    {
        // The view is disconnected first, then the connection is destroyed, then the port is
        // closed. The view holds the connection after SetConnection, and the connection was built
        // on the port.
        view.Disconnect();
        comm.reset();
        port.Close();
    }
    // Downloads, stops at the line marked "stop" and refreshes the view there.
    void StopInB()
    {
        std::vector<std::uint8_t> image(program.linker.ImageBytes().begin(), program.linker.ImageBytes().end());
        TDownloadPlan plan;
        plan.debug = true;
        plan.stackAndHeapRoom = program.linker.StackAndHeapRoom();
        DownloadProgram(*comm, TPortChoice{"sim", {}}, image, plan);
        const std::int32_t breakpoints[] = {
            program.linker.PcForLine(kProgramsDir + "/Frames.java", MarkedLine("Frames", "stop"))};
        // One breakpoint is set, at the pc the linker gives for the line marked "stop" in
        // Frames.java.
        comm->DownloadBreakpoints(breakpoints, 0);
        comm->Run();
        // Received data is polled in 20 ms waits until a stop arrives or 20 seconds pass. The
        // assertion below then requires exactly one stop.
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (host.stops == 0 && std::chrono::steady_clock::now() < end) {
            port.WaitReadable(20ms);
            PollReceivedData(port, comm.get(), &program.linker, comm->Options());
        }
        ASSERT_EQ(host.stops, 1);
        // The view is connected only after the stop, and Refresh reads the module there.
        view.SetConnection(comm.get(), &program.linker);
        Refresh();
    }
    void Refresh()
    {
        int pc = 0, activity = 0, opcode = 0, line = 0, javaPc = 0;
        comm->QueryStatus(pc, activity, opcode);
        // The module's pc is turned into a Java pc, and the view decides from it which locals are
        // in scope.
        program.linker.TranslatePc(pc, line, javaPc);
        view.Refresh(javaPc);
    }

    // Records status lines; each test expects that none are written.
    RecordingSink sink;
    LinkedProgram program;
    TDebugPort port;
    StopHost host;
    std::unique_ptr<TSXComm> comm;
    TDataView view;
};

TEST_F(DataViewOnModule, TheStackShowsEveryFrameWithItsObjectsArraysAndStrings)
{
    StopInB();
    const std::vector<std::string> object{
        "    int x = -2 0xFFFE '..'",
        "    byte tiny = 0 0x00 '.'",
        "    boolean on = false",
        "    java.lang.String label = \"lab\" (0x____)",
        "    byte[] raw = [3]",
        "    Frames next = null",
    };
    const std::vector<std::string> expected = FramesStackText(object, {
        "  int m = 3 0x0003 '..'",
        "  byte bt = 65 0x41 'A'",
        "  char c = 99 0x63 'c'",
        "  boolean z = true",
        "  int[] arr = [2]",
        "     [0] = 0 0x0000 '..'",
        "     [1] = 0 0x0000 '..'",
        "  java.lang.String str = \"s\" (0x____)",
        "  last out of scope",
    });
    EXPECT_EQ(WithoutAddresses(StackText(view)), expected);
    // Only the last frame, the current method, is opened by the refresh.
    EXPECT_TRUE(view.StackRoot().Children().back()->Open()) << "the current method";

    // The byte array one level further down: its element is signed.
    TDebugLine& main = *view.StackRoot().Children()[0];
    // Child 1 of main is f, the Frames object. Its field at index 4 is raw, the byte[].
    TDebugLine& f = *main.Children()[1];
    TDebugLine& raw = *f.Children()[4];
    ASSERT_TRUE(view.Expand(raw));
    // -1 shows as 0xFF, a byte's width. The array has the 3 elements its "[3]" line gave.
    EXPECT_EQ(raw.Children()[0]->Text(), " [0] = -1 0xFF '.'");
    EXPECT_EQ(raw.Children().size(), 3u);
    // The message after << is evaluated only when the expectation fails, so front() is called only
    // when a line exists.
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
}

TEST_F(DataViewOnModule, StaticsAndMemoryAreReadFromTheModule)
{
    StopInB();
    const std::vector<std::string> text = WithoutAddresses(StaticsText(view));
    // The Frames class line is found in the statics text, and the four lines after it are its
    // fields.
    auto at = std::find(text.begin(), text.end(), "  Frames ");
    ASSERT_NE(at, text.end()) << ::testing::PrintToString(text);
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 5),
              (std::vector<std::string>{"    int count = 0 0x0000 '..'", "    boolean ready = false",
        "    java.lang.String title = \"ti\" (0x____)", "    int[] numbers = null"}));
    EXPECT_EQ(text[0], "Static Fields");

    const TMemoryUsage usage = view.MemoryUsage();
    EXPECT_EQ(usage.total, 32768);
    EXPECT_GT(usage.stack, 0);
    EXPECT_GT(usage.heap, 0) << "the objects main made";
    // The used and free figures together make up the whole 32768 bytes.
    EXPECT_EQ(usage.used + usage.free, usage.total);
    const TMemoryBars bars = view.MemoryBars(175);
    // At 175 pixels both bars together fit the width. At 1 << 20 pixels each bar has room to be
    // wider than zero.
    EXPECT_LE(bars.heapWidth + bars.stackWidth, 175);
    EXPECT_EQ(bars.heapText, "Heap: " + std::to_string(usage.heap));
    const TMemoryBars wide = view.MemoryBars(1 << 20);
    EXPECT_GT(wide.heapWidth, 0);
    EXPECT_GT(wide.stackWidth, 0);
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
}

TEST_F(DataViewOnModule, AnOpenLineStaysOpenAcrossAStepThatChangesItsValue)
{
    StopInB();
    TDebugLine& b = *view.StackRoot().Children().back();
    TDebugLine& arr = *b.Children()[5];
    // Field 5 of b is arr, which is checked by its key before it is opened.
    ASSERT_EQ(arr.Key(), "int[] arr ");
    ASSERT_TRUE(view.Expand(arr));
    // Step until last is assigned, as a step over the line does.
    for (int i = 0; i < 10 && view.StackRoot().Children().back()->Children().back()->Text() == "last out of scope"; ++i) {
        comm->Step();
        Refresh();
    }
    const TDebugLine& b2 = *view.StackRoot().Children().back();
    EXPECT_EQ(b2.Children().back()->Text(), "int last = 3 0x0003 '..'");
    // The frame and arr were rebuilt by each refresh yet stay open, and arr still shows its two
    // elements.
    EXPECT_TRUE(b2.Open());
    EXPECT_TRUE(b2.Children()[5]->Open());
    EXPECT_EQ(b2.Children()[5]->Children().size(), 2u);
    EXPECT_TRUE(b2.Children()[0]->Open()) << "this opens at once";
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
}

} // namespace
