#include "BuildOptions.h"

#include "CVOKLinker.h"
#include "PortList.h"
#include "Status.h"

#include <filesystem>

namespace fs = std::filesystem;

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
    auto linker = std::make_unique<CVOKLinker>(source.parent_path().string());
    if (options.debugLinker)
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
