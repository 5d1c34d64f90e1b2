/*
 * Turns the main-class argument into an internal class name. When the argument is a class file
 * path, it also puts the folder that holds the file at the front of the class path. A plain name
 * only loses its suffix and has its dots turned into slashes. A path is read and loaded into a
 * probe CJavaClass, only to get the declared name, and FolderHolding then checks that the path
 * ends with that name. Each failure is told on stderr and gives false.
 */
#include "ClassPath.h"

#include "CJavaClass.h"
#include "EError.h"
#include "InstallDir.h"
#include "PathList.h"
#include "RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace {

bool IsPath(const std::string& argument)
{
    // Only these prefixes make a path; "out/Hello" is a class name unless it has a suffix.
    return argument.starts_with("./") || argument.starts_with("../") || argument.starts_with("/");
}

bool HasClassSuffix(const std::string& argument)
{
    return argument.ends_with(".class") || argument.ends_with(".java");
}

// The class file a path names: "X.java" and "./X" mean X.class.
std::string ClassFileOf(const std::string& argument)
{
    if (argument.ends_with(".class")) return argument;
    std::string file = argument;
    if (file.ends_with(".java")) file.resize(file.size() - std::string_view(".java").size());
    return file.append(".class");
}

bool OnClassPath(const std::string& folder, const std::string& classPath)
{
    for (const std::string& entry : SplitPathList(classPath)) {
        std::error_code ec;
        // The error_code form means an entry that does not exist simply fails to match, with no
        // exception.
        if (fs::equivalent(entry, folder, ec)) return true;
    }
    return false;
}

void PrintHint(const char* command, const std::string& name)
{
    std::fprintf(stderr, "brelk %s: name the main class (such as %s) and give its folder with --classpath\n",
                 command, name.c_str());
}

// The folder from which the class path finds `name` as `classFile`, or "" when the
// file does not sit where the name puts it: "out/" gives out, "/" stays, nothing at all
// is the current folder.
std::string FolderHolding(const std::string& classFile, const std::string& name)
{
    // Example: "out/./com/acme/Main.class" normalizes to "out/com/acme/Main.class". With the name
    // com/acme/Main the prefix is 4 and the character before it is '/', which gives "out".
    // "/Main.class" gives "/", and "xMain.class" for the name Main gives "".
    const std::string normal = fs::path(classFile).lexically_normal().generic_string();
    const std::string expected = name + ".class";
    if (!normal.ends_with(expected)) return {};
    const std::size_t prefix = normal.size() - expected.size();
    if (prefix == 0) return ".";
    if (normal[prefix - 1] != '/') return {};
    return normal.substr(0, prefix > 1 ? prefix - 1 : prefix);
}

} // namespace

std::string InternalClassName(std::string name)
{
    // A suffix is removed only when something remains after it. ".class" is tried first, so
    // "X.java.class" becomes "X".
    for (std::string_view suffix : {".class", ".java"})
        if (name.size() > suffix.size() && name.ends_with(suffix))
            name.resize(name.size() - suffix.size());
    for (char& c : name)
        if (c == '.') c = '/';
    return name;
}

bool ResolveMainClass(std::string& mainClass, std::string& classPath, const char* command)
{
    const std::string argument = mainClass;
    if (!IsPath(argument) && !HasClassSuffix(argument)) {
        mainClass = InternalClassName(argument);
        return true;
    }
    const std::string classFile = ClassFileOf(argument);
    const RegularFileContents file = ReadRegularFile(classFile, CJavaClass::kMaxClassFileSize);
    // A name that is not a path, has a suffix and has no readable file here falls back to being a
    // class name.
    if (!file.Read() && !IsPath(argument)) {
        // "Hello.class" with no such file here: a class name with its suffix.
        mainClass = InternalClassName(argument);
        return true;
    }
    if (!file.Read()) {
        std::fprintf(stderr, "brelk %s: '%s' is a path, and %s cannot be read: %s\n", command,
                     argument.c_str(), classFile.c_str(), file.problem.c_str());
        PrintHint(command, fs::path(classFile).stem().string());
        return false;
    }

    CJavaClass probe(classFile, "");
    try {
        probe.LoadFrom(file.bytes, classFile);
    } catch (const EError& e) {
        std::fputs(e.Text(), stderr);
        return false;
    }
    const std::string& name = probe.DeclaredName();
    const std::string folder = FolderHolding(classFile, name);
    if (folder.empty()) {
        std::string dotted = name;
        std::replace(dotted.begin(), dotted.end(), '/', '.');
        std::fprintf(stderr, "brelk %s: %s holds the class %s, which belongs in <folder>/%s.class\n", command,
                     classFile.c_str(), dotted.c_str(), name.c_str());
        PrintHint(command, name);
        return false;
    }
    mainClass = name;
    // The folder is put in front, joined with ";", unless some entry already names the same
    // folder.
    if (!OnClassPath(folder, classPath)) classPath = classPath.empty() ? folder : folder + ";" + classPath;
    return true;
}
