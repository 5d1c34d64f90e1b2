#include "CommandLine.h"

#include "EError.h"

TStartupState Startup;

void ReadCommandLine(const QStringList& arguments, TStartupState& state,
                     const std::function<void(const QString&)>& openFile)
{
    try {
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            const QString& argument = arguments[i];
            if (argument == "-d") {
                state.debugSwitch = true;
            } else if (argument == "-t") {
                state.testModeRequested = true;   // also when the name is missing
                if (i + 1 >= arguments.size())
                    throw EError(IDE, 37);
                state.testClass = arguments[++i];
            } else if (argument == "-classpath") {
                if (i + 1 >= arguments.size())
                    throw EError(IDE, 38);
                state.testClassPath = arguments[++i];
            } else {
                openFile(argument);
            }
        }
    } catch (const EError& error) {
        error.ReportError();
    }
}
