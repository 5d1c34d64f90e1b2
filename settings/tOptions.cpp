/*
 * Defines the single process-wide options record, and sets a record's defaults from an install
 * folder and a port list.
 */
#include "tOptions.h"

#include <algorithm>

tOptions Options;

void SetDefaultOptionFields(tOptions& o, const std::string& installDir,
                            const std::vector<std::string>& ports)
{
    // "/opt/q/" and "/opt/q" give the same paths; the root gives "/lib", not "//lib".
    std::string dir = installDir;
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    o.OpenDialogPath = dir + "/Projects";
    o.SaveDialogPath = dir + "/Projects";
    // Two folders separated by ";": "/opt/q/" gives "/opt/q/lib;/opt/q/Projects".
    o.ClassPath = dir + "/lib;" + dir + "/Projects";
    o.CompilerPath = kDefaultCompilerPath;
    // An empty DebugPort means AUTO.
    o.DebugPort.clear();
    // Copied first: `ports` may be the record's own list.
    std::vector<std::string> kept(
        ports.begin(), ports.begin() + std::min<std::size_t>(ports.size(), kMaxValidPorts));
    // Only the first kMaxValidPorts (20) ports are kept.
    o.ValidPorts = std::move(kept);
    o.SimRealTime = true;
    o.EditorFont.clear();
    o.EditorFontSize = kDefaultEditorFontSize;
    o.TabWidth = 4;
    o.UseTabs = false;
    o.Theme = kThemeDesktop;
    o.LineNumbers = true;
    o.SingleStep = false;
    o.debugComLevel = 0;
    o.debugLinker = o.debugLineTranslate = o.debugStepping = o.debugClassLoader = false;
    o.debugDataView = o.debugVOKFile = o.debugIgnoreEchoes = false;
    o.debugZeroStackOffset = o.debugLMNative = false;
    o.testMode = false;
    // The slots are emptied, but the array keeps all kRecentFileCount entries.
    for (std::string& recent : o.RecentFiles)
        recent.clear();
}
