// brelk link: link a program, write its image (and on request its listings), and show
// where the module's memory goes.
#include "Commands.h"
#include "ClassPath.h"
#include "MemoryReport.h"

#include "CVOKLinker.h"
#include "EError.h"
#include "OutputFile.h"
#include "tOptions.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace {

const char* const kLinkUsage =
    "Usage: brelk link MainClass --classpath \"DIR;DIR...\" [-o FILE.vok] [--listing]\n"
    "\n"
    "Links MainClass (e.g. Hello or com.acme.Blink) and every class it uses into a VOK\n"
    "image for the module, writes the image and prints a memory report.\n"
    "\n"
    "Options:\n"
    "  --classpath PATH  folders holding the class files, separated by ';'; the module's\n"
    "                    class library is added when no folder holds java/lang/Object\n"
    "  -o FILE           the image file (default: MainClass.vok in the current folder)\n"
    "  --listing         also write vok.out (annotated listing), vok.hex and vok.bin\n"
    "                    beside the image\n"
    "\n"
    "Exit status: 0 when linked, 2 on any error (its catalogue line on stderr).\n";

struct LinkOptions {
    std::string mainClass;
    std::string classPath;
    std::string output;
    bool listing = false;
};

// "com.acme.Main", "com/acme/Main.class" and "Main.java" all name a class.
std::string InternalClassName(std::string name)
{
    for (std::string_view suffix : {".class", ".java"})
        if (name.size() > suffix.size() && name.ends_with(suffix))
            name.resize(name.size() - suffix.size());
    for (char& c : name)
        if (c == '.') c = '/';
    return name;
}

} // namespace

int LinkCommand(const Arguments& args)
{
    LinkOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--help" || a == "-h") {
            std::fputs(kLinkUsage, stdout);
            return 0;
        } else if (a == "--classpath" || a == "-classpath" || a == "-cp") {
            const std::string* v = value();
            if (!v) return std::fprintf(stderr, "brelk link: %s needs a path\n", a.c_str()), 2;
            o.classPath = *v;
        } else if (a == "-o" || a == "--output") {
            const std::string* v = value();
            if (!v) return std::fprintf(stderr, "brelk link: %s needs a file name\n", a.c_str()), 2;
            o.output = *v;
        } else if (a == "--listing") {
            o.listing = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "brelk link: unknown option '%s'\n\n%s", a.c_str(), kLinkUsage);
            return 2;
        } else if (o.mainClass.empty()) {
            o.mainClass = InternalClassName(a);
        } else {
            std::fprintf(stderr, "brelk link: more than one main class ('%s')\n", a.c_str());
            return 2;
        }
    }
    if (o.mainClass.empty()) {
        std::fprintf(stderr, "brelk link: which class is the main class?\n\n%s", kLinkUsage);
        return 2;
    }
    if (o.output.empty())
        o.output = fs::path(o.mainClass).filename().string() + ".vok";

    try {
        Options.debugVOKFile = o.listing;
        fs::path folder = fs::path(o.output).parent_path();
        CVOKLinker linker(folder.string());
        linker.Link(o.mainClass, WithClassLibrary(o.classPath));
        OutputFile image(o.output);
        auto bytes = linker.ImageBytes();
        image.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        image.Commit();
        PrintMemoryReport(linker, o.output, stdout);
        if (o.listing)
            std::printf("Listings: %s, %s, %s\n", (folder / "vok.out").c_str(), (folder / "vok.hex").c_str(),
                        (folder / "vok.bin").c_str());
        return 0;
    } catch (const EError& e) {
        std::fputs(e.Text(), stderr);
        return 2;
    }
}
