// ITSXCommHost: what a connection asks of the main window. The IDE implements it (and
// marshals each call to its UI thread where it must), as do the command line and the
// tests. Every method may be left to its default.
//
// Re-entrancy: AppendText, StopJog and UpdateDebug run while the connection is inside
// one of its operations and must not destroy it (UpdateDebug may query it). EndDebug
// and TestModeEnd are called only as the very last act of the connection's outermost
// operation, after all its waits have been abandoned: the host may destroy the
// connection inside them.
#pragma once

#include "EError.h"

#include <string>

class CVOKLinker;

// An exception the module's program threw and did not catch.
struct TUncaughtException {
    std::string className;   // dotted: java.lang.ArithmeticException
    std::string sourceFile;
    int line = 0;
};

class ITSXCommHost {
public:
    virtual ~ITSXCommHost() = default;

    // True while a build worker (and its progress window) uses the connection.
    virtual bool HasLinkWorker() { return false; }
    // Throws IDE-45 when the user cancelled the build.
    virtual void CheckCancel() {}
    virtual void SetProgressMax(int) {}
    virtual void SetProgressPosition(int) {}
    // The line cannot reset the module: the user is asked to press its reset button
    // (kPressResetText), and the connection waits for it, with CheckCancel.
    virtual void AskForReset() {}

    // The main window's current linker, handed to the message handling (may be null).
    virtual const CVOKLinker* Linker() { return nullptr; }

    // Debugging: the module stopped; jogging must end; debugging ends (and the
    // connection with it).
    virtual void UpdateDebug() {}
    virtual void StopJog() {}
    virtual void EndDebug() {}
    // Right before that EndDebug, when the end is an uncaught exception: which one.
    virtual void UncaughtException(const TUncaughtException&) {}

    // Text the program sent to the terminal.
    virtual void AppendText(const std::string&) {}

    // In the test mode: the program ended (exception null) or threw an uncaught
    // exception; the application ends.
    virtual void TestModeEnd(const TUncaughtException*) {}
    // In the test mode: the program ended with an error the module reported (an unknown
    // bytecode), or the line was found corrupt; reported already, the application ends.
    virtual void TestModeFailed(const EError&) {}
};
