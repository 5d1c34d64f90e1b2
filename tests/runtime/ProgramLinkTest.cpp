// Every example and every fixture links against the library: the linker finds every
// class, method, field and native they reach. EveryClass reaches the whole library, so
// that all of the library's code is translated at least once.
#include "CVOKLinker.h"
#include "EError.h"
#include "LibraryClassFiles.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Program {
    std::string mainClass;
    std::string folder;
};

std::vector<Program> ProgramsToLink()
{
    std::vector<Program> programs = {
        {"Minimal", FIXTURE_DIR}, {"Concatenation", FIXTURE_DIR}, {"EveryClass", FIXTURE_DIR}};
    for (const std::string& name : ExampleNames()) programs.push_back({name, ExampleFolder(name)});
    return programs;
}

int WordAt(std::span<const std::uint8_t> image, int offset)
{
    return image[offset] << 8 | image[offset + 1];
}

TEST(ProgramLink, EveryExampleAndFixtureLinksAgainstTheLibrary)
{
    for (const Program& p : ProgramsToLink()) {
        SCOPED_TRACE(p.mainClass);
        CVOKLinker linker;
        try {
            linker.Link(p.mainClass, p.folder + ";" + RUNTIME_DIR);
        } catch (const EError& e) {
            ADD_FAILURE() << e.Text();
            continue;
        }
        // The header names what the machine needs to raise its own errors.
        auto image = linker.ImageBytes();
        CJavaClass& throwable = linker.FindOrLoadClass("java/lang/Throwable");
        EXPECT_EQ(WordAt(image, 10), throwable.RecordOffset("throwVMException", "(I)V"));
        CJavaClass& outOfMemory = linker.FindOrLoadClass("java/lang/OutOfMemoryError");
        EXPECT_EQ(WordAt(image, 16), linker.ClassOffset(outOfMemory));
    }
}

TEST(ProgramLink, EveryClassReachesEveryClassOfTheLibrary)
{
    CVOKLinker linker;
    linker.Link("EveryClass", std::string(FIXTURE_DIR) + ";" + RUNTIME_DIR);
    std::set<std::string> linked;
    for (int i = 0; i < linker.ClassCount(); ++i) linked.insert(linker.ClassAt(i).ClassName());
    for (const ClassFileUnderTest& file : ClassFilesBelow(RUNTIME_DIR, RUNTIME_DIR))
        EXPECT_TRUE(linked.count(file.className)) << file.className << ": reach it from EveryClass";
}

} // namespace
