#include "LinkedSource.h"

#include "CVOKLinker.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// "demo/Blink.java" for the class demo/Blink whose source is .../Blink.java.
std::string PackagePath(const CJavaClass& c, const std::string& source)
{
    const std::string& name = c.ClassName();
    const auto slash = name.rfind('/');
    const std::string file = fs::path(source).filename().string();
    return slash == std::string::npos ? file : name.substr(0, slash + 1) + file;
}

bool EndsWithPath(const std::string& path, const std::string& tail)
{
    return path == tail || (path.size() > tail.size() && path.ends_with(tail) && path[path.size() - tail.size() - 1] == '/');
}

} // namespace

std::string LinkedSourceFor(const CVOKLinker& linker, const std::string& file)
{
    if (file.empty()) return {};
    std::error_code error;
    const fs::path wanted = fs::exists(file, error) ? fs::weakly_canonical(file, error) : fs::path();
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < linker.ClassCount(); ++i) {
            CJavaClass& c = linker.ClassAt(i);
            const std::string& source = c.SourceFileName();
            if (pass == 0) {
                // The linker's own path, or a name for it.
                if (EndsWithPath(source, file)) return source;
                if (!wanted.empty() && fs::weakly_canonical(source, error) == wanted) return source;
            } else if (EndsWithPath(file, PackagePath(c, source))) {
                return source;   // the same file in a folder of sources
            }
        }
    }
    return {};
}

std::string SourceShortName(const std::string& path)
{
    return fs::path(path).filename().string();
}
