// The port "sim" on the process's one simulated module (built when the simulator is).
#include "SimLine.h"
#include "SimPort.h"

#include "PortFactory.h"

std::unique_ptr<TSerialPort> MakeSimPort()
{
    return std::make_unique<SimPort>(kSimPortName, SharedSimulatedModule());
}
