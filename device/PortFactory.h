// Ports by name: "sim" is the built-in simulated module, "rfc2217://host:port" a remote
// port over TCP (RFC 2217, as ser2net serves it), anything else a device file opened
// with termios (/dev/ttyUSB0, a /dev/serial/by-id link, a pty), taken as it stands.
#pragma once

#include "PortList.h"   // kSimPortName
#include "TSerialPort.h"

#include <memory>
#include <string>

// Makes the port; nothing is opened yet.
std::unique_ptr<TSerialPort> MakeSerialPort(const std::string& name);

constexpr const char* kRfc2217Prefix = "rfc2217://";
