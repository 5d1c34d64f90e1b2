/*
 * Runs compiles through a long-lived driver process when one can start, and otherwise through
 * CompilerRunner's cold run. Compile holds the busy mutex, sends each argument as one escaped line
 * followed by a line holding a dot, and reads back a RESULT header plus text. A failed write or a
 * driver that ends falls back to the cold command within the same deadline. A timeout discards the
 * driver and throws.
 */
#include "TWarmCompiler.h"

#include "EError.h"
#include "InstallDir.h"

#include <cstdlib>
#include <filesystem>

namespace {

std::string Escape(const std::string& argument)
{
    // Each argument becomes one line starting with +, with backslash, newline and carriage return
    // escaped, so even an argument that contains a newline takes exactly one line of the request.
    std::string line = "+";
    for (char c : argument) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    return line + "\n";
}

// A complete answer in `out`: "RESULT status length\n" and its text.
bool ReadAnswer(const std::string& out, TCompileResult& result)
{
    const std::size_t end = out.find('\n');
    if (end == std::string::npos)
        return false;
    int status = 0;
    std::size_t length = 0;
    // Example: "RESULT 0 5" followed by a newline and "hel" parses the header, but its size of 14
    // is less than 11 + 5, so the answer counts as incomplete.
    if (std::sscanf(out.c_str(), "RESULT %d %zu", &status, &length) != 2)
        return false;
    if (out.size() < end + 1 + length)
        return false;
    result = {out.substr(end + 1, length), status};
    return true;
}

}   // namespace

TWarmCompiler::TWarmCompiler(std::vector<std::string> driverCommand)
    : driverCommand(std::move(driverCommand))
{
}

TWarmCompiler::~TWarmCompiler() = default;

std::vector<std::string> TWarmCompiler::DefaultDriverCommand()
{
    namespace fs = std::filesystem;
    const std::string tools = InstallDir() + "/tools";
    const std::string jar = CORVANE_ECJ_JAR;
    std::error_code error;
    // An empty command leaves driver unset in StartDriver, so every compile then runs cold.
    if (jar.empty() || !fs::exists(tools + "/CompileServer.class", error) || !fs::exists(jar, error))
        return {};
    // A small heap and the client compiler: the driver should start fast and stay small.
    return {"java", "-Xshare:auto", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1",
            "-cp", tools + ":" + jar, "CompileServer", "--warm-up", InstallDir() + "/lib"};
}

bool TWarmCompiler::Serves(const std::string& program)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Compares the files, not the strings; a path that cannot be checked counts as not served.
    return fs::equivalent(program, CORVANE_ECJ_PROGRAM, error);
}

void TWarmCompiler::StartDriver(const std::string& folder)
{
    // The old driver goes first, so a failed start leaves none.
    driver.reset();
    if (driverCommand.empty())
        return;
    try {
        driver = std::make_unique<TChildProcess>(driverCommand, folder, true);
        driverFolder = folder;
    } catch (const EError&) {
        driver.reset();   // no java: compiles go cold
    }
}

void TWarmCompiler::Prestart(const std::string& folder)
{
    std::lock_guard lock(busy);
    if (!driver)
        StartDriver(folder);
}

bool TWarmCompiler::Warm() const
{
    std::lock_guard lock(busy);
    return driver != nullptr;
}

int TWarmCompiler::DriverProcess() const
{
    std::lock_guard lock(busy);
    return driver ? driver->Pid() : -1;
}

bool TWarmCompiler::AskDriver(const std::vector<std::string>& arguments,
                              const std::string& folder,
                              TChildProcess::Clock::time_point deadline, TCompileResult& result)
{
    // Relative paths are the driver's folder's: a compile for another folder restarts it.
    if (!driver || driverFolder != folder)
        StartDriver(folder);
    if (!driver)
        return false;
    std::string request;
    for (const std::string& argument : arguments)
        request += Escape(argument);
    request += ".\n";
    // Leftovers are cleared, so ReadAnswer sees only this request's answer.
    driver->out.clear();
    driver->err.clear();
    if (!driver->Write(request)) {
        driver.reset();
        return false;
    }
    const auto outcome = driver->Drain(
        deadline, [&result](const std::string& out) { return ReadAnswer(out, result); });
    if (outcome == TChildProcess::Outcome::Timeout) {
        driver.reset();
        throw EError(IDE, 33, "Timeout");
    }
    if (outcome == TChildProcess::Outcome::Ended) {
        driver.reset();
        return false;
    }
    return true;
}

TCompileResult TWarmCompiler::Compile(const std::vector<std::string>& coldCommand,
                                      const std::string& folder, std::chrono::milliseconds limit)
{
    std::lock_guard lock(busy);
    const auto deadline = TChildProcess::Clock::now() + limit;
    TCompileResult result;
    // The first element is the program itself, so coldCommand must not be empty; the driver gets
    // only the arguments after it.
    if (AskDriver({coldCommand.begin() + 1, coldCommand.end()}, folder, deadline, result))
        return result;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - TChildProcess::Clock::now());
    // The cold run gets what is left of the same limit. With 10000 ms and a driver that ended
    // after 3000 ms, it gets about 7000 ms, and never less than zero.
    return CompilerRunner::RunCompiler(coldCommand, folder, std::max(left, std::chrono::milliseconds(0)));
}
