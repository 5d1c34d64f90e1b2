// Loading and saving the options against a store in a temporary folder.
#include "OptionsStore.h"
#include "RecordingSink.h"
#include "tOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

namespace {

class RecordingPlacement : public IWindowPlacement {
public:
    void PlaceWindow(const std::string& name, int value) override { values[name] = value; }
    int DesktopWidth() const override { return 1280; }
    int DesktopHeight() const override { return 1024; }
    std::map<std::string, int> values;
};

class OptionsStoreTest : public StatusListTest {
protected:
    void SetUp() override
    {
        StatusListTest::SetUp();
        ASSERT_TRUE(settingsDir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        setenv("CORVANE_DATA", "/opt/q", 1);
        Options = tOptions();
        SetPlacementTarget(&placement);
    }
    void TearDown() override
    {
        CloseOptionsStore();
        SetPlacementTarget(nullptr);
        StatusListTest::TearDown();
    }
    QString StoreFile() const { return settingsDir.path() + "/OstrandInc/CorvaneBrelk.ini"; }
    // Writes the store's file as another run would have left it.
    void Store(const QString& text)
    {
        QDir().mkpath(settingsDir.path() + "/OstrandInc");
        QFile file(StoreFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    void Load()
    {
        OpenOptionsStore();
        LoadOptions();
    }
    QString Stored(const char* name)
    {
        QSettings s(StoreFile(), QSettings::IniFormat);
        return s.value(name).toString();
    }

    QTemporaryDir settingsDir;
    RecordingPlacement placement;
};

const char* const kFullStore =
    "[General]\nVersion=1\nClassPath=/c/lib\nCompilerPath=/c/jikes\nDebugPort=/dev/ttyUSB1\n"
    "NumValidPorts=2\nValidPort0=/dev/ttyUSB0\nValidPort1=/dev/ttyUSB1\n"
    "OpenDialogPath=/open\nSaveDialogPath=/save\nRecent0=/a/A.java\nRecent1=/a/B.java\n"
    "MainLeft=10\nMainTop=20\nMainWidth=600\nMainHeight=500\nDebugLeft=1\nDebugTop=2\n"
    "DebugWidth=3\nDebugHeight=4\nMessageLeft=5\nMessageTop=6\nMessageWidth=7\nMessageHeight=8\n";

// What a store holds before the recent files and the placement.
const char* const kStoreHead = "[General]\nVersion=1\nClassPath=/c/lib\nCompilerPath=/c/ecj\nDebugPort=\n"
                               "NumValidPorts=0\nOpenDialogPath=/open\nSaveDialogPath=/save\n";

} // namespace

TEST_F(OptionsStoreTest, FirstRunGivesTheDefaults)
{
    Load();
    EXPECT_TRUE(Options.optionsLoaded);
    EXPECT_EQ(Options.ClassPath, "/opt/q/lib;/opt/q/Projects");
    EXPECT_EQ(Options.OpenDialogPath, "/opt/q/Projects");
    EXPECT_EQ(Options.SaveDialogPath, "/opt/q/Projects");
    EXPECT_EQ(Options.DebugPort, "");
    ASSERT_FALSE(Options.ValidPorts.empty());
    EXPECT_EQ(Options.ValidPorts.back(), "sim");
    EXPECT_EQ(placement.values["MainLeft"], 1);
    EXPECT_EQ(placement.values["MainTop"], 1);
    EXPECT_EQ(placement.values["MainWidth"], 1280 - 376);
    EXPECT_EQ(placement.values["MainHeight"], 1024 - 50);
    EXPECT_EQ(placement.values["DebugLeft"], 1280 - 376 + 1);
    EXPECT_EQ(placement.values["MessageTop"], 345);
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(OptionsStoreTest, AFullStoreLoadsAndSavesBack)
{
    Store(kFullStore);
    Load();
    EXPECT_EQ(Options.ClassPath, "/c/lib");
    EXPECT_EQ(Options.CompilerPath, "/c/jikes");
    EXPECT_EQ(Options.DebugPort, "/dev/ttyUSB1");
    EXPECT_EQ(Options.ValidPorts, (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1"}));
    EXPECT_EQ(Options.RecentFiles[1], "/a/B.java");
    EXPECT_EQ(Options.RecentFiles[2], "");
    EXPECT_EQ(placement.values["MainWidth"], 600);
    EXPECT_EQ(placement.values["MessageHeight"], 8);

    EXPECT_TRUE(Options.SimRealTime) << "a store from before the option keeps its default";
    EXPECT_EQ(placement.values["BoardWidth"], 760) << "and the Board window its default place";

    Options.ClassPath = "/changed";
    Options.SimRealTime = false;
    SaveOptions();
    EXPECT_EQ(Stored("ClassPath"), "/changed");
    EXPECT_EQ(Stored("Version"), "1");
    EXPECT_EQ(Stored("SimRealTime"), "0");
    CloseOptionsStore();
    Load();
    EXPECT_FALSE(Options.SimRealTime);
}

// The ports without loopback are kept beside the port list, one flag a port; a store
// from before them, or a flag written badly by hand, leaves every port its loopback.
TEST_F(OptionsStoreTest, PortsWithoutLoopbackStayWithThePortList)
{
    Store(kFullStore);
    Load();
    EXPECT_TRUE(Options.NoLoopbackPorts.empty());
    Options.NoLoopbackPorts = {"/dev/ttyUSB1"};
    SaveOptions();
    EXPECT_EQ(Stored("ValidPortNoLoopback0"), "0");
    EXPECT_EQ(Stored("ValidPortNoLoopback1"), "1");
    CloseOptionsStore();
    Load();
    EXPECT_EQ(Options.NoLoopbackPorts, std::vector<std::string>{"/dev/ttyUSB1"});

    CloseOptionsStore();
    Store(QString(kFullStore) + "ValidPortNoLoopback0=yes\nValidPortNoLoopback1=1\n");
    Load();
    EXPECT_EQ(Options.NoLoopbackPorts, std::vector<std::string>{"/dev/ttyUSB1"});
    EXPECT_EQ(Options.RecentFiles[1], "/a/B.java") << "the rest of the store is read";
}

TEST_F(OptionsStoreTest, AnotherVersionIsIgnoredAndRewrittenOnSave)
{
    Store("[General]\nVersion=2\nClassPath=/other\n");
    Load();
    EXPECT_EQ(Options.ClassPath, "/opt/q/lib;/opt/q/Projects");
    SaveOptions();
    EXPECT_EQ(Stored("Version"), "1");
    EXPECT_EQ(Stored("ClassPath"), "/opt/q/lib;/opt/q/Projects");
}

TEST_F(OptionsStoreTest, MissingValues)
{
    struct Case {
        const char* name;
        const char* remove;   // the line left out of the full store
    };
    const Case cases[] = {{"no ClassPath", "ClassPath="}, {"no MainLeft", "MainLeft="},
                          {"no ValidPort1", "ValidPort1="}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = QString(kFullStore).split('\n');
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const QString& l) { return l.startsWith(c.remove); }),
                    lines.end());
        Store(lines.join('\n'));
        placement.values.clear();
        Load();
        const std::string name = c.name;
        if (name == "no ClassPath") {
            EXPECT_EQ(Options.ClassPath, "");   // empty, not the default
            EXPECT_EQ(placement.values["MainLeft"], 10);
        } else if (name == "no MainLeft") {
            // Everything before it loads; the placement keeps its defaults.
            EXPECT_EQ(Options.RecentFiles[0], "/a/A.java");
            EXPECT_EQ(placement.values["MainLeft"], 1);
            EXPECT_EQ(placement.values["MainTop"], 1);
            EXPECT_EQ(placement.values["MessageHeight"], 277);
        } else {
            ASSERT_EQ(Options.ValidPorts.size(), 2u);
            EXPECT_EQ(Options.ValidPorts[0], "/dev/ttyUSB0");
            EXPECT_EQ(Options.ValidPorts[1], "");
            EXPECT_EQ(Options.OpenDialogPath, "/open");   // loading went on
        }
        CloseOptionsStore();
    }
}

TEST_F(OptionsStoreTest, AtMostTwentyPorts)
{
    QString text = "[General]\nVersion=1\nNumValidPorts=25\n";
    for (int i = 0; i < 25; ++i)
        text += QString("ValidPort%1=/dev/p%1\n").arg(i);
    Store(text);
    Load();
    EXPECT_EQ(Options.ValidPorts.size(), 20u);
    EXPECT_EQ(Options.ValidPorts.back(), "/dev/p19");
}

// A store that is there but cannot be what it says is told once, naming the file and
// what is wrong; the defaults stand for what could not be read and the file is left as it
// is. (A value that is simply missing is an older store's, and no fault.)
TEST_F(OptionsStoreTest, AStoreThatCannotBeReadAsWrittenIsToldOnce)
{
    QString ports = "[General]\nVersion=1\nNumValidPorts=100000\n";
    for (int i = 0; i < 100000; ++i)
        ports += QString("ValidPort%1=/dev/p%1\n").arg(i);
    const struct {
        const char* name;
        QString text;
        const char* fault;
        std::function<void()> check;
    } cases[] = {
        {"100 000 ports", ports, "NumValidPorts is 100000, not 0 to 20",
         [] { EXPECT_EQ(Options.ValidPorts.size(), 20u); }},
        {"a class path of 40 000 characters",
         "[General]\nVersion=1\nClassPath=" + QString(40000, 'x') + "\nCompilerPath=/c/jikes\n",
         "ClassPath holds 40000 characters, more than any value",
         [] {
             EXPECT_EQ(Options.ClassPath, "/opt/q/lib;/opt/q/Projects");
             EXPECT_EQ(Options.CompilerPath, "/c/jikes") << "the load goes on";
         }},
        {"a place that is no number", QString(kFullStore).replace("MainTop=20", "MainTop=twenty"),
         "MainTop is not a number", [this] { EXPECT_EQ(placement.values["MainTop"], 1); }},
        {"no Version", "[General]\nClassPath=/other\n", "it holds no Version",
         [] { EXPECT_EQ(Options.ClassPath, "/opt/q/lib;/opt/q/Projects"); }},
        {"not an options file", QString::fromLatin1(QByteArray("[General\n\x01\x02=\xff\xfe\nVersion=1\n[", 23)),
         "it cannot be read as an options file",
         [] { EXPECT_EQ(Options.ClassPath, "/opt/q/lib;/opt/q/Projects") << "nothing of it is trusted"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store(c.text);
        QFile file(StoreFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        Options = tOptions();
        placement.values.clear();
        sink.lines.clear();
        Load();
        c.check();
        ASSERT_EQ(sink.lines.size(), 1u);
        const std::string& line = sink.lines[0].text;
        EXPECT_NE(line.find("[ Error IDE-0003] System error when reading the options: " + StoreFile().toStdString() +
                            ": " + c.fault),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find("the defaults are used for what could not be read, and the file is left as it is"),
                  std::string::npos)
            << line;
        CloseOptionsStore();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
        QFile::remove(StoreFile() + ".corrupt");
    }
}

TEST_F(OptionsStoreTest, TheStoredRecentListIsTheOneShown)
{
    // A removed entry stays removed after the next start.
    Store(kFullStore);
    Load();
    Options.RecentFiles[1].clear();
    SaveOptions();
    EXPECT_EQ(Stored("Recent1"), "");
    CloseOptionsStore();
    Options = tOptions();
    Load();
    EXPECT_EQ(Options.RecentFiles[0], "/a/A.java");
    EXPECT_EQ(Options.RecentFiles[1], "");
}

TEST_F(OptionsStoreTest, ARecentListWithGapsAndRepeatsLoadsEachNameOnce)
{
    Store(QString(kStoreHead) + "Recent0=/a/A.java\nRecent1=\nRecent2=/a/A.java\nRecent3=/a/C.java\nRecent7=/a/D.java\n");
    Load();
    const std::vector<std::string> loaded(Options.RecentFiles.begin(), Options.RecentFiles.begin() + 4);
    EXPECT_EQ(loaded, (std::vector<std::string>{"/a/A.java", "/a/C.java", "/a/D.java", ""}));
}

TEST_F(OptionsStoreTest, NothingIsSavedBeforeLoading)
{
    OpenOptionsStore();
    SaveOptions();
    EXPECT_FALSE(QFile::exists(StoreFile()));
}

TEST_F(OptionsStoreTest, ADamagedStoreIsReportedAndKept)
{
    const QByteArray damaged("[General\n\x01\x02=\xff\xfe\nVersion=1\n[", 23);
    Store(QString::fromLatin1(damaged));
    OpenOptionsStore();
    LoadOptions();
    SaveOptions();
    // The damaged file is reported once and kept as it was before the save.
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].text.find("[ Error IDE-0003]"), std::string::npos);
    QFile copy(StoreFile() + ".corrupt");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QString::fromLatin1(damaged).toUtf8());
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST_F(OptionsStoreTest, TheEditorSettingsAreStoredAndABadValueKeepsItsDefault)
{
    // A store from before them keeps the defaults.
    Store(kFullStore);
    Load();
    EXPECT_EQ(Options.EditorFont, "");
    EXPECT_EQ(Options.TabWidth, 4);
    EXPECT_FALSE(Options.UseTabs);
    EXPECT_EQ(Options.Theme, kThemeDesktop);
    EXPECT_TRUE(Options.LineNumbers);

    Options.EditorFont = "DejaVu Sans Mono";
    Options.EditorFontSize = 14;
    Options.TabWidth = 8;
    Options.UseTabs = true;
    Options.Theme = kThemeDark;
    Options.LineNumbers = false;
    SaveOptions();
    CloseOptionsStore();
    Options = tOptions();
    Load();
    EXPECT_EQ(Options.EditorFont, "DejaVu Sans Mono");
    EXPECT_EQ(Options.EditorFontSize, 14);
    EXPECT_EQ(Options.TabWidth, 8);
    EXPECT_TRUE(Options.UseTabs);
    EXPECT_EQ(Options.Theme, kThemeDark);
    EXPECT_FALSE(Options.LineNumbers);

    CloseOptionsStore();
    Store(QString(kStoreHead) + "TabWidth=0\nTheme=7\nEditorFontSize=400\nUseTabs=2\n");
    Options = tOptions();
    Load();
    EXPECT_EQ(Options.TabWidth, 4);
    EXPECT_EQ(Options.Theme, kThemeDesktop);
    EXPECT_EQ(Options.EditorFontSize, kDefaultEditorFontSize);
    EXPECT_FALSE(Options.UseTabs);
}
