// Saving a file never leaves it half written.
#include "AtomicWrite.h"
#include "EError.h"
#include "NonRegularFiles.h"
#include "TestBasics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

// A name that is not a regular file is refused before anything is opened: a device
// stays a device, a FIFO is not blocked on, and nothing is left beside it.
TEST_F(AtomicWriteTest, RefusesNamesThatAreNotRegularFiles)
{
    for (NonRegularFile kind : kNonRegularWriteTargets) {
        SCOPED_TRACE(NonRegularFileName(kind));
        const fs::path target = folder / NonRegularFileName(kind);
        if (!MakeNonRegularFile(kind, target)) {
            std::printf("(no %s: the system does not let this test make one)\n", NonRegularFileName(kind));
            continue;
        }
        try {
            WriteFileAtomically(target, "x");
            ADD_FAILURE() << "written";
        } catch (const EError& e) {
            EXPECT_TRUE(e.Is(IDE, 17));
            EXPECT_NE(std::string(e.Message()).find(NonRegularFileProblem(kind)), std::string::npos) << e.Text();
        }
        EXPECT_TRUE(IsStill(kind, target));
        fs::remove_all(target);
        fs::remove(target.string() + ".fifo");
        EXPECT_EQ(Entries(), 0u);
    }
}

TEST_F(AtomicWriteTest, LinksAreFollowedToTheEnd)
{
    // A chain of relative links, the last one naming a file that is not there yet.
    fs::create_directory(folder / "real");
    fs::create_symlink("real/B.java", folder / "A.java");
    fs::create_symlink("A.java", folder / "Link.java");
    WriteFileAtomically(folder / "Link.java", "new");
    EXPECT_EQ(Read(folder / "real" / "B.java"), "new");
    EXPECT_TRUE(fs::is_symlink(folder / "Link.java"));
    EXPECT_TRUE(fs::is_symlink(folder / "A.java"));

    fs::create_symlink("Loop2", folder / "Loop1");
    fs::create_symlink("Loop1", folder / "Loop2");
    EError e = ErrorOf([&] { WriteFileAtomically(folder / "Loop1", "x"); });
    EXPECT_TRUE(e.Is(IDE, 17)) << e.Text();
}

// What a killed save leaves behind goes with a later save into the same folder, once it
// is old enough; only names of our own pattern go.
TEST_F(AtomicWriteTest, StaleTemporaryFilesOfOurOwnAreRemoved)
{
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {".corvane-a1B2c3", true, true},
        {".corvane-x9Y8z7", false, false},   // perhaps another save, still running
        {".corvane-longer-name", true, false},
        {"notes.txt", true, false},
    };
    for (const Case& c : cases) {
        std::ofstream(folder / c.name) << "left";
        if (c.old) {
            const auto past = fs::file_time_type::clock::now() - std::chrono::seconds(kStaleTemporaryAge + 60);
            fs::last_write_time(folder / c.name, past);
        }
    }
    WriteFileAtomically(folder / "A.java", "a");
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_EQ(Read(folder / "A.java"), "a");
}

// A folder that takes no new file: a writable file in it is rewritten in place, a new
// file cannot be made.
TEST_F(AtomicWriteTest, AReadOnlyFolderIsWrittenInPlace)
{
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    std::ofstream(locked / "A.java") << "old, and longer than the new text";
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((locked / "A.java").c_str(), kNobody, kNobody), 0);
    }
    ::chmod(locked.c_str(), 0555);
    const std::string file = (locked / "A.java").string();
    const std::string missing = (locked / "B.java").string();
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        WriteFileAtomically(file, "new");
        return true;
    }));
    EXPECT_EQ(Read(file), "new");
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        try {
            WriteFileAtomically(missing, "x");
        } catch (const EError& e) {
            return e.Is(IDE, 17) && std::string(e.Message()).find("Permission denied") != std::string::npos;
        }
        return false;
    }));
    EXPECT_FALSE(fs::exists(missing));
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(locked), {})), 1u);
}
