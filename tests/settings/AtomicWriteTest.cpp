// Saving a file never leaves it half written.
#include "AtomicWrite.h"
#include "EError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class AtomicWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("corvane-atomic-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string Read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::size_t Entries() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
    }

    fs::path folder;
};

} // namespace

TEST_F(AtomicWriteTest, ReplacesTheFileAndKeepsItsPermissions)
{
    const fs::path file = folder / "A.java";
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0640);
    const std::string text("new\0text", 8);
    WriteFileAtomically(file, text);
    EXPECT_EQ(Read(file), text);
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(), 1u);   // no temporary file left
}

TEST_F(AtomicWriteTest, AFailureIsIde17AndLeavesNothingBehind)
{
    const fs::path file = folder / "missing" / "A.java";
    try {
        WriteFileAtomically(file, "x");
        FAIL() << "written";
    } catch (const EError& e) {
        EXPECT_TRUE(e.Is(IDE, 17));
        EXPECT_NE(std::string(e.Text()).find(file.string()), std::string::npos);
    }
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(AtomicWriteTest, ALinkKeepsPointingAtTheRewrittenFile)
{
    const fs::path target = folder / "Target.java";
    const fs::path link = folder / "Link.java";
    std::ofstream(target) << "old";
    fs::create_symlink(target, link);
    WriteFileAtomically(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(target), "new");
}
