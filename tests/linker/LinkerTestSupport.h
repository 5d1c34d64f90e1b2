// Shared bits of the linker tests: linking a fixture program, keeping the global options
// and the status sink as each test found them, temporary folders, and expecting a
// catalogue error.
#pragma once

#include "CVOKLinker.h"
#include "EError.h"
#include "Status.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace linker_test {

inline const std::string kLibDir = LINKER_LIB_DIR;
inline const std::string kProgramsDir = LINKER_PROGRAMS_DIR;
inline const std::string kExtraDir = LINKER_EXTRA_DIR;
// The programs' folder, then the class library.
inline const std::string kClassPath = kProgramsDir + ";" + kLibDir;

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> Bytes(const CVOKLinker& linker)
{
    auto image = linker.ImageBytes();
    return {image.begin(), image.end()};
}

inline int Word(const std::vector<std::uint8_t>& image, int at) { return image.at(at) << 8 | image.at(at + 1); }

// Each test links with its own options (none set at first) and a recording sink.
class LinkerTest : public ::testing::Test {
protected:

    std::unique_ptr<CVOKLinker> Link(const std::string& mainClass, const std::string& classPath = kClassPath,
                                     const std::string& listingFolder = {})
    {
        auto linker = std::make_unique<CVOKLinker>(listingFolder, options);
        linker->Link(mainClass, classPath);
        return linker;
    }
    EError LinkError(const std::string& mainClass, const std::string& classPath = kClassPath,
                     const std::string& listingFolder = {})
    {
        return ErrorOf([&] { Link(mainClass, classPath, listingFolder); });
    }

    TLinkOptions options;
    RecordingSink sink;
};

} // namespace linker_test
