/*
 * Walks Qt's interface list and, for each interface that is up and not loopback, collects one item
 * per IPv4 address entry with the interface name and prefix length.
 */
#include "network_interfaces.h"

#include <QNetworkInterface>

namespace halcyra {

QList<InterfaceAddress> SystemNetworkInterfaces::ipv4Addresses() const
{
    QList<InterfaceAddress> addresses;
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            // IPv6 entries of the same interface are skipped.
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.append({nic.name(), entry.ip(), entry.prefixLength()});
        }
    }
    return addresses;
}

} // namespace halcyra
