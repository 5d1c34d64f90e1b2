// brelk link as a user runs it: exit status, the image, the report, the error line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "BrelkProcess.h"
#include "NonRegularFiles.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using Result = BrelkResult;

// Runs brelk with the arguments (a shell's words), in `folder` when one is given.
Result Brelk(const std::string& args, const fs::path& folder = {})
{
    return RunBrelk(args, "", folder);
}

class BrelkLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("brelk-link-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // A copy of the Hello example's class file at `at`.
    void CopyHello(const fs::path& at) const
    {
        fs::create_directories(at.parent_path());
        fs::copy_file(fs::path(hello) / "Hello.class", at);
    }
    fs::path dir;
    const std::string hello = std::string(PROJECTS) + "/Hello";
};

TEST_F(BrelkLink, LinksAnExampleAndReportsItsMemory)
{
    fs::path image = dir / "Hello.vok";
    Result r = Brelk("link Hello --classpath " + hello + " -o " + image.string());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(image));
    const auto size = fs::file_size(image);
    EXPECT_NE(r.out.find(image.string() + ": " + std::to_string(size) + " bytes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("% of the module's 32768 bytes"), std::string::npos);
    EXPECT_NE(r.out.find("\n  Hello "), std::string::npos) << "a line per class";
    EXPECT_NE(r.out.find("\n  java.lang.Object "), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "vok.out")) << "listings only on request";
}

TEST_F(BrelkLink, ListingsGoBesideTheImage)
{
    Result r = Brelk("link Hello --classpath '" + hello + "' --listing -o " + (dir / "h.vok").string());
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"vok.out", "vok.hex", "vok.bin"})
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_EQ(fs::file_size(dir / "vok.bin"), fs::file_size(dir / "h.vok"));
    EXPECT_EQ(fs::file_size(dir / "vok.hex"), 3 * fs::file_size(dir / "h.vok"));
}

TEST_F(BrelkLink, ErrorsPrintTheirCatalogueLineAndExit2)
{
    struct Case {
        std::string args, line;
    } cases[] = {
        {"link Missing --classpath " + hello + " -o " + (dir / "m.vok").string(),
         "[ Error JVM-0017] Unable to load class file: `Missing', '" + hello +
             "/Missing.class: No such file or directory; "},
        {"link Hello --classpath " + hello + " -o " + (dir / "no/such/folder/h.vok").string(),
         "[ Error IDE-0017] Unable to open file for writing `"},
    };
    for (const Case& c : cases) {
        Result r = Brelk(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_FALSE(fs::exists(dir / "m.vok")) << "no image after a failed link";
}

TEST_F(BrelkLink, UsageMistakesAndHelp)
{
    EXPECT_EQ(Brelk("link").status, 2);
    EXPECT_EQ(Brelk("link Hello --bogus").status, 2);
    EXPECT_EQ(Brelk("link Hello --classpath").status, 2);
    EXPECT_EQ(Brelk("frobnicate").status, 2);
    Result help = Brelk("link --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: brelk link MainClass"), std::string::npos);
    Result top = Brelk("--help");
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("link"), std::string::npos);
}

TEST_F(BrelkLink, DottedNamesAndTheLibraryFromTheDataFolder)
{
    // The class path names only the program; the library comes from the data folder.
    Result r = Brelk("link Hello.class --classpath " + hello + " -o " + (dir / "x.vok").string());
    EXPECT_EQ(r.status, 0) << r.err;
}

// The image goes where the user said, the way an editor saves: through links, keeping
// the file's permissions, never over something that is not a regular file.
TEST_F(BrelkLink, TheImageIsWrittenLikeAnEditorSavesAFile)
{
    const fs::path real = dir / "real.vok";
    const fs::path link = dir / "link.vok";
    std::ofstream(real) << "old";
    ::chmod(real.c_str(), 0600);
    fs::create_symlink("real.vok", link);
    Result r = Brelk("link Hello --classpath " + hello + " -o " + link.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_GT(fs::file_size(real), 20u);
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    for (NonRegularFile kind : kNonRegularWriteTargets) {
        SCOPED_TRACE(NonRegularFileName(kind));
        const fs::path target = dir / (std::string(NonRegularFileName(kind)) + ".vok");
        if (!MakeNonRegularFile(kind, target)) continue;   // no device node without root
        Result refused = Brelk("link Hello --classpath " + hello + " -o '" + target.string() + "'");
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err.rfind("[ Error IDE-0017] Unable to open file for writing `" + target.string(), 0), 0u)
            << refused.err;
        EXPECT_NE(refused.err.find(NonRegularFileProblem(kind)), std::string::npos) << refused.err;
        EXPECT_TRUE(IsStill(kind, target));
    }
}

// A main class given as the path of its class file: its folder joins the class path.
// A path that names no class file, or a class file away from where its name puts it,
// is a usage mistake that says so.
TEST_F(BrelkLink, MainClassesGivenAsPaths)
{
    CopyHello(dir / "out" / "Hello.class");
    CopyHello(dir / "wrong" / "Other.class");
    struct Case {
        std::string args;
        fs::path folder;
        int status;
        std::string err;   // the start of one line of stderr
    };
    const std::string image = " -o " + (dir / "x.vok").string();
    const Case cases[] = {
        {"link out/Hello.class" + image, dir, 0, ""},
        {"link " + (dir / "out/Hello.class").string() + image, {}, 0, ""},
        {"link Hello.class" + image, dir / "out", 0, ""},
        {"link ./Hello" + image, dir / "out", 0, ""},
        {"link ./out/Hello.java" + image, dir, 0, ""},
        {"link ./Nope" + image, dir, 2,
         "brelk link: './Nope' is a path, and ./Nope.class cannot be read: No such file or directory"},
        {"link ./out" + image, dir, 2, "brelk link: './out' is a path, and ./out.class cannot be read"},
        {"link wrong/Other.class" + image, dir, 2,
         "brelk link: wrong/Other.class holds the class Hello, which belongs in <folder>/Hello.class"},
        // A class in a package: its folder is the one above the package's.
        {"link big/demo/Blink.class" + image, fs::path(BIG_PROGRAMS).parent_path(), 0, ""},
        {"link ./Blink" + image, fs::path(BIG_PROGRAMS) / "demo", 2,
         "brelk link: ./Blink.class holds the class demo.Blink, which belongs in <folder>/demo/Blink.class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = Brelk(c.args, c.folder);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (!c.err.empty()) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("name the main class (such as "), std::string::npos) << r.err;
        }
    }
}

// Names on the class path that are not class files are passed over, and the search
// goes on along the path: the link neither hangs on a FIFO nor reads /dev/zero.
TEST_F(BrelkLink, NamesThatAreNotClassFilesArePassedOver)
{
    for (NonRegularFile kind : kNonRegularFiles) {
        SCOPED_TRACE(NonRegularFileName(kind));
        const fs::path odd = dir / NonRegularFileName(kind);
        ASSERT_TRUE(MakeNonRegularFile(kind, odd / "Hello.class"));
        // Nor does such a name stand for the class library.
        ASSERT_TRUE(MakeNonRegularFile(kind, odd / "java/lang/Object.class"));
        Result passed = Brelk("link Hello --classpath '" + odd.string() + ";" + hello + "' -o " +
                              (dir / "x.vok").string());
        EXPECT_EQ(passed.status, 0) << passed.err;
        Result alone = Brelk("link Hello --classpath '" + odd.string() + "' -o " + (dir / "x.vok").string());
        EXPECT_EQ(alone.status, 2);
        EXPECT_NE(alone.err.find("`Hello', '" + (odd / "Hello.class").string() + ": " + NonRegularFileProblem(kind)),
                  std::string::npos)
            << alone.err;
    }
}

// The memory report warns when image and statics leave the standard module too little
// stack and heap to start the program, and says by how many bytes.
TEST_F(BrelkLink, ProgramsThatDoNotFitTheModuleAreWarnedAbout)
{
    struct Case {
        const char* program;
        bool fits;
    };
    const Case cases[] = {{"Hello", true}, {"Fits", true}, {"Tight", false}, {"Huge", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string classPath = std::string(c.program) == "Hello" ? hello : std::string(BIG_PROGRAMS);
        const fs::path image = dir / "big.vok";
        Result r = Brelk(std::string("link ") + c.program + " --classpath " + classPath + " -o " + image.string());
        ASSERT_EQ(r.status, 0) << r.err;
        const auto warning = r.out.find("warning: does not fit the standard 32768-byte module: ");
        EXPECT_EQ(warning == std::string::npos, c.fits) << r.out;
        if (c.fits) continue;
        // The stack starts at the next multiple of 16 above the image; the statics sit
        // below the top byte; the stack and heap need 512 bytes between them.
        int statics = 0;
        const auto line = r.out.find("  statics ");
        ASSERT_NE(line, std::string::npos);
        std::sscanf(r.out.c_str() + line, "  statics %d", &statics);
        const int stackBase = static_cast<int>(fs::file_size(image) / 16 + 1) * 16;
        const int over = 512 - (32768 - stackBase - statics - 1);
        EXPECT_NE(r.out.find("image and statics are " + std::to_string(over) + " bytes over"), std::string::npos)
            << r.out;
    }
}

} // namespace
