// The Debugger window over a module of bytes: what its trees show after a refresh that
// fails before the lines are rebuilt, and after one that fails while reopening them.
#include "DecodeTestSupport.h"
#include "TDataViewForm.h"
#include "TDebugLine.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

class DataViewForm : public ::testing::Test, protected StoppedInFrames {
protected:
    DataViewForm() { Connect(window.View()); }
    void Refresh() { window.Refresh(JavaPc(), {}); }
    // Every line of the view's trees has its item, and every item its line.
    void ExpectItemsShowTheLines()
    {
        int lines = 0;
        for (TDebugLine* root : {&window.View().StackRoot(), &window.View().StaticRoot()})
            CountLines(*root, lines);
        int items = 0;
        for (QTreeWidget* tree : {window.StackTree, window.StaticTree})
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                ++items;
        EXPECT_EQ(items, lines);
    }
    void CountLines(TDebugLine& parent, int& lines)
    {
        for (const auto& child : parent.Children()) {
            EXPECT_NE(window.ItemOf(*child), nullptr) << child->Text();
            ++lines;
            CountLines(*child, lines);
        }
    }
    static QStringList TopTexts(QTreeWidget* tree)
    {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(0);
        return texts;
    }

    RecordingSink sink;
    TDataViewForm window;
};

TEST_F(DataViewForm, AStackThatCannotBeReadLeavesTheTreesAsTheyWere)
{
    Refresh();
    const QStringList frames = TopTexts(window.StackTree);
    ASSERT_EQ(frames, (QStringList{"Frames::main()", "Frames::a()", "Frames::b()"}));
    module.failStack = true;
    EXPECT_ERROR(Refresh(), IDE, 9);
    EXPECT_EQ(TopTexts(window.StackTree), frames);
    ExpectItemsShowTheLines();
}

// Frame a, opened by the user, is reopened after the rebuild; reading its this fails
// (a time-out on the module's line). The items must not keep the lines that went.
TEST_F(DataViewForm, ARefreshThatFailsWhileReopeningLeavesNoItemOfAGoneLine)
{
    Refresh();
    QTreeWidgetItem* frameA = window.StackTree->topLevelItem(1);
    ASSERT_EQ(frameA->text(0), "Frames::a()");
    frameA->setExpanded(true);
    ASSERT_GT(frameA->childCount(), 0);

    module.failAt = 0x6000;
    EXPECT_ERROR(Refresh(), IDE, 22);
    EXPECT_EQ(window.StackTree->topLevelItemCount(), 0);
    EXPECT_EQ(window.StaticTree->topLevelItemCount(), 0);

    // The next refresh that succeeds shows the module again.
    module.failAt = -1;
    Refresh();
    EXPECT_EQ(TopTexts(window.StackTree), (QStringList{"Frames::main()", "Frames::a()", "Frames::b()"}));
    ExpectItemsShowTheLines();
}

} // namespace
