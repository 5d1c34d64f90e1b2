// Debug > Line Counts and Debug > Hottest Methods after a Program on the simulated
// module, with a program whose counts are known (Tally: a loop of five turns, a call in
// it, a branch never taken).
#include "BuildFixture.h"

#include "BoardView.h"
#include "EditorConfig.h"
#include "SimLine.h"
#include "TLineCounts.h"

#include <QDialog>
#include <QTableWidget>

namespace {

class LineCountsTest : public BuildFixture {
protected:
    void TearDown() override
    {
        BuildFixture::TearDown();
        // The module is the process's: the next test starts without counting.
        SharedSimulatedBoard()->SetCounting(false);
    }
    TLineCounts& Counts() const { return *editor->findChild<TLineCounts*>(); }
    int MarginWidth() const { return View()->marginWidth(kCountMargin); }
    // Until the margin of the 1-based line shows text.
    bool Shows(int line, const QString& text)
    {
        return Until([&] {
            Counts().Refresh();
            return Counts().MarginText(line - 1) == text;
        });
    }
};

TEST_F(LineCountsTest, TheMarginShowsHowOftenEachLineRanAndTheTableTheHottestMethods)
{
    EXPECT_FALSE(editor->Action("LineCounts")->isChecked()) << "off when the IDE starts";
    EXPECT_EQ(MarginWidth(), 0);
    EXPECT_FALSE(SharedSimulatedBoard()->Counting());

    const QString path = WriteFile("Tally.java", ReadFile(QString(DEBUGGER_PROGRAMS_SOURCE) + "/Tally.java"));
    editor->ShowFile(path);
    Trigger("LineCounts");
    EXPECT_TRUE(SharedSimulatedBoard()->Counting());
    EXPECT_GT(MarginWidth(), 0);
    Trigger("Program");
    ASSERT_TRUE(Until([&] { return Terminal().contains("10"); })) << Terminal().toStdString();

    const struct {
        int line;
        const char* text;
    } lines[] = {
        {7, "6"}, {8, "5"}, {10, "1"}, {14, "5"}, {19, "0"}, {22, "1"}, {26, "0"},
        {1, ""}, {9, ""},   // a comment and a closing brace have no code
    };
    ASSERT_TRUE(Shows(7, "6"));
    for (const auto& l : lines) EXPECT_EQ(Counts().MarginText(l.line - 1), l.text) << l.line;

    Trigger("HottestMethods");
    QDialog* window = Counts().HottestWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QTableWidget* table = window->findChild<QTableWidget*>();
    ASSERT_GT(table->rowCount(), 1);
    QStringList methods;
    for (int row = 0; row < table->rowCount(); ++row) {
        methods << table->item(row, 0)->text();
        if (row > 0) {
            EXPECT_GE(table->item(row - 1, 2)->text().toULongLong(), table->item(row, 2)->text().toULongLong());
        }
    }
    const int add = static_cast<int>(methods.indexOf("Tally.add(int, int)"));
    ASSERT_GE(add, 0) << methods.join(", ").toStdString();
    EXPECT_EQ(table->item(add, 1)->text(), "5");
    EXPECT_TRUE(table->item(add, 3)->text().endsWith(" %"));
    EXPECT_FALSE(methods.contains("Tally.never()")) << "it never ran";

    // Another file shows no counts; back in the program's file they are there again.
    editor->ShowFile(WriteFile("Other.java", "public class Other {\n}\n"));
    QApplication::processEvents();
    EXPECT_EQ(Counts().MarginText(0), "");
    editor->ShowFile(path);
    EXPECT_TRUE(Shows(8, "5"));

    Trigger("LineCounts");
    EXPECT_FALSE(SharedSimulatedBoard()->Counting());
    EXPECT_EQ(MarginWidth(), 0);
    EXPECT_EQ(Counts().MarginText(7), "");
}

} // namespace
