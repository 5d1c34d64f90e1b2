#include "PortList.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

void AddUnique(std::vector<std::string>& list, const std::string& name)
{
    if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(name);
}

std::string Description(const QSerialPortInfo& port)
{
    QString description = port.description();
    if (!port.manufacturer().isEmpty())
        description += (description.isEmpty() ? "" : ", ") + port.manufacturer();
    if (port.hasVendorIdentifier() && port.hasProductIdentifier())
        description += QString(description.isEmpty() ? "%1:%2" : " (%1:%2)")
                           .arg(port.vendorIdentifier(), 4, 16, QChar('0'))
                           .arg(port.productIdentifier(), 4, 16, QChar('0'));
    return description.toStdString();
}

} // namespace

std::vector<std::string> ConsoleDevices(const std::string& root)
{
    const std::filesystem::path base(root);
    std::vector<std::string> consoles;
    // "tty0 ttyS0": every console the kernel writes to.
    std::ifstream active(base / "sys/class/tty/console/active");
    for (std::string name; active >> name;)
        AddUnique(consoles, name);
    // "ttyS0                -W- (EC p a)    4:64": the name is the first word.
    std::ifstream table(base / "proc/consoles");
    for (std::string line; std::getline(table, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        AddUnique(consoles, name);
    }
    return consoles;
}

bool IsConsolePort(const std::string& portName, const std::vector<std::string>& consoles)
{
    if (consoles.empty() || portName.empty())
        return false;
    std::error_code error;
    std::filesystem::path device = std::filesystem::weakly_canonical(portName, error);
    if (error)
        device = portName;
    const std::string names[] = {std::filesystem::path(portName).filename().string(),
                                 device.filename().string()};
    for (const std::string& name : names)
        if (std::find(consoles.begin(), consoles.end(), name) != consoles.end())
            return true;
    return false;
}

std::vector<TPortListing> PortListing(const std::vector<TPortListing>& machinePorts,
                                      const std::vector<std::string>& consoles)
{
    std::vector<TPortListing> list;
    for (const TPortListing& port : machinePorts)
        if (!IsConsolePort(port.name, consoles))
            list.push_back(port);
    list.push_back({kSimPortName, "the built-in simulated module"});
    return list;
}

std::vector<TPortListing> ListSerialPortDetails()
{
    std::vector<TPortListing> machinePorts;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        machinePorts.push_back({port.systemLocation().toStdString(), Description(port)});
    return PortListing(machinePorts, ConsoleDevices());
}

std::vector<std::string> KnownPortNames(const std::vector<TPortListing>& listing, std::size_t limit)
{
    std::vector<std::string> names;
    if (listing.empty() || limit == 0)
        return names;
    const std::size_t others = std::min(listing.size() - 1, limit - 1);
    for (std::size_t i = 0; i < others; ++i)
        names.push_back(listing[i].name);
    names.push_back(listing.back().name);
    return names;
}
