// The trees' lines: keys, the placeholder, expansion once.
#include "TDebugLine.h"

#include <gtest/gtest.h>

namespace {

// CountingNode bumps the referenced counter and adds one value line on every Expand, so a second
// expansion would show up both in the count and as a second child.
struct CountingNode : TDebugNode {
    explicit CountingNode(int& count) : count(count) {}
    void Expand(TDebugLine& line) override
    {
        ++count;
        line.Add("int i = 1 0x0001 '..'", TTypeImage::Value);
    }
    int& count;
};

TEST(DebugLine, KeyIsTheTextBeforeTheFirstEquals)
{
    // Each case pairs a line's text with its expected key. The quoted "a=b" shows that the cut is
    // made at the first '=' only, a text without '=' keys to the whole text, and an empty text
    // gives an empty key.
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"int i = 5 0x0005 '..'", "int i "},
        {"Static Fields", "Static Fields"},
        {"java.lang.String s = \"a=b\" (0x0123)", "java.lang.String s "},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDebugLine(c.text, TTypeImage::Value).Key(), c.key) << c.text;
}

TEST(DebugLine, ANodeExpandsOnceAndItsPlaceholderGoes)
{
    TDebugLine root("Static Fields", TTypeImage::Object);
    int count = 0;
    root.Attach(std::make_unique<CountingNode>(count), true);
    EXPECT_TRUE(root.HasPlaceholder());
    // OpenLine is called twice, but the node must expand only once: count stays 1 and the
    // placeholder is replaced by the single added line.
    root.OpenLine();
    root.OpenLine();
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(root.Open());
    EXPECT_FALSE(root.HasPlaceholder());
    ASSERT_EQ(root.Children().size(), 1u);
    EXPECT_EQ(root.Children()[0]->Parent(), &root);

    TDebugLine bare("int x = 1 0x0001 '..'", TTypeImage::Value);
    // A line with no node attached gets no children when expanded.
    bare.Expand();   // no node: nothing to fill
    EXPECT_TRUE(bare.Children().empty());
}

} // namespace
