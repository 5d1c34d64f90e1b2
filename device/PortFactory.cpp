#include "PortFactory.h"

#include "Rfc2217Port.h"
#include "SimPort.h"
#include "TermiosPort.h"

std::unique_ptr<TSerialPort> MakeSerialPort(const std::string& name)
{
    if (name == kSimPortName)
        return MakeSimPort();
    if (name.starts_with(kRfc2217Prefix))
        return std::make_unique<Rfc2217Port>(name);
    return std::make_unique<TermiosPort>(name);
}
