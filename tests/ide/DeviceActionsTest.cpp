// The main window's Test Connection and Identify against the simulated module "sim",
// with the information box answered by the test.
#include "IdeFixture.h"

#include "TIdentifyForm.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Each test starts with no debug port chosen and with the information box replaced: every text it
// would show is appended to told, and connectedWhileTold records whether the editor held a
// connection at that moment.
class DeviceActions : public IdeFixture {
protected:
    void SetUp() override
    {
        IdeFixture::SetUp();
        // Only the simulated module or nothing: never a port of this machine.
        Options.DebugPort.clear();
        ChangeDialogs([this](TUserDialogs& d) {
            d.inform = [this](QWidget*, const QString& text) {
                told << text;
                connectedWhileTold = editor->ConnectionExists();
            };
        });
    }
    QStringList told;
    bool connectedWhileTold = false;
};

TEST_F(DeviceActions, TestConnectionFindsTheSimulatedModuleOrSaysSo)
{
    struct Case {
        std::vector<std::string> known;
        QString told;
        bool errorReported;
    };
    const Case cases[] = {
        {{"sim"}, "Corvane found on sim.", false},
        {{}, "Corvane not found on any port.", true},
    };
    // In both cases the connection must be open while the result is shown and closed afterwards,
    // with debugComLevel back at 0; only the case with no known port adds the IDE-0054 error line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        told.clear();
        Options.ValidPorts = c.known;
        // A stale line, so the test can see that Test Connection clears the status list before it
        // searches.
        editor->StatusList()->addItem("an old line");
        Trigger("TestCon");
        EXPECT_EQ(told, QStringList{c.told});
        EXPECT_TRUE(connectedWhileTold);
        EXPECT_FALSE(editor->ConnectionExists());
        EXPECT_FALSE(StatusLines().contains("an old line")) << "the status list was cleared";
        EXPECT_EQ(StatusLines().contains("[ Error IDE-0054] Unable to find a Corvane on any port."), c.errorReported);
        EXPECT_TRUE(StatusLines().contains("[Debug] TSXComm::AutoChoosePort")) << "the search is traced";
        EXPECT_EQ(Options.debugComLevel, 0);
    }
}

TEST_F(DeviceActions, IdentifyShowsTheDialogThatScans)
{
    Options.ValidPorts = {"sim"};
    QStringList row;
    OnNextModal([&row](QWidget* modal) {
        auto* form = qobject_cast<TIdentifyForm*>(modal);
        ASSERT_NE(form, nullptr);
        QElapsedTimer waited;
        waited.start();
        // The port table fills only while events are processed, so the test pumps events in 10 ms
        // slices for up to 5000 ms until a row appears.
        while (form->PortList->rowCount() == 0 && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // The row count guard keeps item(0, c) from being read on an empty table; row then stays
        // empty and the expectation below fails.
        for (int c = 0; c < form->PortList->columnCount() && form->PortList->rowCount() > 0; ++c)
            row << form->PortList->item(0, c)->text();
        form->CloseButton->click();
    });
    Trigger("Identify");
    EXPECT_EQ(row, (QStringList{"sim", "Corvane", "$51", "Yes", "Yes", "Yes"}));
    EXPECT_FALSE(forms.IdentifyForm->isVisible());
}

} // namespace
