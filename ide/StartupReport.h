// A measurement for the benchmark script, off unless CORVANE_STARTUP_REPORT is set:
// when the main window has painted for the first time, print the wall-clock time of that
// paint, the resident memory and, with a file open, the time typing takes in it; then
// end the program. Nothing of this runs in normal use.
#pragma once

class TEditorForm;

void InstallStartupReport(TEditorForm* editor);
