// The defaults of the options record.
#include "tOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record with every field set away from its default.
tOptions Dirty()
{
    tOptions o;
    o.optionsLoaded = true;
    o.ClassPath = "old";
    o.CompilerPath = "old";
    o.SingleStep = true;
    o.DebugPort = "/dev/ttyUSB3";
    o.OpenDialogPath = o.SaveDialogPath = "old";
    o.ValidPorts = {"/dev/ttyS9"};
    o.debugComLevel = 3;
    o.debugLinker = o.debugLineTranslate = o.debugStepping = o.debugClassLoader = true;
    o.debugDataView = o.debugVOKFile = o.debugIgnoreEchoes = o.debugZeroStackOffset = true;
    o.debugLMNative = true;
    o.testMode = true;
    // Every existing slot gets a path, so the reset test can tell cleared slots from untouched
    // ones.
    for (std::string& recent : o.RecentFiles)
        recent = "/home/u/Old.java";
    return o;
}

TEST(SetDefaultOptionFields, PathsFromTheDataFolder)
{
    struct Case {
        const char* installDir;
        const char* root;
    };
    // The folder as given, with a trailing separator, and the root itself.
    const Case cases[] = {{"/opt/q", "/opt/q"}, {"/opt/q/", "/opt/q"}, {"/", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installDir);
        tOptions o = Dirty();
        SetDefaultOptionFields(o, c.installDir, {});
        const std::string root = c.root;
        // The data folder loses any trailing separator before the paths are joined, and the two
        // folders are separated by ';'. For "/" the root becomes "", which gives "/lib;/Projects"
        // rather than "//lib". The compiler path is the same whatever the folder.
        EXPECT_EQ(o.ClassPath, root + "/lib;" + root + "/Projects");
        EXPECT_EQ(o.OpenDialogPath, root + "/Projects");
        EXPECT_EQ(o.SaveDialogPath, root + "/Projects");
        EXPECT_EQ(o.CompilerPath, "/usr/bin/ecj");
    }
}

TEST(SetDefaultOptionFields, ResetsPortAndFlagsButNotDebugJVM2)
{
    // Running with debugJVM2 both false and true shows that the call leaves it as found rather
    // than setting it to either value.
    for (bool jvm2 : {false, true}) {
        tOptions o = Dirty();
        o.debugJVM2 = jvm2;
        SetDefaultOptionFields(o, "/opt/q", {"/dev/ttyUSB0", "sim"});
        EXPECT_EQ(o.debugJVM2, jvm2);
        EXPECT_TRUE(o.optionsLoaded) << "only loading sets or clears it";
        EXPECT_EQ(o.DebugPort, "");
        EXPECT_EQ(o.ValidPorts, (std::vector<std::string>{"/dev/ttyUSB0", "sim"}));
        EXPECT_FALSE(o.SingleStep);
        EXPECT_EQ(o.debugComLevel, 0);
        // The flags are copied into the list, so this checks the values they hold after the call.
        for (bool flag : {o.debugLinker, o.debugLineTranslate, o.debugStepping,
                          o.debugClassLoader, o.debugDataView, o.debugVOKFile,
                          o.debugIgnoreEchoes, o.debugZeroStackOffset, o.debugLMNative,
                          o.testMode})
            EXPECT_FALSE(flag);
        for (const std::string& recent : o.RecentFiles)
            EXPECT_EQ(recent, "");
    }
}

TEST(SetDefaultOptionFields, KeepsAtMostTwentyPortsInOrder)
{
    std::vector<std::string> ports;
    // Of 25 ports only the first 20 are kept, in the order given: ttyUSB0 to ttyUSB19.
    for (int i = 0; i < 25; ++i)
        ports.push_back("/dev/ttyUSB" + std::to_string(i));
    tOptions o;
    SetDefaultOptionFields(o, "/opt/q", ports);
    ASSERT_EQ(o.ValidPorts.size(), 20u);
    EXPECT_EQ(o.ValidPorts.front(), "/dev/ttyUSB0");
    EXPECT_EQ(o.ValidPorts.back(), "/dev/ttyUSB19");

    // An empty port list clears the kept list as well.
    SetDefaultOptionFields(o, "/opt/q", {});
    EXPECT_TRUE(o.ValidPorts.empty());
}

// The record's own list may be handed back in as the port list.
TEST(SetDefaultOptionFields, PortsMayBeTheRecordsOwnList)
{
    tOptions o;
    for (int i = 0; i < 22; ++i)
        o.ValidPorts.push_back("p" + std::to_string(i));
    // The argument aliases the field being replaced, so the call must read all 22 names before
    // overwriting. The first 20 survive, p0 to p19.
    SetDefaultOptionFields(o, "/opt/q", o.ValidPorts);
    ASSERT_EQ(o.ValidPorts.size(), 20u);
    EXPECT_EQ(o.ValidPorts[0], "p0");
    EXPECT_EQ(o.ValidPorts[19], "p19");
}

} // namespace
