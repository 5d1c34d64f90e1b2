// The program's start-up and shutdown: one instance per user, the options store, the
// windows in their fixed order, the options, the command line, the message loop.
#pragma once

#include "TEditorForm.h"

int RunCorvane(int argc, char** argv);

// The application's icon and icon theme, once the toolkit has started.
void ConfigureApplication();

// Creates the main window's dialogs, each once, wires them together and hands them to it.
TForms CreateForms(TEditorForm& editor);
