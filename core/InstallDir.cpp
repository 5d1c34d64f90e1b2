#include "InstallDir.h"

#include "PathList.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Callers append "/lib" and the like, so "/opt/q/" must come back as "/opt/q". A
// relative folder is made absolute: the compiler and the linker run in other folders.
std::string Normalised(const fs::path& folder)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    fs::path result = (ec ? folder : absolute).lexically_normal();
    if (result.has_relative_path() && !result.has_filename())
        result = result.parent_path();
    return result.string();
}

} // namespace

std::string InstallDir()
{
    if (const char* env = std::getenv("CORVANE_DATA"); env && *env)
        return Normalised(env);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path installed = exe.parent_path().parent_path() / "share" / "corvane";
        if (fs::is_directory(installed / "lib", ec))
            return Normalised(installed);
    }
    return CORVANE_BUILD_DATA_DIR;
}

std::string WithClassLibrary(const std::string& classPath)
{
    for (const std::string& entry : SplitPathList(classPath)) {
        std::error_code ec;
        if (fs::is_regular_file(fs::path(entry) / "java/lang/Object.class", ec))
            return classPath;
    }
    const std::string library = InstallDir() + "/lib";
    return classPath.empty() ? library : classPath + ";" + library;
}
