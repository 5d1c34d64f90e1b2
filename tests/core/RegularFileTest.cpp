// Reading whole files whose names may point at anything.
#include "RegularFile.h"

#include "NonRegularFiles.h"
#include "TestBasics.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(RegularFile, ReadsOnlyRegularFilesUpToTheLimit)
{
    TempDir dir;
    // Ten bytes is the largest file that is read. The "at the limit" case writes exactly ten bytes
    // and gets them all back, while "a byte over" writes eleven and gets only the problem text,
    // with no bytes.
    constexpr std::size_t kLimit = 10;
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
        std::string problem;   // "" when the file is read
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"empty", [](const fs::path& p) { std::ofstream(p).close(); }, "", ""},
        {"at the limit", [](const fs::path& p) { std::ofstream(p) << "0123456789"; }, "", "0123456789"},
        {"a byte over", [](const fs::path& p) { std::ofstream(p) << "0123456789A"; }, "larger than 10 bytes", ""},
        {"NUL bytes", [](const fs::path& p) { std::ofstream(p) << std::string("a\0b", 3); }, "",
         std::string("a\0b", 3)},
        {"missing", [](const fs::path&) {}, "No such file or directory", ""},
        {"link to a file",
         [&dir](const fs::path& p) {
             std::ofstream(dir.path / "target") << "t";
             // The case's path is the link itself, and its expected contents are the target's one
             // byte, so a link to a regular file is followed rather than refused.
             fs::create_symlink(dir.path / "target", p);
         },
         "", "t"},
    };
    // Each non-regular kind becomes a case that expects its own problem text and no bytes.
    for (NonRegularFile kind : kNonRegularFiles)
        cases.push_back({NonRegularFileName(kind), [kind](const fs::path& p) { ASSERT_TRUE(MakeNonRegularFile(kind, p)); },
                         NonRegularFileProblem(kind), ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.path / c.name;
        c.make(path);
        RegularFileContents file = ReadRegularFile(path.string(), kLimit);
        EXPECT_EQ(file.problem, c.problem);
        // Read() is expected to be true exactly when no problem was reported.
        EXPECT_EQ(file.Read(), c.problem.empty());
        EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), c.bytes);
    }
}

} // namespace
