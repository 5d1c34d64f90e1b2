// tOptions: the process-wide global options.
//
// One record for the whole process (Options). The stored fields persist through the
// options store of the IDE; the diagnostic flags, SingleStep and testMode last for one
// run. The build worker reads the record while a build runs; nothing locks it, so only
// the UI thread changes it.
#pragma once

#include <array>
#include <string>
#include <vector>

constexpr int kMaxValidPorts = 20;
constexpr int kRecentFileCount = 20;
constexpr int kDefaultEditorFontSize = 10;
constexpr int kMinEditorFontSize = 6, kMaxEditorFontSize = 36;
constexpr int kMaxTabWidth = 16;
constexpr int kThemeDesktop = 0, kThemeLight = 1, kThemeDark = 2;

struct tOptions {
    bool optionsLoaded = false;
    std::string ClassPath;      // folders separated by ";"
    std::string CompilerPath;
    bool SingleStep = false;
    std::string DebugPort;      // a port name; empty means AUTO (search the known ports)
    std::string OpenDialogPath;
    std::string SaveDialogPath;
    std::vector<std::string> ValidPorts;   // the known ports, at most kMaxValidPorts
    // Known ports whose line has no RTS-DSR loopback and no DTR reset (stored with the
    // port list as ValidPortNoLoopback<i>).
    std::vector<std::string> NoLoopbackPorts;
    bool SimRealTime = true;    // the simulated module's time follows the clock
    // The editor: its font ("" for the built-in one) and size in points, the tab width
    // (and a new file's indentation), indenting with tabs or blanks, the theme, and the
    // line numbers in the margin.
    std::string EditorFont;
    int EditorFontSize = kDefaultEditorFontSize;
    int TabWidth = 4;
    bool UseTabs = false;
    int Theme = 0;              // kThemeDesktop, kThemeLight or kThemeDark
    bool LineNumbers = true;
    int debugComLevel = 0;
    bool debugLinker = false;
    bool debugLineTranslate = false;
    bool debugStepping = false;
    bool debugClassLoader = false;
    bool debugDataView = false;
    bool debugVOKFile = false;
    bool debugIgnoreEchoes = false;
    bool debugZeroStackOffset = false;
    bool debugLMNative = false;
    bool debugJVM2 = false;
    bool testMode = false;
    std::array<std::string, kRecentFileCount> RecentFiles;   // slot 0 is the most recent
};

extern tOptions Options;

// The compiler used when none is configured.
inline constexpr const char* kDefaultCompilerPath = "/usr/bin/ecj";

// Sets every field that has a default (all but debugJVM2 and optionsLoaded) from the
// data folder installDir; the known ports are set to `ports` (at most kMaxValidPorts
// kept). Window placement and the port search belong to the IDE's store.
void SetDefaultOptionFields(tOptions& options, const std::string& installDir,
                            const std::vector<std::string>& ports);
