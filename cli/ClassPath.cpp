#include "ClassPath.h"

#include "InstallDir.h"
#include "PathList.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string WithClassLibrary(const std::string& classPath)
{
    for (const std::string& entry : SplitPathList(classPath)) {
        std::error_code ec;
        if (fs::exists(fs::path(entry) / "java/lang/Object.class", ec))
            return classPath;
    }
    std::string library = InstallDir() + "/lib";
    return classPath.empty() ? library : classPath + ";" + library;
}
