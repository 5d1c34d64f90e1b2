// Who holds a serial device open, for telling the user why a port is taken.
//
// Only terminal devices (serial ports, ptys) have holders; any other file has none.
// The holders are the processes whose open files include the device, matched by device
// number (so a /dev/serial/by-id link and its target are one), read from
// <procRoot>/<pid>/fd. The calling process is never a holder, nor the server of a pty
// (the process holding its master): it serves the line, it does not compete for it.
// Processes the system does not show (another user's, without privilege) are missing:
// the list is what the system tells. Reading never opens the device.
#pragma once

#include <string>
#include <vector>

struct TPortHolder {
    int pid = 0;
    std::string program;   // its command name, "screen"
};

std::vector<TPortHolder> PortHolders(const std::string& devicePath, const std::string& procRoot = "/proc");

// "screen (pid 4242)", several joined by ", ", or "another program" when none is known.
std::string DescribeHolders(const std::vector<TPortHolder>& holders);
