// The test mode: `corvane -t Main -classpath PATH` links Main, finds the module,
// downloads the program and starts it, shows its text in the terminal window, and ends
// the application when the program ends. An uncaught exception leaves its line
// "Exception: CLASS" in QIDE.out (in the current folder, created or emptied at the start);
// a normal end leaves the file empty. The class library of the data folder joins a class
// path that lacks java/lang/Object. A failure before the program runs is reported in the
// status list and on stderr, and ends the application too (exit status 2): nobody is
// there to close it.
//
// UI thread only: the connection, the download and the reset block it, as no build
// worker takes part.
#pragma once

#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

class TEditorForm;
struct TUncaughtException;

class TTestMode {
public:
    static constexpr const char* kOutputName = "QIDE.out";

    // end: ends the application (queued, so it also works before the message loop runs).
    TTestMode(TEditorForm& editor, std::function<void()> end);
    ~TTestMode();
    TTestMode(const TTestMode&) = delete;
    TTestMode& operator=(const TTestMode&) = delete;

    void RunTestMode(const QString& testClass, const QString& testClassPath);
    bool OutputOpen() const { return output != nullptr; }
    // The start failed: the program never ran, and the application ends with status 2.
    bool StartFailed() const { return startFailed; }
    static constexpr int kFailedStartStatus = 2;
    // The program ended (exception null) or threw an uncaught exception: the exception
    // goes into the output file and the application ends.
    void ProgramEnded(const TUncaughtException* exception);

private:
    void CloseOutput();
    void End();

    TEditorForm& editor;
    std::function<void()> end;
    std::FILE* output = nullptr;
    bool startFailed = false;
};
