#include "tOptions.h"

#include <algorithm>

tOptions Options;

void SetDefaultOptionFields(tOptions& o, const std::string& installDir,
                            const std::vector<std::string>& ports)
{
    o.OpenDialogPath = installDir + "/Projects";
    o.SaveDialogPath = installDir + "/Projects";
    o.ClassPath = installDir + "/lib;" + installDir + "/Projects";
    o.CompilerPath = kDefaultCompilerPath;
    o.DebugPort.clear();
    o.ValidPorts.assign(ports.begin(),
                        ports.begin() + std::min<std::size_t>(ports.size(), kMaxValidPorts));
    o.SingleStep = false;
    o.debugComLevel = 0;
    o.debugLinker = o.debugLineTranslate = o.debugStepping = o.debugClassLoader = false;
    o.debugDataView = o.debugVOKFile = o.debugIgnoreEchoes = false;
    o.debugZeroStackOffset = o.debugLMNative = false;
    o.testMode = false;
    for (std::string& recent : o.RecentFiles)
        recent.clear();
}
