// Shared bits of the simulator tests: linking a program into an image, running it on a
// private module.
#pragma once

#include "CVOKLinker.h"
#include "DirectRun.h"
#include "TestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim_test {

inline const std::string kLibDir = SIM_LIB_DIR;
inline const std::string kProjectsDir = SIM_PROJECTS_DIR;
inline const std::string kProgramsDir = SIM_PROGRAMS_DIR;
inline const std::string kDifferentialDir = SIM_DIFFERENTIAL_DIR;

// The linked image of mainClass, found in folder, with the module's class library.
inline std::vector<std::uint8_t> LinkImage(const std::string& mainClass, const std::string& folder)
{
    CVOKLinker linker;
    linker.Link(mainClass, folder + ";" + kLibDir);
    auto bytes = linker.ImageBytes();
    return {bytes.begin(), bytes.end()};
}

inline DirectRunResult RunProgram(const std::string& mainClass, const std::string& folder,
                                  const std::string& input = {})
{
    DirectRunOptions options;
    options.terminalInput = input;
    return RunImageDirect(LinkImage(mainClass, folder), options);
}

} // namespace sim_test
