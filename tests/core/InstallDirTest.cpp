// Where the data folder is found.
#include "InstallDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Sets CORVANE_DATA for one test and puts the old value back.
class InstallDirTest : public ::testing::Test {
protected:
    // saved stays empty when the variable is unset. TearDown then removes it instead of restoring
    // it, so "unset" and "set to empty" stay apart.
    void SetUp() override
    {
        if (const char* old = std::getenv("CORVANE_DATA"))
            saved = old;
    }
    void TearDown() override
    {
        if (saved)
            setenv("CORVANE_DATA", saved->c_str(), 1);
        else
            unsetenv("CORVANE_DATA");
    }
    std::optional<std::string> saved;
};

TEST_F(InstallDirTest, OverrideIsNormalisedWithoutTrailingSeparator)
{
    struct Case {
        const char* value;
        const char* folder;
    };
    // "." segments, doubled separators and ".." are all resolved, so "/opt/x/../q" becomes
    // "/opt/q". The root "/" is kept as it is, since stripping its separator would leave nothing.
    const Case cases[] = {
        {"/opt/q", "/opt/q"},
        {"/opt/q/", "/opt/q"},
        {"/opt/./q//", "/opt/q"},
        {"/opt/x/../q", "/opt/q"},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        setenv("CORVANE_DATA", c.value, 1);
        EXPECT_EQ(InstallDir(), c.folder) << c.value;
    }
}

TEST_F(InstallDirTest, RelativeOverrideBecomesAbsolute)
{
    setenv("CORVANE_DATA", "data/", 1);
    // The relative value is resolved against the current working directory, and its trailing
    // separator is dropped.
    EXPECT_EQ(InstallDir(), (std::filesystem::current_path() / "data").string());
}

TEST_F(InstallDirTest, WithoutOverrideTheBuildTreesFolder)
{
    unsetenv("CORVANE_DATA");
    const std::string folder = InstallDir();
    EXPECT_FALSE(folder.empty());
    // Only the shape of the fallback is checked, since where it points depends on the build.
    EXPECT_NE(folder.back(), '/');
}

} // namespace
