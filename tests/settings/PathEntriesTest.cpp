// Splitting a class path into the editor's entries and joining it back.
#include "PathEntries.h"

#include <gtest/gtest.h>

TEST(PathEntries, SplitAndJoin)
{
    struct Case {
        const char* path;
        std::vector<std::string> entries;
        const char* joined;   // what OK gives back without changes
    };
    const Case cases[] = {
        {"/q/lib;/q/Projects", {"/q/lib", "/q/Projects"}, "/q/lib;/q/Projects"},
        {"a;;b", {"a", "", "b"}, "a;;b"},
        {"a;", {"a", ""}, "a;"},
        {";a", {"a"}, "a"},
        {";;a", {"", "a"}, ";a"},
        {"", {}, ""},
        {"only", {"only"}, "only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SplitPathEntries(c.path), c.entries);
        EXPECT_EQ(JoinPathEntries(c.entries), c.joined);
    }
}
