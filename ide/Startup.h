// The program's start-up and shutdown: one instance per user, the options store, the
// windows in their fixed order, the options, the command line, the message loop.
#pragma once

int RunCorvane(int argc, char** argv);
