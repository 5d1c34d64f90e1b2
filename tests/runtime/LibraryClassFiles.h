// The class files under test: the module's class library and the example programs,
// as the build wrote them, and a provider that loads classes along a class path the
// way the linker does.
#pragma once

#include "CJavaClass.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ClassFileUnderTest {
    std::filesystem::path path;
    std::string className;   // internal name, relative to its root folder
    std::string classPath;   // where the linker would look for it and what it uses
};

// The library's class files, then each example's.
std::vector<ClassFileUnderTest> AllClassFiles();
std::vector<std::string> ExampleNames();
std::string ExampleFolder(const std::string& name);
// Every class file below root, named relative to it.
std::vector<ClassFileUnderTest> ClassFilesBelow(const std::filesystem::path& root,
                                                const std::string& classPath);

class ClassLoader : public IClassProvider {
public:
    explicit ClassLoader(std::string classPath) : classPath(std::move(classPath)) {}
    CJavaClass& FindOrLoadClass(const std::string& name) override;
    // Loaded and with its tables built.
    CJavaClass& Linked(const std::string& name);

private:
    std::string classPath;
    std::map<std::string, std::unique_ptr<CJavaClass>> classes;
};
