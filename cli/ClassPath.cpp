#include "ClassPath.h"

#include "InstallDir.h"
#include "PathList.h"

#include <filesystem>
#include <string_view>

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

std::string InternalClassName(std::string name)
{
    for (std::string_view suffix : {".class", ".java"})
        if (name.size() > suffix.size() && name.ends_with(suffix))
            name.resize(name.size() - suffix.size());
    for (char& c : name)
        if (c == '.') c = '/';
    return name;
}
