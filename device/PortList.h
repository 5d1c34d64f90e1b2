// The machine's serial ports as Qt SerialPort lists them (real ports only, with the USB
// description where the system knows one), without the system console, then the
// simulated module "sim". This is the one place that decides which ports the IDE and
// `brelk` offer and search by default.
//
// The console is left out because probing a port drives its modem lines and writes to
// it: on a machine whose console is a serial port (/dev/ttyS0 on a headless server or a
// virtual machine) a search would write into the kernel's console. Listing never opens
// a port.
#pragma once

#include <string>
#include <vector>

// The built-in simulated module's port name.
inline constexpr const char* kSimPortName = "sim";

struct TPortListing {
    std::string name;          // what a port is opened by: /dev/ttyUSB0, sim
    std::string description;   // "FT232R USB UART (FTDI, 0403:6001)", or empty
};

// The machine's ports without the console, then sim.
std::vector<TPortListing> ListSerialPortDetails();

// The listing of ListSerialPortDetails made from given ports and console devices.
std::vector<TPortListing> PortListing(const std::vector<TPortListing>& machinePorts,
                                      const std::vector<std::string>& consoles);

// The names of a listing as known ports: at most `limit`, the last entry (sim) always
// kept after the first limit - 1 others.
std::vector<std::string> KnownPortNames(const std::vector<TPortListing>& listing, std::size_t limit);

// The console's devices as the kernel names them ("ttyS0"), read from
// <root>/sys/class/tty/console/active and the first word of each line of
// <root>/proc/consoles; root is "/" but for tests. Empty when neither file can be read.
std::vector<std::string> ConsoleDevices(const std::string& root = "/");

// True when the port's device (a /dev path, a link to one, or a bare name) is one of
// the console devices.
bool IsConsolePort(const std::string& portName, const std::vector<std::string>& consoles);
