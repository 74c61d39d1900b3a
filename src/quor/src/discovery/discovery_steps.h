#pragma once

// The steps of discovery, visible to tests: range arithmetic and the single probes.

#include "quor/src/utils/ordered_set.h"

#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QString>

#include <qcorotask.h>

#include <chrono>
#include <memory>

class QUdpSocket;

namespace halcyra {
class NetworkInterfaces;
}

namespace quor::detail {

// An ordered list of distinct IPv4 addresses; ranges hold thousands, so look-ups are hashed.
class AddressRange {
public:
    bool insert(const QHostAddress &address);
    void append(const AddressRange &other);
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<QHostAddress> &items() const { return m_items; }
    // "[10.0.0.1, ..., 10.0.0.254]" with the first and last address, or every address when few.
    QString toString() const;
    friend bool operator==(const AddressRange &a, const AddressRange &b) { return a.m_items == b.m_items; }

private:
    QList<QHostAddress> m_items;
    QSet<quint32> m_seen;
};

// Smallest prefix length accepted: a shorter one would mean probing hundreds of thousands of hosts.
inline constexpr int smallestScanPrefix = 16;

// The text forms of the attached IPv4 addresses, loopback and link-local left out.
OrderedSet<QString> findIpv4Addresses(const halcyra::NetworkInterfaces &interfaces);
// One host range per attached address that lies in a private range (10/8, 172.16/12, 192.168/16).
QList<AddressRange> findIpv4Networks(const halcyra::NetworkInterfaces &interfaces, int prefixLength);
bool isPrivateIpv4(const QHostAddress &address);
// The host addresses of address's subnet, network and broadcast address excluded; empty for
// /31 and /32. Throws halcyra::ArgumentError for a prefix outside 16...32.
AddressRange generateIpRange(const QHostAddress &address, int prefixLength);
// The addresses of one networksToScan entry ("10.0.0.0/24"); throws halcyra::ArgumentError.
AddressRange parseNetwork(const QString &entry);
// Splits addresses into at most maxTasks consecutive chunks of equal size (the last may be shorter).
QList<QList<QHostAddress>> chunkAddresses(const QList<QHostAddress> &addresses, int maxTasks);

// A UDP socket for SSDP searches bound to one attached address and an ephemeral port,
// multicast loopback off, 4 hops; throws halcyra::SocketError.
std::unique_ptr<QUdpSocket> openSsdpSocket(const QString &address);
// Where SSDP searches go, how often one is sent, and how long answers are awaited.
inline const QHostAddress ssdpGroup{QStringLiteral("239.255.255.250")};
constexpr quint16 ssdpPort = 1900;
constexpr int ssdpSearchPasses = 3;
constexpr std::chrono::seconds ssdpListeningTime{5};
QString socketText(const QUdpSocket &socket);

// True when a TCP connection to address on the speaker port opens within probeTimeout seconds.
QCoro::Task<bool> checkIpAndPort(QString address, double probeTimeout);
// True when the speaker at address answers a topology poll (or the household's topology is fresh).
QCoro::Task<bool> isSonos(QString address);

} // namespace quor::detail
