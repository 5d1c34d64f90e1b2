// The command line of the IDE and the start-up state it sets.
//
// Options are compared exactly (case matters): "-d" (the debug switch), "-t" name (test
// mode with its main class), "-classpath" path (the test mode's class path). Anything
// else is a source file to open; a word starting with "-" is a file name too. The first
// error (IDE-37, IDE-38, or IDE-2 from opening a file) is reported and ends the reading;
// what came before it stands.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct TStartupState {
    bool debugSwitch = false;
    bool testModeRequested = false;
    QString testClass;
    QString testClassPath;
};

extern TStartupState Startup;

// "--help" or "-h" anywhere asks for the usage text instead of the IDE, "--version" for
// the version line; both are answered on stdout before any window or hand-off.
bool AsksForUsage(const QStringList& arguments);
QString UsageText();
bool AsksForVersion(const QStringList& arguments);
QString VersionLine();
// "-t" anywhere asks for the test mode: a run of its own, never handed to a running IDE,
// which would take the arguments for files to open.
bool AsksForTestMode(const QStringList& arguments);

// A project file names the source it belongs to: NAME.jpf opens NAME.java beside it (the
// desktop opens .jpf files with the IDE).
QStringList WithProjectsAsSources(QStringList arguments);

// `arguments` includes the program in position 0, which is skipped. `openFile` opens or
// activates one file and throws EError when it cannot.
void ReadCommandLine(const QStringList& arguments, TStartupState& state,
                     const std::function<void(const QString&)>& openFile);
