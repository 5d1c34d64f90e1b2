// Test Connection: finds the module the way a build would (the configured port, or the
// search of the known ports), tells the user where it was found, and lets it go again.
//
// Runs on the UI thread and blocks it for the search (at least 400 ms per port that
// passes the loopback). The search is traced (at debugComLevel 1, whatever the options
// say). The connection is handed to setConnection for as long as it exists and taken
// back (nullptr) before this returns; the port is closed then.
// Detection errors are reported in the status list, never thrown; an error of the
// information box itself reaches the caller after the connection has been let go.
#pragma once

#include "TClock.h"
#include "TSXComm.h"

#include <functional>
#include <string>

class ITSXCommHost;
class TDebugPort;

struct TTestConnectionSeams {
    // The main window's current connection: set while the test holds one.
    std::function<void(TSXComm*)> setConnection;
    // An information box with an OK button.
    std::function<void(const std::string& text)> inform;
};

// choice: the configured port or the known ports; options: the connection's, but its
// trace level.
void TestConnection(TDebugPort& port, const TPortChoice& choice, const TCommOptions& options,
                    const TTestConnectionSeams& seams, ITSXCommHost* host = nullptr, TClock& clock = SystemClock());
