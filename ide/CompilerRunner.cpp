#include "CompilerRunner.h"

#include "EError.h"
#include "PathList.h"
#include "TChildProcess.h"

#include <algorithm>
#include <cctype>

CompilerRunner::Dialect CompilerRunner::DialectOf(const std::string& compilerPath)
{
    std::string name = compilerPath.substr(compilerPath.find_last_of('/') + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("jikes") != std::string::npos ? Dialect::Jikes : Dialect::Ecj;
}

std::vector<std::string> CompilerRunner::Arguments(Dialect dialect, const std::string& source,
                                                   const std::string& classPath,
                                                   const std::string& libFolder)
{
    // The source's own folder comes first, as in the link path: the other classes of a
    // program written in several files beside it are found (and compiled) with it.
    const std::size_t slash = source.find_last_of('/');
    std::string joined = slash == std::string::npos ? "." : slash == 0 ? "/" : source.substr(0, slash);
    for (const std::string& folder : SplitPathList(classPath))
        joined += ":" + folder;
    if (dialect == Dialect::Jikes)
        return {"+E", "-depend", "-g", source, "-classpath", joined};
    // Without the boot class path ecj would compile against the JDK's classes. The class
    // files are written beside the source, as Jikes writes them.
    std::vector<std::string> arguments{"-1.3", "-g", "-preserveAllLocals", "-encoding",
                                       "UTF-8", "-Xemacs", "-bootclasspath", libFolder};
    arguments.insert(arguments.end(), {"-classpath", joined});
    arguments.push_back(source);
    return arguments;
}

TCompileResult CompilerRunner::RunCompiler(const std::vector<std::string>& commandLine,
                                           const std::string& folder,
                                           std::chrono::milliseconds limit)
{
    TChildProcess compiler(commandLine, folder, false);
    const auto outcome = compiler.Drain(TChildProcess::Clock::now() + limit);
    if (outcome != TChildProcess::Outcome::Ended) {
        compiler.Kill();
        throw EError(IDE, 33, "Timeout");
    }
    return {compiler.out + compiler.err, compiler.ExitStatus()};
}

bool CompilerRunner::ReadOutput(Dialect dialect, const TCompileResult& result,
                                const CompilerOutput::Writer& write)
{
    if (dialect == Dialect::Jikes)
        return CompilerOutput::ParseJikes(result.text, write);
    const bool failed = CompilerOutput::ParseEcj(result.text, write);
    return failed || result.exitStatus != 0;
}
