// Which addresses discovery searches and how a scan shares them out, from injected interfaces.
#include "log_capture.h"

#include "quor/src/discovery/discovery.h"
#include "quor/src/discovery/discovery_steps.h"

#include "core/errors.h"
#include "platform/ports.h"

#include "await_task.h"

#include <QNetworkInterface>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace quor;
using namespace quor::detail;

namespace {

// Gives discovery a fixed address list instead of the machine's interfaces. Every address gets
// prefix length 24, and duplicates are kept as given so the deduplication in the code under test
// can be checked.
class InjectedInterfaces final : public NetworkInterfaces {
public:
    explicit InjectedInterfaces(const QStringList &addresses)
    {
        for (const QString &address : addresses)
            m_addresses.append({QStringLiteral("eth%1").arg(m_addresses.size()), QHostAddress(address), 24});
    }
    QList<InterfaceAddress> ipv4Addresses() const override { return m_addresses; }

private:
    QList<InterfaceAddress> m_addresses;
};

// Joins several ranges into one AddressRange and returns its addresses in order. The "two
// addresses of one subnet" row expects two ranges but 254 hosts, so appending a range does not
// repeat addresses already present.
QList<QHostAddress> hosts(const QList<AddressRange> &ranges)
{
    AddressRange all;
    for (const auto &range : ranges)
        all.append(range);
    return all.items();
}

} // namespace

class DiscoveryRangesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void attachedAddressesLeaveOutLoopbackAndLinkLocal()
    {
        LogCapture log("quor.discovery");
        const InjectedInterfaces interfaces({QStringLiteral("192.168.1.10"), QStringLiteral("127.0.0.1"),
                                             QStringLiteral("169.254.3.4"), QStringLiteral("8.8.4.4"),
                                             QStringLiteral("192.168.1.10"), QStringLiteral("10.0.0.5")});
        const auto attached = findIpv4Addresses(interfaces);
        QCOMPARE(attached.items(), (QStringList{QStringLiteral("192.168.1.10"), QStringLiteral("8.8.4.4"), QStringLiteral("10.0.0.5")}));
        QVERIFY2(log.has(QStringLiteral("Set of attached IPs: {192.168.1.10, 8.8.4.4, 10.0.0.5}")), qPrintable(log.lines().join(u'\n')));
    }

    void privateSubnetsOfTheAttachedAddresses_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("ranges");
        QTest::addColumn<int>("hostCount");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("home and office networks")
            << QStringList{QStringLiteral("192.168.1.10"), QStringLiteral("10.0.0.5")} << 2 << 508
            << QStringLiteral("192.168.1.1") << QStringLiteral("10.0.0.254");
        QTest::newRow("carrier-grade NAT") << QStringList{QStringLiteral("100.64.0.5")} << 0 << 0 << QString() << QString();
        QTest::newRow("public") << QStringList{QStringLiteral("8.8.8.8")} << 0 << 0 << QString() << QString();
        QTest::newRow("just below 172.16/12") << QStringList{QStringLiteral("172.15.9.9")} << 0 << 0 << QString() << QString();
        QTest::newRow("just above 172.16/12") << QStringList{QStringLiteral("172.32.0.1")} << 0 << 0 << QString() << QString();
        QTest::newRow("172.16") << QStringList{QStringLiteral("172.16.4.2")} << 1 << 254 << QStringLiteral("172.16.4.1")
                                << QStringLiteral("172.16.4.254");
        QTest::newRow("172.31") << QStringList{QStringLiteral("172.31.255.7")} << 1 << 254 << QStringLiteral("172.31.255.1")
                                << QStringLiteral("172.31.255.254");
        QTest::newRow("192.169 is public") << QStringList{QStringLiteral("192.169.1.1")} << 0 << 0 << QString() << QString();
        QTest::newRow("loopback and link-local") << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("169.254.0.9")} << 0
                                                 << 0 << QString() << QString();
        // Two addresses in one subnet yield two equal ranges that are not merged; only hosts()
        // collapses them to 254 addresses.
        QTest::newRow("two addresses of one subnet give two equal ranges")
            << QStringList{QStringLiteral("10.1.2.3"), QStringLiteral("10.1.2.200")} << 2 << 254 << QStringLiteral("10.1.2.1")
            << QStringLiteral("10.1.2.254");
    }

    void privateSubnetsOfTheAttachedAddresses()
    {
        QFETCH(QStringList, addresses);
        QFETCH(int, ranges);
        QFETCH(int, hostCount);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const auto networks = findIpv4Networks(InjectedInterfaces(addresses), 24);
        QCOMPARE(networks.size(), ranges);
        const auto all = hosts(networks);
        QCOMPARE(all.size(), hostCount);
        if (hostCount > 0) {
            QCOMPARE(all.first().toString(), first);
            QCOMPARE(all.last().toString(), last);
        }
        // Only the same-subnet row has two ranges with 254 hosts, and for it both ranges must be
        // identical.
        if (ranges == 2 && hostCount == 254)
            QCOMPARE(networks[0], networks[1]);
    }

    void hostRangeOfAnAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("prefixLength");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("/24") << QStringLiteral("10.0.0.0") << 24 << 254 << QStringLiteral("10.0.0.1") << QStringLiteral("10.0.0.254");
        QTest::newRow("/28 from a host inside") << QStringLiteral("10.0.0.77") << 28 << 14 << QStringLiteral("10.0.0.65")
                                                << QStringLiteral("10.0.0.78");
        QTest::newRow("/30") << QStringLiteral("192.168.5.6") << 30 << 2 << QStringLiteral("192.168.5.5")
                             << QStringLiteral("192.168.5.6");
        QTest::newRow("/31 is empty") << QStringLiteral("10.0.0.1") << 31 << 0 << QString() << QString();
        QTest::newRow("/32 is empty") << QStringLiteral("10.0.0.1") << 32 << 0 << QString() << QString();
        QTest::newRow("/16, the largest range") << QStringLiteral("172.20.9.9") << 16 << 65534 << QStringLiteral("172.20.0.1")
                                                << QStringLiteral("172.20.255.254");
        QTest::newRow("top of the address space") << QStringLiteral("255.255.255.0") << 24 << 254
                                                  << QStringLiteral("255.255.255.1") << QStringLiteral("255.255.255.254");
    }

    void hostRangeOfAnAddress()
    {
        QFETCH(QString, address);
        QFETCH(int, prefixLength);
        QFETCH(int, size);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const AddressRange range = generateIpRange(QHostAddress(address), prefixLength);
        QCOMPARE(range.size(), size);
        if (size > 0) {
            QCOMPARE(range.items().first().toString(), first);
            QCOMPARE(range.items().last().toString(), last);
        }
    }

    // Accepted prefix lengths are 16 to 32: a /15 would mean 2^17 - 2 = 131070 probes. The values
    // 0, -1 and 33 must also throw.
    void prefixLengthsOutsideTheLimitsAreRefused_data()
    {
        QTest::addColumn<int>("prefixLength");
        QTest::newRow("/15 would mean 131070 probes") << 15;
        QTest::newRow("/0") << 0;
        QTest::newRow("negative") << -1;
        QTest::newRow("/33") << 33;
    }

    void prefixLengthsOutsideTheLimitsAreRefused()
    {
        QFETCH(int, prefixLength);
        // The ArgumentError is thrown by the range builder itself, before any address list exists.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, generateIpRange(QHostAddress(QStringLiteral("10.0.0.1")), prefixLength));
    }

    // Addresses are cut into at most maxTasks contiguous chunks of equal size, with the last chunk
    // taking the remainder. For 254 addresses and 64 tasks the size is ceil(254/64) = 4: 63 chunks
    // of 4 cover 252 and the last chunk gets 2. For 508, ceil gives 8, and 63 × 8 = 504 leaves 4.
    // Nine addresses over 4 tasks give size 3, so only three chunks exist because a fourth would
    // start past the end. Zero addresses or zero tasks give no chunks.
    void tasksShareTheAddresses_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maxTasks");
        QTest::addColumn<QList<int>>("chunkSizes");
        // QList(63, 4) holds 63 copies of 4, and the append adds the shorter last chunk.
        QList<int> sixtyFourOfFour(63, 4);
        sixtyFourOfFour.append(2);
        QList<int> eights(63, 8);
        eights.append(4);
        QTest::newRow("one /24: chunk size 4, the last task gets 2") << 254 << 64 << sixtyFourOfFour;
        QTest::newRow("two /24s") << 508 << 64 << eights;
        QTest::newRow("three addresses: three tasks of one") << 3 << 64 << QList<int>{1, 1, 1};
        QTest::newRow("no task starts past the end") << 9 << 4 << QList<int>{3, 3, 3};
        QTest::newRow("one task takes all") << 5 << 1 << QList<int>{5};
        QTest::newRow("nothing to scan") << 0 << 64 << QList<int>{};
        QTest::newRow("no tasks allowed") << 5 << 0 << QList<int>{};
    }

    void tasksShareTheAddresses()
    {
        QFETCH(int, count);
        QFETCH(int, maxTasks);
        QFETCH(QList<int>, chunkSizes);
        QList<QHostAddress> addresses;
        for (int i = 0; i < count; ++i)
            addresses.append(QHostAddress(quint32(0x0a000001 + i)));
        const auto chunks = chunkAddresses(addresses, maxTasks);
        QList<int> sizes;
        QList<QHostAddress> joined;
        for (const auto &chunk : chunks) {
            sizes.append(int(chunk.size()));
            joined.append(chunk);
        }
        QCOMPARE(sizes, chunkSizes);
        // The concatenated chunks equaling the input shows that nothing was lost, repeated or
        // reordered; this is skipped when no chunks are expected.
        if (!chunkSizes.isEmpty())
            QCOMPARE(joined, addresses);
    }

    // Invalid networks are logged and skipped; with nothing left the scan ends before any probe.
    void invalidNetworksToScanAreSkipped_data()
    {
        // Each malformed entry is logged with the entry in quotes; parse failures add the
        // ArgumentError text, including the accepted range 16...32 for a /8. A /32 parses and logs
        // nothing of its own, but it has no hosts, so it too ends in "No IP addresses to scan".
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("no slash") << QStringLiteral("10.0.0.0") << QStringLiteral("'10.0.0.0' is not a valid IPv4 network");
        QTest::newRow("two slashes") << QStringLiteral("10.0.0.0/24/8") << QStringLiteral("'10.0.0.0/24/8' is not a valid IPv4 network");
        QTest::newRow("prefix not a number")
            << QStringLiteral("10.0.0.0/x") << QStringLiteral("'10.0.0.0/x' is not a valid IPv4 network: Invalid argument(s): Not a prefix length: x");
        QTest::newRow("signed prefix") << QStringLiteral("10.0.0.0/+24")
                                       << QStringLiteral("'10.0.0.0/+24' is not a valid IPv4 network: Invalid argument(s): Not a prefix length: +24");
        QTest::newRow("three octets") << QStringLiteral("10.0.0/24")
                                      << QStringLiteral("'10.0.0/24' is not a valid IPv4 network: Invalid argument(s): Not a valid IPv4 address string: 10.0.0");
        QTest::newRow("host name") << QStringLiteral("speakers.lan/24")
                                   << QStringLiteral("'speakers.lan/24' is not a valid IPv4 network: Invalid argument(s): Not a valid IPv4 address string: speakers.lan");
        QTest::newRow("too large a range") << QStringLiteral("10.0.0.0/8")
                                           << QStringLiteral("'10.0.0.0/8' is not a valid IPv4 network: Invalid argument(s): Prefix length 8 is outside 16...32");
        QTest::newRow("a single host") << QStringLiteral("10.0.0.9/32") << QString();
    }

    void invalidNetworksToScanAreSkipped()
    {
        QFETCH(QString, entry);
        QFETCH(QString, logLine);
        LogCapture log("quor.discovery");
        const InjectedInterfaces interfaces({QStringLiteral("10.0.0.5")});
        const auto zones = awaitTask(scanNetwork(interfaces, 64, 1.0, {.networksToScan = QStringList{entry}}));
        QVERIFY(!zones);
        if (!logLine.isEmpty())
            QVERIFY2(log.has(logLine), qPrintable(log.lines().join(u'\n')));
        QVERIFY2(log.has(QStringLiteral("No IP addresses to scan")), qPrintable(log.lines().join(u'\n')));
        // No "Scanning port" line at all shows that the scan ended before its first probe.
        QCOMPARE(log.countStartingWith(QStringLiteral("Scanning port")), 0);
    }

    // A shared-address and a public address give an empty network set, logged as "{}", so the scan
    // stops without probing.
    void scanWithoutPrivateAddressesProbesNothing()
    {
        LogCapture log("quor.discovery");
        const auto zones = awaitTask(scanNetwork(InjectedInterfaces({QStringLiteral("100.64.0.5"), QStringLiteral("8.8.8.8")}), 64, 1.0));
        QVERIFY(!zones);
        QVERIFY(log.has(QStringLiteral("Set of networks to search: {}")));
        QVERIFY(log.has(QStringLiteral("No IP addresses to scan")));
    }

    // The search itself only runs in network namespaces; here only the ways it ends before sending.
    void discoverWithoutUsableInterfaceFindsNothing_data()
    {
        // The rows cover three ways to end early: no interfaces at all, only loopback and
        // link-local addresses that get filtered out, and an address that passes the filter but
        // cannot be bound.
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QStringList>("logLines");
        QTest::newRow("no interfaces") << QStringList{} << QStringList{QStringLiteral("No interfaces available for discovery")};
        QTest::newRow("loopback and link-local only")
            << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("169.254.7.7")}
            << QStringList{QStringLiteral("No interfaces available for discovery")};
        // A documentation address that no interface of this machine has: the socket cannot bind.
        QTest::newRow("address that cannot be bound")
            << QStringList{QStringLiteral("192.0.2.1")}
            << QStringList{QStringLiteral("Failed to create any discovery sockets")};
    }

    void discoverWithoutUsableInterfaceFindsNothing()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, logLines);
        // If the machine really has one of the listed routable addresses, binding would succeed
        // and packets would go out, so the row is skipped. Loopback and link-local addresses are
        // exempt because discovery filters them anyway.
        for (const QString &address : addresses) {
            if (QNetworkInterface::allAddresses().contains(QHostAddress(address)) && !QHostAddress(address).isLoopback()
                && !QHostAddress(address).isLinkLocal())
                QSKIP("this machine really has the address; the search would go out on its network");
        }
        LogCapture log("quor.discovery");
        const auto zones = awaitTask(discover(InjectedInterfaces(addresses)));
        QVERIFY(!zones);
        for (const QString &line : logLines)
            QVERIFY2(log.has(line), qPrintable(log.lines().join(u'\n')));
        // In every row no discovery packet is sent.
        QCOMPARE(log.countStartingWith(QStringLiteral("Sending discovery packet on")), 0);
        // The bind failure for the one address is logged exactly once, followed by the reason.
        if (addresses == QStringList{QStringLiteral("192.0.2.1")})
            QCOMPARE(log.countStartingWith(QStringLiteral("Cannot make a discovery socket for 192.0.2.1: ")), 1);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, which the awaited tasks and sockets
// need for their event loop.
QTEST_GUILESS_MAIN(DiscoveryRangesTest)
#include "discovery_ranges_test.moc"
