// brelk link as a user runs it: exit status, the image, the report, the error line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out, err;
};

Result Brelk(const std::string& args)
{
    fs::path err = fs::temp_directory_path() / ("brelk-err-" + std::to_string(::getpid()));
    std::string command = std::string(BRELK) + " " + args + " 2>" + err.string();
    Result r{};
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
    int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e(err);
    r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    fs::remove(err);
    return r;
}

class BrelkLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("brelk-link-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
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
         "[ Error JVM-0017] Unable to load class file: `Missing', '"},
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

} // namespace
