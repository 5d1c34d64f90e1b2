// brelk link: link a program, write its image (and on request its listings), and show
// where the module's memory goes.
#include "ArgumentReader.h"
#include "Commands.h"
#include "ClassPath.h"
#include "MemoryReport.h"

#include "CVOKLinker.h"
#include "EError.h"
#include "OutputFile.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace {

const char* const kLinkUsage =
    "Usage: brelk link MainClass --classpath \"DIR;DIR...\" [-o FILE.vok] [--listing]\n"
    "\n"
    "Links MainClass (e.g. Hello or com.acme.Blink) and every class it uses into a VOK\n"
    "image for the module, writes the image and prints a memory report. MainClass may\n"
    "also be the path of its class file (out/Hello.class, ./Hello): the folder that\n"
    "holds the class then goes in front of the class path.\n"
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

} // namespace

int LinkCommand(const Arguments& args)
{
    LinkOptions o;
    ArgumentReader a(args, "link");
    while (a.Next()) {
        if (a.Is({"--help", "-h"})) {
            std::fputs(kLinkUsage, stdout);
            return 0;
        } else if (a.Is({"--classpath", "-classpath", "-cp"})) {
            if (!a.Value(o.classPath, "a path")) return 2;
        } else if (a.Is({"-o", "--output"})) {
            if (!a.Value(o.output, "a file name")) return 2;
        } else if (a.Is({"--listing"})) {
            o.listing = true;
        } else if (a.IsOption()) {
            std::fprintf(stderr, "brelk link: unknown option '%s'\n\n%s", a.Current().c_str(), kLinkUsage);
            return 2;
        } else if (o.mainClass.empty()) {
            o.mainClass = a.Current();
        } else {
            std::fprintf(stderr, "brelk link: more than one main class ('%s')\n", a.Current().c_str());
            return 2;
        }
    }
    if (o.mainClass.empty()) {
        std::fprintf(stderr, "brelk link: which class is the main class?\n\n%s", kLinkUsage);
        return 2;
    }
    if (!ResolveMainClass(o.mainClass, o.classPath, "link")) return 2;
    if (o.output.empty())
        o.output = fs::path(o.mainClass).filename().string() + ".vok";

    try {
        TLinkOptions options;
        options.debugVOKFile = o.listing;
        fs::path folder = fs::path(o.output).parent_path();
        CVOKLinker linker(folder.string(), options);
        linker.Link(o.mainClass, WithClassLibrary(o.classPath));
        OutputFile image(o.output);
        auto bytes = linker.ImageBytes();
        image.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        image.Commit();
        for (const std::string& line : MemoryReportLines(linker, o.output))
            std::printf("%s\n", line.c_str());
        if (o.listing)
            std::printf("Listings: %s, %s, %s\n", (folder / "vok.out").c_str(), (folder / "vok.hex").c_str(),
                        (folder / "vok.bin").c_str());
        return 0;
    } catch (const EError& e) {
        std::fputs(e.FullText().c_str(), stderr);
        return 2;
    }
}
