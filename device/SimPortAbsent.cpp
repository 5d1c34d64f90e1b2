// The port "sim" in a build without the simulator: it exists but never opens.
#include "SimPort.h"

#include "PortFactory.h"

std::unique_ptr<TSerialPort> MakeSimPort()
{
    return std::make_unique<SimPort>(kSimPortName, nullptr);
}
