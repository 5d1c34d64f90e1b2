// Links a program whose main class is the fuzzer's input, against the real class
// library. Any outcome but a link or an EError is a finding.
#include "CVOKLinker.h"
#include "EError.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& Folder()
{
    static const fs::path folder = [] {
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path f = base / ("corvane-linker-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(Folder() / "Main.class", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        CVOKLinker linker(Folder().string());
        linker.Link("Main", Folder().string() + ";" + LIBRARY_DIR);
        int line, jPC;
        for (int pc = 0; pc < linker.ImageSize(); pc += 97) {
            try {
                linker.TranslatePc(pc, line, jPC);
            } catch (const EError&) {
            }
        }
    } catch (const EError&) {
    }
    return 0;
}
