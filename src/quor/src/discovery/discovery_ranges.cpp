// Which addresses discovery looks at: the attached addresses, their private subnets, the
// caller's networks, and how a scan splits them among its tasks.
#include "discovery_steps.h"

#include "quor/src/core/logging_categories.h"
#include "quor/src/utils/ipv4.h"

#include "core/errors.h"
#include "platform/ports.h"

#include <QStringList>

namespace quor::detail {

namespace {

// Only IPv4 addresses that are neither loopback nor link-local pass. Both findIpv4Addresses and
// findIpv4Networks filter with this, so the SSDP sockets and the scanned subnets start from the
// same addresses.
bool isAttachable(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() && !address.isLinkLocal();
}

QString joined(const QStringList &items)
{
    return u'{' + items.join(QStringLiteral(", ")) + u'}';
}

} // namespace

// Duplicates are caught through the 32-bit value in m_seen, so each check is a hash look-up. A
// repeated address returns false, and m_items keeps its first-seen order.
bool AddressRange::insert(const QHostAddress &address)
{
    const quint32 value = address.toIPv4Address();
    if (m_seen.contains(value))
        return false;
    m_seen.insert(value);
    m_items.append(address);
    return true;
}

// Two attached addresses in one subnet give identical ranges. Merging through insert keeps one
// copy of each address, placed after the addresses already held.
void AddressRange::append(const AddressRange &other)
{
    for (const QHostAddress &address : other.m_items)
        insert(address);
}

QString AddressRange::toString() const
{
    // A /16 has 65534 hosts: the log shows the ends of a long range, not all of it.
    constexpr qsizetype shownInFull = 4;
    QStringList texts;
    if (m_items.size() <= shownInFull) {
        for (const QHostAddress &address : m_items)
            texts.append(address.toString());
    } else {
        texts = {m_items.first().toString(), QStringLiteral("..."), m_items.last().toString()};
    }
    return u'[' + texts.join(QStringLiteral(", ")) + u']';
}

OrderedSet<QString> findIpv4Addresses(const halcyra::NetworkInterfaces &interfaces)
{
    OrderedSet<QString> attached;
    for (const auto &entry : interfaces.ipv4Addresses()) {
        if (isAttachable(entry.address))
            attached.insert(entry.address.toString());
    }
    qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Set of attached IPs: ") + joined(attached.items());
    return attached;
}

bool isPrivateIpv4(const QHostAddress &address)
{
    const quint32 n = address.toIPv4Address();
    const quint32 a = n >> 24;
    const quint32 b = (n >> 16) & 0xff;
    return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

QList<AddressRange> findIpv4Networks(const halcyra::NetworkInterfaces &interfaces, int prefixLength)
{
    QList<AddressRange> networks;
    QStringList texts;
    for (const auto &entry : interfaces.ipv4Addresses()) {
        // Only private addresses lead to a subnet scan, so a public address is never expanded into
        // probes of its network.
        if (!isAttachable(entry.address) || !isPrivateIpv4(entry.address))
            continue;
        // An out-of-range prefixLength throws once for each address. The catch logs it per address
        // and the loop goes on without that address.
        try {
            AddressRange range = generateIpRange(entry.address, prefixLength);
            // /31 and /32 give an empty range, which is dropped without a log line.
            if (range.isEmpty())
                continue;
            texts.append(range.toString());
            networks.append(std::move(range));
        } catch (const halcyra::AppError &error) {
            qCWarning(lcQuorDiscovery).noquote() << QStringLiteral("Cannot scan the network of ") + entry.address.toString()
                    + QStringLiteral(": ") + error.toString();
        }
    }
    qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Set of networks to search: ") + joined(texts);
    return networks;
}

AddressRange generateIpRange(const QHostAddress &address, int prefixLength)
{
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        throw halcyra::ArgumentError(QStringLiteral("Not an IPv4 address: ") + address.toString());
    if (prefixLength < smallestScanPrefix || prefixLength > 32)
        throw halcyra::ArgumentError(QStringLiteral("Prefix length %1 is outside %2...32").arg(prefixLength).arg(smallestScanPrefix));
    AddressRange range;
    const int hostBits = 32 - prefixLength;
    // For /32, size would be 1 and size - 2 would wrap to a huge unsigned bound, so any prefix
    // with fewer than two host bits returns empty here.
    if (hostBits < 2)
        return range;
    const quint32 size = quint32(1) << hostBits;
    const quint32 base = address.toIPv4Address() & ~(size - 1);
    for (quint32 i = 1; i <= size - 2; ++i)
        range.insert(QHostAddress(base + i));
    return range;
}

AddressRange parseNetwork(const QString &entry)
{
    const QStringList parts = entry.split(u'/');
    // Callers check for exactly two parts first; this guards direct use.
    if (parts.size() != 2)
        throw halcyra::ArgumentError(QStringLiteral("Expected address/prefix length"));
    if (!isValidIpv4(parts[0]))
        throw halcyra::ArgumentError(QStringLiteral("Not a valid IPv4 address string: ") + parts[0]);
    bool isNumber = false;
    const int prefixLength = parts[1].toInt(&isNumber, 10);
    // Only plain digits pass: "+24", " 24" and "24 " are refused here even if toInt would read
    // them as numbers.
    if (!isNumber || parts[1].startsWith(u'+') || parts[1].startsWith(u'-') || parts[1].trimmed() != parts[1])
        throw halcyra::ArgumentError(QStringLiteral("Not a prefix length: ") + parts[1]);
    return generateIpRange(QHostAddress(parts[0]), prefixLength);
}

QList<QList<QHostAddress>> chunkAddresses(const QList<QHostAddress> &addresses, int maxTasks)
{
    QList<QList<QHostAddress>> chunks;
    const qsizetype count = addresses.size();
    // No addresses, or a maxTasks below 1, gives no chunks, so no scanner task is started.
    if (count == 0 || maxTasks < 1)
        return chunks;
    const qsizetype tasks = std::min<qsizetype>(maxTasks, count);
    // This is ceiling division: 10 addresses with maxTasks 4 give chunkSize 3 and chunks of 3, 3,
    // 3 and 1.
    const qsizetype chunkSize = (count + tasks - 1) / tasks;
    for (qsizetype i = 0; i < tasks; ++i) {
        const qsizetype start = i * chunkSize;
        // Rounding up can use up the addresses before the last task. With 5 addresses and maxTasks
        // 4, chunkSize is 2 and the starts are 0, 2 and 4; the fourth start, 6, ends the loop with
        // three chunks.
        if (start >= count)
            break;
        chunks.append(addresses.mid(start, std::min(chunkSize, count - start)));
    }
    return chunks;
}

} // namespace quor::detail
