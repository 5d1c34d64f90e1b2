// The test mode: `corvane -t Main -classpath PATH` links Main, finds the module,
// downloads the program and starts it, shows its text in the terminal window, and ends
// the application when the program ends. An uncaught exception leaves its line
// "Exception: CLASS" in QIDE.out (in the current folder, created or emptied at the start);
// a normal end leaves the file empty. A failure before the program runs is reported in
// the status list and the IDE stays open for interactive use.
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
    // The program ended (exception null) or threw an uncaught exception: the exception
    // goes into the output file and the application ends.
    void ProgramEnded(const TUncaughtException* exception);

private:
    void CloseOutput();
    void End();

    TEditorForm& editor;
    std::function<void()> end;
    std::FILE* output = nullptr;
};
