// The Identify dialog headless: its columns, the scan 200 ms after showing, the rows of
// fake ports on a virtual clock, and a scan of real port code over a mix of loopback
// ports, the simulated module in process and one served over RFC 2217.
#include "DeviceTestSupport.h"
#include "LoopbackPorts.h"

#include "SimulatedModule.h"
#include "TIdentifyForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cstdlib>

namespace {

using Row = std::vector<std::string>;

std::vector<Row> Rows(const TIdentifyForm& form)
{
    std::vector<Row> rows;
    for (int r = 0; r < form.PortList->rowCount(); ++r) {
        Row row;
        for (int c = 0; c < TIdentifyForm::kColumnCount; ++c)
            row.push_back(form.PortList->item(r, c)->text().toStdString());
        rows.push_back(row);
    }
    return rows;
}

// Runs the event loop until `done` or limitMs have passed.
void ProcessUntil(const std::function<bool()>& done, int limitMs = 2000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Fake ports on a virtual clock: what the dialog showed each time a port was opened.
class IdentifyForm : public DeviceTest {
protected:
    IdentifyForm()
        : fakePort([this](const std::string& name) {
              opened.push_back(name);
              seen.push_back(form.StatusLabel->text().toStdString() + " / " +
                             std::to_string(form.PortList->rowCount()));
              auto& l = lines[name];
              return std::make_unique<FakePort>(name, l);
          }),
          form(nullptr, fakePort, clock)
    {
    }
    FakeLine& Line(const std::string& name)
    {
        if (!lines.count(name)) AddLine(name);
        return *lines[name];
    }
    void NothingOn(const std::string& name)
    {
        Line(name).loopback = false;
        Line(name).echo = false;
    }
    FakeModule& ModuleOn(const std::string& name)
    {
        modules.push_back(std::make_unique<FakeModule>(Line(name)));
        return *modules.back();
    }

    std::vector<std::string> opened;
    std::vector<std::string> seen;
    std::vector<std::unique_ptr<FakeModule>> modules;
    TDebugPort fakePort;
    TIdentifyForm form;
};

TEST_F(IdentifyForm, LooksAsItShould)
{
    EXPECT_EQ(form.windowTitle(), "Identify");
    EXPECT_TRUE(form.StatusLabel->font().bold());
    EXPECT_EQ(form.StatusLabel->text(), "Port Status:");
    EXPECT_TRUE(form.PortList->showGrid());
    const std::pair<const char*, int> columns[] = {{"Port", -1},     {"Device Type", 120}, {"Version", -1},
                                                   {"Loopback", 60}, {"Echo", 60},         {"Got Status", 75}};
    ASSERT_EQ(form.PortList->columnCount(), 6);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(form.PortList->horizontalHeaderItem(c)->text().toStdString(), columns[c].first);
        if (columns[c].second > 0) {
            EXPECT_EQ(form.PortList->columnWidth(c), columns[c].second) << c;
        }
    }
    EXPECT_EQ(form.RefreshButton->text(), "Refresh");
    EXPECT_EQ(form.CloseButton->text(), "Close");
    EXPECT_TRUE(form.CloseButton->isDefault());
    EXPECT_EQ(form.RefreshTimer->interval(), 200);
    EXPECT_FALSE(form.RefreshTimer->isActive()) << "disabled until the dialog is shown";
}

TEST_F(IdentifyForm, ARowPerKnownPortInListOrder)
{
    Line("closed").opens = false;
    NothingOn("empty");
    ModuleOn("old").startup = {0x0F, 0x41};
    ModuleOn("module");
    NothingOn("after");
    form.SetKnownPorts({"closed", "empty", "", "old", "module", "after"}, {});

    form.RefreshButtonClick();

    EXPECT_EQ(Rows(form), (std::vector<Row>{
                              {"closed", "", "", "No", "No", "No"},
                              {"empty", "", "", "No", "No", "No"},
                              {"old", "", "$41", "Yes", "No", "No"},
                              {"module", "Corvane", "$53", "Yes", "Yes", "Yes"},
                              {"after", "", "", "No", "No", "No"},
                          }));
    EXPECT_EQ(form.StatusLabel->text(), "Port Status:");
    EXPECT_EQ(sink.lines, std::vector<std::string>{"[ Error IDE-0052] Incompatible firmware revision ($41)."});
    EXPECT_FALSE(fakePort.IsOpen());
    EXPECT_EQ(fakePort.PortName(), "after") << "the last tested port stays selected";
    // Each port is opened by the test and by both detections; rows appear as ports are done.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "Port Status:   Scanning... / 0");
    EXPECT_EQ(seen.back(), "Port Status:   Scanning... / 4");

    // Refresh starts from an empty list.
    form.RefreshButtonClick();
    EXPECT_EQ(form.PortList->rowCount(), 5);
}

TEST_F(IdentifyForm, ScansOnce200MsAfterShowing)
{
    ModuleOn("module");
    form.SetKnownPorts({"module"}, {});
    form.show();
    EXPECT_TRUE(form.RefreshTimer->isActive());
    EXPECT_TRUE(opened.empty()) << "nothing before the timer";
    ProcessUntil([&] { return form.PortList->rowCount() > 0; });
    EXPECT_EQ(Rows(form), (std::vector<Row>{{"module", "Corvane", "$53", "Yes", "Yes", "Yes"}}));
    EXPECT_FALSE(form.RefreshTimer->isActive()) << "the timer disabled itself";
    const std::size_t opens = opened.size();
    ProcessUntil([] { return false; }, 2 * TIdentifyForm::kRefreshDelayMs);
    EXPECT_EQ(opened.size(), opens) << "one scan per showing";
    form.hide();

    // Shown again: a new scan. Closed before the timer fires: none.
    form.show();
    ProcessUntil([&] { return opened.size() > opens; });
    EXPECT_GT(opened.size(), opens);
    form.hide();
    const std::size_t afterSecond = opened.size();
    form.show();
    form.CloseButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.RefreshTimer->isActive());
    ProcessUntil([] { return false; }, 2 * TIdentifyForm::kRefreshDelayMs);
    EXPECT_EQ(opened.size(), afterSecond) << "a closed dialog does not scan";
}

// Real port code: nobody listening, an empty served cable, a served module, the
// module in process. Never the machine's own ports.
TEST(IdentifyFormOnLoopback, AMixOfPorts)
{
    RecordingSink sink;
    ServedModule empty(std::make_shared<EmptyLine>());
    ServedModule withModule(MakeSimulatedModule());
    const std::string closed = ClosedPortName();
    TDebugPort port;
    TIdentifyForm form(nullptr, port);
    form.SetKnownPorts({closed, empty.Name(), withModule.Name(), kSimPortName}, {});
    form.show();
    ProcessUntil([&] { return form.PortList->rowCount() == 4 && form.StatusLabel->text() == "Port Status:"; });
    const std::vector<Row> rows = Rows(form);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (Row{closed, "", "", "No", "No", "No"}));
    EXPECT_EQ(rows[1], (Row{empty.Name(), "", "", "No", "No", "No"}));
    for (const Row& found : {rows[2], rows[3]}) {
        EXPECT_EQ(found[1], "Corvane");
        EXPECT_TRUE(found[2].starts_with("$")) << found[2];
        EXPECT_EQ((Row{found[3], found[4], found[5]}), (Row{"Yes", "Yes", "Yes"}));
    }
    EXPECT_EQ(rows[2][0], withModule.Name());
    EXPECT_EQ(rows[3][0], "sim");
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();
    EXPECT_FALSE(port.IsOpen());
    if (const char* png = std::getenv("IDENTIFY_SCREENSHOT"))
        form.grab().save(png);
}

} // namespace
