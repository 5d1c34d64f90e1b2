#include "InstallDir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string InstallDir()
{
    if (const char* env = std::getenv("CORVANE_DATA"); env && *env)
        return fs::path(env).lexically_normal().string();
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path installed = exe.parent_path().parent_path() / "share" / "corvane";
        if (fs::is_directory(installed / "lib", ec))
            return installed.string();
    }
    return CORVANE_BUILD_DATA_DIR;
}
