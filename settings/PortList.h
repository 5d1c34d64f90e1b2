// The machine's serial ports as Qt SerialPort lists them (real ports only, with the USB
// description where the system knows one), then the simulated module "sim".
#pragma once

#include <string>
#include <vector>

// The built-in simulated module's port name.
inline constexpr const char* kSimPortName = "sim";

struct TPortListing {
    std::string name;          // what a port is opened by: /dev/ttyUSB0, sim
    std::string description;   // "FT232R USB UART (FTDI, 0403:6001)", or empty
};

std::vector<TPortListing> ListSerialPortDetails();
