#include "LibraryClassFiles.h"

#include <algorithm>
#include <sstream>

std::vector<std::string> ExampleNames()
{
    std::vector<std::string> names;
    std::istringstream in(EXAMPLES);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty()) names.push_back(name);
    return names;
}

std::string ExampleFolder(const std::string& name)
{
    return std::string(EXAMPLES_DIR) + "/" + name;
}

std::vector<ClassFileUnderTest> ClassFilesBelow(const std::filesystem::path& root,
                                                const std::string& classPath)
{
    std::vector<ClassFileUnderTest> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".class") continue;
        std::string name = entry.path().lexically_relative(root).replace_extension().generic_string();
        files.push_back({entry.path(), name, classPath});
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.className < b.className; });
    return files;
}

std::vector<ClassFileUnderTest> AllClassFiles()
{
    std::vector<ClassFileUnderTest> files = ClassFilesBelow(RUNTIME_DIR, RUNTIME_DIR);
    for (const std::string& name : ExampleNames()) {
        std::string folder = ExampleFolder(name);
        auto example = ClassFilesBelow(folder, folder + ";" + RUNTIME_DIR);
        files.insert(files.end(), example.begin(), example.end());
    }
    return files;
}

CJavaClass& ClassLoader::FindOrLoadClass(const std::string& name)
{
    auto& slot = classes[name];
    if (!slot) {
        auto loaded = std::make_unique<CJavaClass>(name, classPath);
        loaded->Load();
        slot = std::move(loaded);
    }
    return *slot;
}

CJavaClass& ClassLoader::Linked(const std::string& name)
{
    CJavaClass& c = FindOrLoadClass(name);
    c.BuildTables(*this);
    return c;
}
