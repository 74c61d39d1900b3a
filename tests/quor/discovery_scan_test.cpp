// The subnet scan against simulated speakers on loopback: probes, confirmation, the shared
// stop flag and the households read at the end.
#include "log_capture.h"
#include "sim_support.h"

#include "quor/src/core/quor.h"
#include "quor/src/discovery/discovery.h"
#include "quor/src/discovery/discovery_steps.h"

#include "core/virtual_scheduler.h"
#include "platform/ports.h"

#include "await_task.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace quor;

namespace {

// A /29 covers eight addresses, of which .1 to .6 are hosts, so a scan makes six probes; this is
// where min(maxTasks, 6) comes from later.
const QString network = QStringLiteral("127.0.66.0/29"); // 127.0.66.1 ... 127.0.66.6
const QString firstSpeaker = QStringLiteral("127.0.66.2");
const QString otherDevice = QStringLiteral("127.0.66.3");
const QString secondSpeaker = QStringLiteral("127.0.66.5");

// Returns no interfaces, so the networksToScan option is the only source of addresses for these
// scans.
class NoInterfaces final : public NetworkInterfaces {
public:
    QList<InterfaceAddress> ipv4Addresses() const override { return {}; }
};

// Sorted, because concurrent scanner tasks may confirm the speakers in either order.
QStringList addressesOf(const Zones &zones)
{
    QStringList addresses;
    for (const Quor *zone : zones)
        addresses.append(zone->ipAddress());
    addresses.sort();
    return addresses;
}

} // namespace

class DiscoveryScanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Zone group state is reset because it is static and would carry over from the previous test.
    // Two speakers are started at .2 and .5, and a listener is opened at .3 on the speaker port.
    void init()
    {
        Quor::resetZoneGroupStates();
        speakers.clear();
        speakers.push_back(startSpeaker(firstSpeaker, QStringLiteral("RINCON_000E58SCAN101400"), QStringLiteral("Kitchen")));
        speakers.push_back(startSpeaker(secondSpeaker, QStringLiteral("RINCON_000E58SCAN201400"), QStringLiteral("Porch")));
        QVERIFY(speakers[0] && speakers[1]);
        // Something else with the speaker port open: it hangs up on every request.
        QVERIFY(other.listen(QHostAddress(otherDevice), speakerPort(otherDevice)));
        // Each pending connection is closed at once, so the port looks open to the probe but the
        // device check that follows fails.
        connect(&other, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = other.nextPendingConnection()) {
                socket->close();
                socket->deleteLater();
            }
        });
    }

    // Disconnecting the lambda matters because init connects a new one each time; without this,
    // each further test would add another handler on the same server.
    void cleanup()
    {
        other.close();
        other.disconnect(this);
        speakers.clear();
    }

    // With one task the range is walked in address order. In first-household mode, confirming .2
    // stops the scan before .3 is probed. With every household, all six addresses are probed, .3
    // is rejected, and both speakers are confirmed.
    void scanConfirmsSpeakersAndReadsTheirHouseholds_data()
    {
        QTest::addColumn<int>("maxTasks");
        QTest::addColumn<bool>("multiHousehold");
        QTest::addColumn<QStringList>("zones");
        QTest::addColumn<int>("confirmed");
        QTest::addColumn<bool>("otherDeviceProbed");
        // One task walks the range in order: the first speaker stops it before the other device.
        QTest::newRow("first household, one task") << 1 << false << QStringList{firstSpeaker} << 1 << false;
        // Every household: both are read, although one topology state serves them all.
        QTest::newRow("every household, one task") << 1 << true << QStringList{firstSpeaker, secondSpeaker} << 2 << true;
        QTest::newRow("every household, a task per address") << 64 << true << QStringList{firstSpeaker, secondSpeaker} << 2 << true;
    }

    void scanConfirmsSpeakersAndReadsTheirHouseholds()
    {
        QFETCH(int, maxTasks);
        QFETCH(bool, multiHousehold);
        QFETCH(QStringList, zones);
        QFETCH(int, confirmed);
        QFETCH(bool, otherDeviceProbed);
        ScopedVirtualTime time;
        LogCapture log("quor.discovery");
        std::optional<Zones> found;
        try {
            // The exception is caught so that the failure message carries the captured discovery
            // log as well as the error text.
            found = awaitTask(scanNetwork(NoInterfaces(), maxTasks, 1.0,
                                          {.multiHousehold = multiHousehold, .networksToScan = QStringList{network}}));
        } catch (const std::exception &error) {
            QFAIL(qPrintable(QString::fromLocal8Bit(error.what()) + u'\n' + log.lines().join(u'\n')));
        }
        const QString lines = log.lines().join(u'\n');
        QVERIFY2(found, qPrintable(lines));
        QCOMPARE(addressesOf(*found), zones);
        QCOMPARE(log.countStartingWith(QStringLiteral("Confirmed Sonos device at IP '")), confirmed);
        QCOMPARE(log.has(QStringLiteral("Device at IP '127.0.66.3' is not a Sonos device")), otherDeviceProbed);
        QCOMPARE(log.has(QStringLiteral("Found open port 1400 at IP '127.0.66.3'")), otherDeviceProbed);
        QCOMPARE(log.has(QStringLiteral("Scanning port 127.0.66.3:1400")), otherDeviceProbed);
        // Never more tasks than addresses: with 64 allowed, each of the six hosts gets its own
        // task.
        const int tasks = std::min(maxTasks, 6);
        QVERIFY2(log.has(QStringLiteral("Created %1 scanner tasks").arg(tasks)), qPrintable(lines));
        QVERIFY2(log.has(QStringLiteral("All %1 scanner tasks terminated").arg(tasks)), qPrintable(lines));
        // Exactly one summary line must report the household mode and the number of zones, which
        // shows that the households were read once at the end.
        QVERIFY2(log.countStartingWith(QStringLiteral("includeInvisible: false | multiHousehold: %1 | %2 Zones: {<Quor object at ip ")
                                           .arg(multiHousehold ? QStringLiteral("true") : QStringLiteral("false"))
                                           .arg(zones.size())) == 1,
                 qPrintable(lines));
    }

    // A /30 has two hosts, .1 and .2, so exactly two probes are made; nothing listens there.
    void nothingOpenFindsNothing()
    {
        ScopedVirtualTime time;
        LogCapture log("quor.discovery");
        const auto found = awaitTask(scanNetwork(NoInterfaces(), 64, 1.0, {.networksToScan = QStringList{QStringLiteral("127.0.67.0/30")}}));
        QVERIFY(!found);
        QCOMPARE(log.countStartingWith(QStringLiteral("Scanning port 127.0.67.")), 2);
        QVERIFY(log.has(QStringLiteral("No Sonos zones discovered")));
    }

    // A port check only tells whether something accepts a connection; the device check then
    // separates a speaker from the listener at .3, which hangs up. Nothing listens at .4.
    void probesAnswerWhetherThePortIsOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("sonos");
        QTest::newRow("speaker") << firstSpeaker << true << true;
        QTest::newRow("other device") << otherDevice << true << false;
        QTest::newRow("closed port") << QStringLiteral("127.0.66.4") << false << false;
    }

    void probesAnswerWhetherThePortIsOpen()
    {
        QFETCH(QString, address);
        QFETCH(bool, open);
        QFETCH(bool, sonos);
        ScopedVirtualTime time;
        QCOMPARE(awaitTask(quor::detail::checkIpAndPort(address, 1.0)), open);
        QCOMPARE(awaitTask(quor::detail::isSonos(address)), sonos);
    }

private:
    std::vector<std::unique_ptr<sim::SpeakerSim>> speakers;
    QTcpServer other;
};

QTEST_GUILESS_MAIN(DiscoveryScanTest)
#include "discovery_scan_test.moc"
