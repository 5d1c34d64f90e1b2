// The differential suite: each program runs on the JDK (compiled by javac) and, compiled
// by ecj and linked, on the simulated module; what they print must be the same. A
// program that ends with an uncaught exception must print the same up to it.
#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

using namespace sim_test;
using Outcome = DirectRunResult::Outcome;

namespace {

std::string JdkOutput(const std::string& mainClass)
{
    const std::string command = std::string(JAVA_EXECUTABLE) + " -Xshare:auto -cp " + JDK_CLASSES_DIR + " " + mainClass + " 2>/dev/null";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "(java did not start)";
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

struct Case {
    const char* program;
    Outcome outcome;
};

class Differential : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(Differential, ModulePrintsWhatTheJdkPrints)
{
    const Case& c = GetParam();
    const DirectRunResult module = RunProgram(c.program, kDifferentialDir);
    const std::string jdk = JdkOutput(c.program);
    ASSERT_FALSE(jdk.empty());
    EXPECT_EQ(module.outcome, c.outcome);
    EXPECT_EQ(module.text, jdk);
}

INSTANTIATE_TEST_SUITE_P(Programs, Differential,
    ::testing::Values(Case{"Arithmetic", Outcome::Ended}, Case{"Strings", Outcome::Ended},
                      Case{"ArrayKinds", Outcome::Ended}, Case{"Hierarchy", Outcome::Ended},
                      Case{"StaticInit", Outcome::Ended}, Case{"Switches", Outcome::Ended},
                      Case{"Recursion", Outcome::Ended}, Case{"Exceptions", Outcome::Ended},
                      Case{"UncaughtEnd", Outcome::Uncaught}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.program); });
