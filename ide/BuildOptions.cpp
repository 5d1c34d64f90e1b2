#include "BuildOptions.h"

#include "PortList.h"
#include "Status.h"
#include "TProjectOptions.h"
#include "tOptions.h"

#include <filesystem>

namespace fs = std::filesystem;

TCommOptions CurrentCommOptions()
{
    TCommOptions o;
    o.debugComLevel = Options.debugComLevel;
    o.debugIgnoreEchoes = Options.debugIgnoreEchoes;
    o.testMode = Options.testMode;
    o.noLoopback = Options.NoLoopbackPorts;
    return o;
}

TLinkOptions CurrentLinkOptions()
{
    TLinkOptions o;
    o.debugLinker = Options.debugLinker;
    o.debugClassLoader = Options.debugClassLoader;
    o.debugLineTranslate = Options.debugLineTranslate;
    o.debugVOKFile = Options.debugVOKFile;
    o.debugJVM2 = Options.debugJVM2;
    o.debugZeroStackOffset = Options.debugZeroStackOffset;
    o.debugLMNative = Options.debugLMNative;
    return o;
}

TDebugOptions CurrentDebugOptions()
{
    TDebugOptions o;
    o.SingleStep = Options.SingleStep;
    o.debugStepping = Options.debugStepping;
    o.debugLineTranslate = Options.debugLineTranslate;
    o.debugDataView = Options.debugDataView;
    o.debugZeroStackOffset = Options.debugZeroStackOffset;
    return o;
}

TBuildOptions CurrentBuildOptions(const TProjectOptions* project)
{
    TBuildOptions options;
    options.classPath = project ? project->Classpath : Options.ClassPath;
    options.compilerPath = Options.CompilerPath;
    options.link = CurrentLinkOptions();
    options.comm = CurrentCommOptions();
    options.ports = TPortChoice{Options.DebugPort, Options.ValidPorts};
    return options;
}

std::string LinkPath(const std::string& sourcePath, const std::string& classPath)
{
    std::string folder = fs::path(sourcePath).parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + ";" + classPath;
}

std::unique_ptr<CVOKLinker> LinkProgram(const std::string& sourcePath, const TBuildOptions& options)
{
    const fs::path source(sourcePath);
    const std::string mainClass = source.stem().string();
    const std::string linkPath = LinkPath(sourcePath, options.classPath);
    // Listings, when asked for, go beside the program.
    auto linker = std::make_unique<CVOKLinker>(source.parent_path().string(), options.link);
    if (options.link.debugLinker)
        DebugMessage("Linking file: %s with path %s", mainClass.c_str(), linkPath.c_str());
    linker->Link(mainClass, linkPath);
    return linker;
}

std::string PortUsedLine(const std::string& portName)
{
    if (portName == kSimPortName)
        return "Corvane found on the simulated module (sim)";
    return "Corvane found on " + portName;
}
