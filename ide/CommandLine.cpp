#include "CommandLine.h"

#include "EError.h"
#include "VersionText.h"

TStartupState Startup;

bool AsksForUsage(const QStringList& arguments)
{
    const QStringList words = arguments.mid(1);
    return words.contains("--help") || words.contains("-h");
}

bool AsksForVersion(const QStringList& arguments)
{
    return arguments.mid(1).contains("--version");
}

QString VersionLine()
{
    const QString version = QString::fromStdString(VersionText());
    return "corvane (Corvane Brelk IDE) " + (version.isEmpty() ? QString("without a version") : version) + "\n";
}

bool AsksForTestMode(const QStringList& arguments)
{
    return arguments.mid(1).contains("-t");
}

QString UsageText()
{
    return "Usage: corvane [-d] [-t MainClass] [-classpath PATH] [FILE.java ...]\n"
           "\n"
           "The Corvane Brelk IDE. Opens each FILE in a tab; when the IDE runs already,\n"
           "the files open in it.\n"
           "\n"
           "  -d               offer the diagnostic flags: hold Ctrl while opening\n"
           "                   Global Options\n"
           "  -t MainClass     test mode: link MainClass, download it to the module and\n"
           "                   run it\n"
           "  -classpath PATH  the test mode's class path, folders separated by \";\"\n"
           "  -h, --help       show this text\n"
           "  --version        show the version\n";
}

QStringList WithProjectsAsSources(QStringList arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString& argument = arguments[i];
        if (argument == "-t" || argument == "-classpath") {
            ++i;   // their values are no files
        } else if (argument.endsWith(".jpf") && argument.size() > 4) {
            argument.chop(4);
            argument += ".java";
        }
    }
    return arguments;
}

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
