#include "OptionsStore.h"

#include "PortList.h"

#include "EError.h"
#include "InstallDir.h"
#include "Status.h"
#include "tOptions.h"

#include <QFile>
#include <QSettings>

#include <algorithm>
#include <memory>

namespace {

constexpr int kStoreVersion = 1;

std::unique_ptr<QSettings> store;
IWindowPlacement* placement = nullptr;
// Set when the stored file could not be parsed; reported once by LoadOptions.
std::string corruptCopy;

QSettings& Store()
{
    if (!store)
        OpenOptionsStore();
    return *store;
}

QString Key(const std::string& name)
{
    return QString::fromStdString(name);
}

void Place(const std::string& name, int value)
{
    if (placement)
        placement->PlaceWindow(name, value);
}

void PlaceDefaults()
{
    if (!placement)
        return;
    const int desktopWidth = placement->DesktopWidth();
    const int desktopHeight = placement->DesktopHeight();
    // The Debugger window and the terminal beside the main window; on a small (or a
    // scaled) desktop the main window takes the width and they stand over its right side.
    const int besideMain = desktopWidth - 376;
    const int mainWidth = besideMain >= 640 ? besideMain : desktopWidth - 2;
    const int mainHeight = desktopHeight - 50;
    const int toolLeft = std::min(mainWidth + 1, desktopWidth - 374);
    const int messageTop = std::max(1, std::min(345, desktopHeight - 278));
    const std::pair<const char*, int> values[] = {
        {"MainLeft", 1}, {"MainTop", 1}, {"MainWidth", mainWidth}, {"MainHeight", mainHeight},
        {"DebugLeft", toolLeft}, {"DebugTop", 1}, {"DebugWidth", 373}, {"DebugHeight", 337},
        {"MessageLeft", toolLeft}, {"MessageTop", messageTop}, {"MessageWidth", 373},
        {"MessageHeight", 277},
        {"BoardLeft", mainWidth - 759}, {"BoardTop", mainHeight - 479}, {"BoardWidth", 760},
        {"BoardHeight", 480}, {"BoardDock", 8}, {"BoardDockSize", 300},
        {"DebugDock", 0}, {"DebugDockSize", 373}, {"MessageDock", 0}, {"MessageDockSize", 200}};
    for (const auto& [name, value] : values)
        Place(name, value);
}

std::string Indexed(const char* prefix, int i)
{
    return prefix + std::to_string(i);
}

} // namespace

const std::vector<std::string>& PlacementValueNames()
{
    static const std::vector<std::string> names = {
        "MainLeft", "MainTop", "MainWidth", "MainHeight",
        "DebugLeft", "DebugTop", "DebugWidth", "DebugHeight",
        "MessageLeft", "MessageTop", "MessageWidth", "MessageHeight",
        "BoardLeft", "BoardTop", "BoardWidth", "BoardHeight", "BoardDock", "BoardDockSize",
        "DebugDock", "DebugDockSize", "MessageDock", "MessageDockSize"};
    return names;
}

void OpenOptionsStore()
{
    store = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                        "OstrandInc", "CorvaneBrelk");
    corruptCopy.clear();
    if (store->status() == QSettings::FormatError) {
        // Kept aside before the first save rewrites the file from what could be read.
        const QString copy = store->fileName() + ".corrupt";
        QFile::remove(copy);
        if (QFile::copy(store->fileName(), copy))
            corruptCopy = copy.toStdString();
        else
            corruptCopy = "(no copy could be made)";
    }
}

void CloseOptionsStore()
{
    if (store)
        store->sync();
    store.reset();
}

std::string OptionsStorePath()
{
    return Store().fileName().toStdString();
}

std::string ReadOptionString(const std::string& name)
{
    return Store().value(Key(name)).toString().toStdString();
}

int ReadOptionInteger(const std::string& name)
{
    const QVariant value = Store().value(Key(name));
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    if (!value.isValid() || !ok)
        throw EError(IDE, 3, "reading the option " + name, "missing or not a number");
    return number;
}

void WriteOptionString(const std::string& name, const std::string& value)
{
    Store().setValue(Key(name), QString::fromStdString(value));
}

void WriteOptionInteger(const std::string& name, int value)
{
    Store().setValue(Key(name), value);
}

void SetPlacementTarget(IWindowPlacement* target)
{
    placement = target;
}

void SetDefaultOptions()
{
    std::vector<std::string> ports;
    ListSerialPorts(ports);
    SetDefaultOptionFields(Options, InstallDir(), ports);
    PlaceDefaults();
}

namespace {

// A path or a port name is far shorter; a value longer than this is not one.
constexpr int kMaxTextLength = 32 * 1024;

// Reads the store's values for LoadOptions and notes the first one that is there but
// cannot be what it should be. A value that is missing is no fault (a store written
// before the value existed, or by a version that left it out): the load ends there.
class StoreReader {
public:
    struct End {};   // the load ends; what was read stays

    // The text, or the default kept (noted) when it is far longer than any value.
    void Text(const std::string& name, std::string& into)
    {
        const QString value = Store().value(Key(name)).toString();
        if (value.size() > kMaxTextLength)
            Note(name + " holds " + std::to_string(value.size()) + " characters, more than any value");
        else
            into = value.toStdString();
    }
    int Integer(const std::string& name)
    {
        if (!Store().contains(Key(name)))
            throw End{};
        try {
            return ReadOptionInteger(name);
        } catch (const EError&) {
            Note(name + " is not a number");
            throw End{};
        }
    }
    // The value when it is there and from low to high; else the fallback, as a damaged
    // value keeps the default.
    int InRange(const std::string& name, int low, int high, int fallback)
    {
        if (!Store().contains(Key(name)))
            return fallback;
        try {
            const int value = ReadOptionInteger(name);
            return value >= low && value <= high ? value : fallback;
        } catch (const EError&) {
            Note(name + " is not a number");
            return fallback;
        }
    }
    void Note(const std::string& what)
    {
        if (fault.empty())
            fault = what;
    }
    // Once, for the whole load: which file, what is wrong, and what stands instead.
    void Report() const
    {
        if (fault.empty())
            return;
        EError(IDE, 3, "reading the options",
               OptionsStorePath() + ": " + fault + "; the defaults are used for what could not be read, and the "
                                                   "file is left as it is")
            .ReportError();
    }

private:
    std::string fault;
};

// The editor's values; one out of its range keeps the default, as a damaged one would.
void ReadEditorOptions(StoreReader& read)
{
    if (Store().contains(Key("EditorFont")))
        read.Text("EditorFont", Options.EditorFont);
    Options.EditorFontSize =
        read.InRange("EditorFontSize", kMinEditorFontSize, kMaxEditorFontSize, Options.EditorFontSize);
    Options.TabWidth = read.InRange("TabWidth", 1, kMaxTabWidth, Options.TabWidth);
    Options.UseTabs = read.InRange("UseTabs", 0, 1, Options.UseTabs ? 1 : 0) != 0;
    Options.Theme = read.InRange("Theme", kThemeDesktop, kThemeDark, Options.Theme);
    Options.LineNumbers = read.InRange("LineNumbers", 0, 1, Options.LineNumbers ? 1 : 0) != 0;
}

} // namespace

void LoadOptions()
{
    SetDefaultOptions();
    Options.optionsLoaded = true;
    StoreReader read;
    if (!corruptCopy.empty()) {
        // Nothing of a store that cannot be parsed is trusted.
        read.Note("it cannot be read as an options file (a copy was kept as " + corruptCopy + ")");
        corruptCopy.clear();
        read.Report();
        return;
    }
    try {
        if (!Store().allKeys().isEmpty() && !Store().contains(Key("Version")))
            read.Note("it holds no Version");
        if (read.Integer("Version") != kStoreVersion)
            throw StoreReader::End{};
        read.Text("ClassPath", Options.ClassPath);
        read.Text("CompilerPath", Options.CompilerPath);
        read.Text("DebugPort", Options.DebugPort);
        const int stored = read.Integer("NumValidPorts");
        if (stored < 0 || stored > kMaxValidPorts)
            read.Note("NumValidPorts is " + std::to_string(stored) + ", not 0 to " + std::to_string(kMaxValidPorts));
        const int count = std::clamp(stored, 0, kMaxValidPorts);
        // The count stands even when a port cannot be read; missing names stay empty.
        Options.ValidPorts.assign(static_cast<std::size_t>(count), std::string());
        for (int i = 0; i < count; ++i) {
            const std::string name = Indexed("ValidPort", i);
            if (!Store().contains(Key(name)))
                break;
            read.Text(name, Options.ValidPorts[static_cast<std::size_t>(i)]);
        }
        Options.NoLoopbackPorts.clear();
        for (int i = 0; i < count; ++i) {
            const std::string flag = Indexed("ValidPortNoLoopback", i);
            const std::string& port = Options.ValidPorts[static_cast<std::size_t>(i)];
            try {
                if (!port.empty() && Store().contains(Key(flag)) && ReadOptionInteger(flag) != 0)
                    Options.NoLoopbackPorts.push_back(port);
            } catch (const EError&) {
                // Written by hand, unreadable: the port keeps its loopback.
            }
        }
        // Stored by later versions only: a store without them keeps the defaults.
        if (Store().contains(Key("SimRealTime")))
            Options.SimRealTime = read.Integer("SimRealTime") != 0;
        ReadEditorOptions(read);
        read.Text("OpenDialogPath", Options.OpenDialogPath);
        read.Text("SaveDialogPath", Options.SaveDialogPath);
        // Most recent first, each name once, the gaps closed: the list the menu shows.
        std::size_t kept = 0;
        for (int j = 0; j < kRecentFileCount; ++j) {
            std::string path;
            read.Text(Indexed("Recent", j), path);
            auto& recent = Options.RecentFiles;
            if (!path.empty() && std::find(recent.begin(), recent.begin() + kept, path) == recent.begin() + kept)
                recent[kept++] = path;
        }
        for (std::size_t j = kept; j < Options.RecentFiles.size(); ++j)
            Options.RecentFiles[j].clear();
        for (const std::string& name : PlacementValueNames())
            Place(name, read.Integer(name));
    } catch (const StoreReader::End&) {
        // A value that cannot be read ends the load; what was read stays.
    }
    read.Report();
}

void SaveOptions()
{
    if (!Options.optionsLoaded)
        return;
    QSettings& s = Store();
    WriteOptionInteger("Version", kStoreVersion);
    WriteOptionString("ClassPath", Options.ClassPath);
    WriteOptionString("CompilerPath", Options.CompilerPath);
    WriteOptionString("DebugPort", Options.DebugPort);
    WriteOptionInteger("NumValidPorts", static_cast<int>(Options.ValidPorts.size()));
    for (std::size_t i = 0; i < Options.ValidPorts.size(); ++i) {
        const std::string& port = Options.ValidPorts[i];
        WriteOptionString(Indexed("ValidPort", static_cast<int>(i)), port);
        const bool noLoopback = std::find(Options.NoLoopbackPorts.begin(), Options.NoLoopbackPorts.end(), port) !=
                                Options.NoLoopbackPorts.end();
        WriteOptionInteger(Indexed("ValidPortNoLoopback", static_cast<int>(i)), noLoopback ? 1 : 0);
    }
    WriteOptionInteger("SimRealTime", Options.SimRealTime ? 1 : 0);
    WriteOptionString("EditorFont", Options.EditorFont);
    WriteOptionInteger("EditorFontSize", Options.EditorFontSize);
    WriteOptionInteger("TabWidth", Options.TabWidth);
    WriteOptionInteger("UseTabs", Options.UseTabs ? 1 : 0);
    WriteOptionInteger("Theme", Options.Theme);
    WriteOptionInteger("LineNumbers", Options.LineNumbers ? 1 : 0);
    WriteOptionString("OpenDialogPath", Options.OpenDialogPath);
    WriteOptionString("SaveDialogPath", Options.SaveDialogPath);
    // Every slot: an emptied one must not bring back the name stored there before.
    for (int j = 0; j < kRecentFileCount; ++j) {
        const std::string& recent = Options.RecentFiles[static_cast<std::size_t>(j)];
        if (recent.empty())
            s.remove(Key(Indexed("Recent", j)));
        else
            WriteOptionString(Indexed("Recent", j), recent);
    }
    s.sync();
}

void FreeOptions()
{
    Options.ClassPath.clear();
    Options.CompilerPath.clear();
    for (std::string& recent : Options.RecentFiles)
        recent.clear();
}

void ListSerialPorts(std::vector<std::string>& list)
{
    // sim comes last and stays within the known ports' limit, so AUTO always ends with it.
    for (std::string& name : KnownPortNames(ListSerialPortDetails(), kMaxValidPorts))
        list.push_back(std::move(name));
}
