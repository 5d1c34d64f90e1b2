/*
 * Lists each serial port Qt reports, with a description built from whatever the system knows, then
 * appends "sim". Example: description "UART", manufacturer "Maker", vendor 0x2a and product 0x1b
 * give "UART, Maker (002a:001b)"; with no description, "Maker (002a:001b)".
 */
#include "PortList.h"

#include <QSerialPortInfo>

std::vector<TPortListing> ListSerialPortDetails()
{
    std::vector<TPortListing> list;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        QString description = port.description();
        if (!port.manufacturer().isEmpty())
            description += (description.isEmpty() ? "" : ", ") + port.manufacturer();
        if (port.hasVendorIdentifier() && port.hasProductIdentifier())
            description += QString(description.isEmpty() ? "%1:%2" : " (%1:%2)")
                               .arg(port.vendorIdentifier(), 4, 16, QChar('0'))
                               .arg(port.productIdentifier(), 4, 16, QChar('0'));
        list.push_back({port.systemLocation().toStdString(), description.toStdString()});
    }
    // Sim is appended after the real ports, so it is always the last row.
    list.push_back({kSimPortName, "the built-in simulated module"});
    return list;
}
