// Zone group topology: polling through a simulated speaker, payload processing, normalisation.
#include "sim_support.h"

#include "quor/src/core/quor.h"
#include "quor/src/exceptions/quor_exceptions.h"
#include "quor/src/zonegroupstate/zgs_normalize.h"
#include "quor/src/zonegroupstate/zone_group_state.h"

#include "core/errors.h"
#include "core/virtual_scheduler.h"

#include "await_task.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QDomDocument>
#include <QTest>

#include <functional>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;
using namespace quor;
using sim::Household;
using sim::SimMember;

namespace {

// Only the kitchen address gets a running simulator; the other addresses appear only inside the
// household payload it serves.
const QString kitchenAddress = QStringLiteral("127.0.62.2");
const QString livingRoomAddress = QStringLiteral("127.0.62.3");

// forAddress returns one shared device per address, so tests compare group coordinators and
// members with these references by pointer.
Quor &at(const QString &address)
{
    return Quor::forAddress(address);
}

// Two rooms: a home cinema (soundbar, two rear satellites, a sub) and a kitchen speaker,
// plus a bridge whose group names a coordinator that is not among its members.
Household household()
{
    SimMember soundbar{QStringLiteral("RINCON_B"), livingRoomAddress, QStringLiteral("Living Room")};
    // The soundbar's plain map gives it LF,RF and the sub SW; its home-theatre map adds C and
    // gives the rears LR and RR.
    soundbar.channelMapSet = QStringLiteral("RINCON_B:LF,RF;RINCON_W:SW");
    soundbar.htSatChanMapSet = QStringLiteral("RINCON_B:LF,RF,C;RINCON_S1:LR;RINCON_S2:RR");
    SimMember rearLeft{QStringLiteral("RINCON_S1"), QStringLiteral("127.0.62.11"), QStringLiteral("Living Room"), true};
    rearLeft.htSatChanMapSet = soundbar.htSatChanMapSet;
    SimMember rearRight{QStringLiteral("RINCON_S2"), QStringLiteral("127.0.62.12"), QStringLiteral("Living Room"), true};
    rearRight.htSatChanMapSet = soundbar.htSatChanMapSet;
    // Satellites are given right before left, and below the sub before the soundbar. The poll
    // test's member order therefore shows sorting by UUID, not input order.
    soundbar.satellites = {rearRight, rearLeft};
    SimMember sub{QStringLiteral("RINCON_W"), QStringLiteral("127.0.62.13"), QStringLiteral("Living Room"), true};
    sub.channelMapSet = soundbar.channelMapSet;
    SimMember bridge{QStringLiteral("RINCON_Z"), QStringLiteral("127.0.62.14"), QStringLiteral("BRIDGE"), true, true};

    Household result;
    // The RINCON_GONE group names a coordinator that none of its members has. The poll test
    // expects that group to be dropped from groups() while its bridge still appears in allZones().
    result.groups = {
        {QStringLiteral("RINCON_B"), QStringLiteral("RINCON_B:7"), {sub, soundbar}},
        {QStringLiteral("RINCON_A"), QStringLiteral("RINCON_A:3"), {{QStringLiteral("RINCON_A"), kitchenAddress, QStringLiteral("Kitchen")}}},
        {QStringLiteral("RINCON_GONE"), QStringLiteral("RINCON_GONE:1"), {bridge}},
    };
    return result;
}

// Builds a one-group payload whose single member RINCON_A lives at the given address. Coordinator
// "X" matches no member, so no group is formed from it.
QString oneMember(const QString &address, const QString &extraAttributes)
{
    return QStringLiteral("<ZoneGroupState><ZoneGroups><ZoneGroup Coordinator=\"X\" ID=\"X:1\"><ZoneGroupMember UUID=\"RINCON_A\" "
                          "Location=\"http://")
        + address + QStringLiteral(":1400/xml/device_description.xml\" ") + extraAttributes
        + QStringLiteral("/></ZoneGroup></ZoneGroups></ZoneGroupState>");
}

// Elements in document order with their attributes sorted by name: the DOM writer does not
// keep attribute order, and only the order of elements matters here.
QString elementOrder(const QString &xml)
{
    QDomDocument document;
    // Any unparsable input gives the same marker, so two unparsable texts would compare equal.
    if (!document.setContent(xml))
        return QStringLiteral("unparsable");
    QString text;
    // The lambda calls itself, so it is stored in a std::function it can capture by reference; a
    // plain auto lambda could not name itself.
    const std::function<void(const QDomElement &)> visit = [&](const QDomElement &element) {
        QStringList attributes;
        const auto map = element.attributes();
        for (int i = 0; i < map.count(); ++i)
            attributes << map.item(i).nodeName() + u'=' + map.item(i).nodeValue();
        attributes.sort();
        // Each element becomes tag[sorted attributes](children), so two documents compare equal
        // exactly when their element trees and attribute sets match.
        text += element.tagName() + u'[' + attributes.join(u',') + QStringLiteral("](");
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            visit(child);
        text += u')';
    };
    visit(document.documentElement());
    return text;
}

// Keeps the set's own order, so comparisons against a list also check ordering.
QList<QString> addresses(const OrderedSet<Quor *> &speakers)
{
    QList<QString> list;
    for (const Quor *speaker : speakers)
        list << speaker->ipAddress();
    return list;
}

} // namespace

class TopologyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The cache decisions are fine-level lines: turned on here to check them.
        QLoggingCategory::setFilterRules(QStringLiteral("quor.zonegroupstate.debug=true"));
    }

    void init()
    {
        // Zone group state is shared between devices; resetting it keeps payloads and counters
        // from one test out of the next.
        Quor::resetZoneGroupStates();
        kitchen = startSpeaker(kitchenAddress, QStringLiteral("RINCON_A"), QStringLiteral("Kitchen"));
        QVERIFY(kitchen);
        kitchen->setHousehold(household());
        // The state is taken from the kitchen device after the household is set, so every poll in
        // a test goes to the kitchen simulator.
        state = at(kitchenAddress).zoneGroupState();
    }

    void cleanup()
    {
        // The simulator is stopped before the state pointer is released.
        kitchen.reset();
        state.reset();
    }

    void pollWritesTheHouseholdIntoTheSpeakers()
    {
        ScopedVirtualTime time;
        // awaitTask runs the poll to completion on the virtual clock and rethrows whatever it
        // raised.
        awaitTask(state->poll(at(kitchenAddress)));
        QCOMPARE(kitchen->requestsFor(QStringLiteral("GetZoneGroupState")).size(), 1);

        // Groups in order of their coordinators, members in order of their UUIDs.
        QCOMPARE(state->groups().size(), 2);
        // Groups are sorted by coordinator UUID, so RINCON_A's group comes before RINCON_B's.
        const ZoneGroup &kitchenGroup = state->groups()[0];
        const ZoneGroup &cinema = state->groups()[1];
        QCOMPARE(kitchenGroup.uid(), QStringLiteral("RINCON_A:3"));
        QCOMPARE(kitchenGroup.coordinator(), &at(kitchenAddress));
        QCOMPARE(cinema.coordinator(), &at(livingRoomAddress));
        // Members are sorted by UUID: B, S1, S2, W, which is the soundbar, rear left, rear right,
        // then the sub.
        QCOMPARE(addresses(cinema.members()),
                 (QList<QString>{livingRoomAddress, QStringLiteral("127.0.62.11"), QStringLiteral("127.0.62.12"), QStringLiteral("127.0.62.13")}));
        QVERIFY(cinema.contains(&at(QStringLiteral("127.0.62.13"))));
        // Satellites, the sub and the bridge are left out of visibleZones but kept in allZones.
        QCOMPARE(addresses(state->visibleZones()), (QList<QString>{kitchenAddress, livingRoomAddress}));
        QCOMPARE(addresses(state->allZones()),
                 (QList<QString>{kitchenAddress, livingRoomAddress, QStringLiteral("127.0.62.11"), QStringLiteral("127.0.62.12"),
                                 QStringLiteral("127.0.62.13"), QStringLiteral("127.0.62.14")}));

        const Quor &soundbar = at(livingRoomAddress);
        QCOMPARE(soundbar.textAttribute(QStringLiteral("_playerName")), QStringLiteral("Living Room"));
        QCOMPARE(soundbar.textAttribute(QStringLiteral("_uid")), QStringLiteral("RINCON_B"));
        // The boot sequence number comes from the simulator; the household defined above sets
        // none.
        QCOMPARE(soundbar.textAttribute(QStringLiteral("_bootSeqnum")), QStringLiteral("42"));
        // The home-theatre map takes precedence over the plain channel map, giving LF,RF,C rather
        // than LF,RF.
        QCOMPARE(soundbar.textAttribute(QStringLiteral("_channel")), QStringLiteral("LF,RF,C"));
        QVERIFY(soundbar.flagAttribute(QStringLiteral("_isCoordinator")));
        QVERIFY(soundbar.flagAttribute(QStringLiteral("_hasSatellites")));
        QVERIFY(!soundbar.flagAttribute(QStringLiteral("_isSatellite")));
        const Quor &rearLeft = at(QStringLiteral("127.0.62.11"));
        QVERIFY(rearLeft.flagAttribute(QStringLiteral("_isSatellite")));
        // satelliteParent refers to the same shared soundbar device object.
        QCOMPARE(rearLeft.satelliteParent(), &soundbar);
        QCOMPARE(rearLeft.textAttribute(QStringLiteral("_channel")), QStringLiteral("LR"));
        // The sub appears only in the plain channel map, so its channel comes from there.
        QCOMPARE(at(QStringLiteral("127.0.62.13")).textAttribute(QStringLiteral("_channel")), QStringLiteral("SW"));
        QVERIFY(!at(QStringLiteral("127.0.62.13")).flagAttribute(QStringLiteral("_isCoordinator")));
        QVERIFY(at(QStringLiteral("127.0.62.14")).flagAttribute(QStringLiteral("_isBridge")));
    }

    void speakerGettersReadTheTopology()
    {
        ScopedVirtualTime time;
        // Each getter reads the topology and polls only when the cached answer has expired.
        QCOMPARE(awaitTask(at(kitchenAddress).playerName()), QStringLiteral("Kitchen"));
        QVERIFY(awaitTask(at(livingRoomAddress).isVisible()));
        // Within the cache time no request goes out, so asking through a satellite is free.
        QVERIFY(!awaitTask(at(QStringLiteral("127.0.62.11")).isVisible()));
        const auto zones = awaitTask(at(kitchenAddress).visibleZones());
        QCOMPARE(addresses(zones), (QList<QString>{kitchenAddress, livingRoomAddress}));
        // An address absent from the topology raises StateError rather than returning an empty
        // name.
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(at(QStringLiteral("127.0.62.50")).playerName()));
        // All getters together cost a single request, because the first poll's answer is reused.
        QCOMPARE(kitchen->requests().size(), 1);
    }

    void answersInAnotherOrderAreDuplicates()
    {
        Household shuffled = household();
        // Reversing both levels changes the raw text but not the content.
        std::reverse(shuffled.groups.begin(), shuffled.groups.end());
        for (auto &group : shuffled.groups)
            std::reverse(group.members.begin(), group.members.end());
        const QString first = household().zoneGroupStateXml(1400);
        const QString second = shuffled.zoneGroupStateXml(1400);
        QVERIFY(first != second);
        state->processPayload(first, kitchenAddress);
        QTest::ignoreMessage(QtDebugMsg, "Duplicate ZGS received from 127.0.62.2 (poll), ignoring");
        // After normalisation both texts are equal. The second counts as a request but is not
        // processed, as the logged line says.
        state->processPayload(second, kitchenAddress);
        QCOMPARE(state->processedCount(), 1);
        QCOMPARE(state->totalRequests(), 2);
    }

    void processingIsLogged()
    {
        // The log line counts processed payloads against requests received, here one of one.
        QTest::ignoreMessage(QtDebugMsg, "Updating ZGS with poll payload from 127.0.62.2 (1/1 processed)");
        state->processPayload(household().zoneGroupStateXml(1400), kitchenAddress);
    }

    void channelMaps_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("channel");
        // The entry used is the one for the member's UUID, RINCON_A; here it happens to be first.
        QTest::addRow("first entry") << "127.0.62.40" << "ChannelMapSet=\"RINCON_A:LF,RF;RINCON_B:SW\"" << "LF,RF";
        QTest::addRow("home-theatre map wins") << "127.0.62.41"
                                               << "ChannelMapSet=\"RINCON_A:LF,RF\" HTSatChanMapSet=\"RINCON_A:LF,RF,C;RINCON_S:LR\""
                                               << "LF,RF,C";
        // An empty home-theatre map falls back to the plain map, where the RINCON_A entry is
        // second.
        QTest::addRow("empty home-theatre map ignored") << "127.0.62.42" << "ChannelMapSet=\"RINCON_B:SW;RINCON_A:RF\" HTSatChanMapSet=\"\""
                                                        << "RF";
        // Without any map, no _channel attribute is set; value_or turns the missing value into an
        // empty string.
        QTest::addRow("no map") << "127.0.62.43" << "" << "";
        // A map without the member's UUID also leaves the channel unset.
        QTest::addRow("not in the map") << "127.0.62.44" << "ChannelMapSet=\"RINCON_B:SW\"" << "";
    }
    void channelMaps()
    {
        QFETCH(QString, address);
        QFETCH(QString, attributes);
        QFETCH(QString, channel);
        state->processPayload(oneMember(address, attributes), kitchenAddress);
        QCOMPARE(at(address).textAttribute(QStringLiteral("_channel")).value_or(QString()), channel);
    }

    void invisibleMembersAreKnownButNotOffered()
    {
        // Invisible="1" keeps the member in allZones but out of visibleZones.
        state->processPayload(oneMember(QStringLiteral("127.0.62.45"), QStringLiteral("Invisible=\"1\"")), kitchenAddress);
        QVERIFY(state->allZones().contains(&at(QStringLiteral("127.0.62.45"))));
        QVERIFY(state->visibleZones().isEmpty());
        // No group: the group's Coordinator "X" is none of its members.
        QVERIFY(state->groups().isEmpty());
    }

    void pollIsCachedForFiveSeconds()
    {
        ScopedVirtualTime time;
        awaitTask(state->poll(at(kitchenAddress)));
        // Two seconds in, the five-second cache window is still open, so the second poll sends
        // nothing.
        time.scheduler.advance(2s);
        QTest::ignoreMessage(QtDebugMsg, "Cache still active (GetZoneGroupState) during poll for 127.0.62.2");
        awaitTask(state->poll(at(kitchenAddress)));
        QCOMPARE(kitchen->requests().size(), 1);
        // Six seconds after the first poll the window has closed and a new request goes out.
        time.scheduler.advance(4s);
        awaitTask(state->poll(at(kitchenAddress)));
        QCOMPARE(kitchen->requests().size(), 2);
        // All three polls count as requests, cached ones included. Only the first payload is
        // processed, because the second answer repeats it.
        QCOMPARE(state->totalRequests(), 3);
        QCOMPARE(state->processedCount(), 1);
    }

    void answerWithoutTopologyChangesNothing()
    {
        ScopedVirtualTime time;
        // The simulator answers without the topology value, so there is nothing to store.
        kitchen->setOmitZoneGroupState(true);
        awaitTask(state->poll(at(kitchenAddress)));
        QCOMPARE(state->cacheUntil(), -1200.0);
        QVERIFY(!state->lastPayload());
        QVERIFY(state->allZones().isEmpty());
        awaitTask(state->poll(at(kitchenAddress)));
        // Nothing was cached, so the second poll sends another request.
        QCOMPARE(kitchen->requests().size(), 2);
    }

    void faultOfThePollIsLoggedAndPassedOn()
    {
        // The simulator answers GetZoneGroupState with UPnP fault 501 and the description "Action
        // Failed".
        kitchen->failAction(QStringLiteral("GetZoneGroupState"), sim::SimFailure::upnpFault(501, QStringLiteral("Action Failed")));
        // Each expected message must appear, or QTest fails the test, so these lines also check
        // the logging.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error sending command GetZoneGroupState")));
        QTest::ignoreMessage(QtDebugMsg, "Exception (Action Failed) raised on 'GetZoneGroupState()'");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not implemented")));
        // The fault passes through poll unchanged as a QuorUPnPException.
        QVERIFY_THROWS_EXCEPTION(QuorUPnPException, awaitTask(state->poll(at(kitchenAddress))));
    }

    void badPayloads_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addRow("not XML") << "<ZoneGroupState><ZoneGroups>";
        QTest::addRow("group without Coordinator") << "<ZoneGroups><ZoneGroup ID=\"X:1\"/></ZoneGroups>";
        QTest::addRow("group without ID") << "<ZoneGroups><ZoneGroup Coordinator=\"X\"/></ZoneGroups>";
        QTest::addRow("member without Location") << "<ZoneGroups><ZoneGroup Coordinator=\"X\" ID=\"X:1\"><ZoneGroupMember UUID=\"X\"/></ZoneGroup></ZoneGroups>";
        QTest::addRow("Location without //") << "<ZoneGroups><ZoneGroup Coordinator=\"X\" ID=\"X:1\"><ZoneGroupMember UUID=\"X\" Location=\"127.0.62.2\"/></ZoneGroup></ZoneGroups>";
        QTest::addRow("Location with a host name") << "<ZoneGroups><ZoneGroup Coordinator=\"X\" ID=\"X:1\"><ZoneGroupMember UUID=\"X\" Location=\"http://speaker.local:1400/x\"/></ZoneGroup></ZoneGroups>";
    }
    void badPayloads()
    {
        QFETCH(QString, xml);
        // A valid payload is processed first, so there is a last payload to check stays unchanged.
        state->processPayload(household().zoneGroupStateXml(1400), kitchenAddress);
        const auto before = state->lastPayload();
        // Only the unparsable text reaches the normalisation warning, once per processPayload
        // call, hence two expected messages.
        if (xml.startsWith(QStringLiteral("<ZoneGroupState>"))) {
            for (int attempt = 0; attempt < 2; ++attempt)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to normalize ZGS XML: ")));
        }
        QVERIFY_THROWS_EXCEPTION(AppError, state->processPayload(xml, kitchenAddress));
        // A failed payload leaves the previous last payload in place.
        QCOMPARE(state->lastPayload(), before);
        // The failed text is not remembered: the same text is processed (and fails) again.
        QVERIFY_THROWS_EXCEPTION(AppError, state->processPayload(xml, kitchenAddress));
        // The count of 3 is the good payload plus both failed attempts; failures are counted as
        // processed.
        QCOMPARE(state->processedCount(), 3);
    }

    void normalize_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("normalized");
        // Siblings carrying a UUID are sorted by it.
        QTest::addRow("by UUID") << "<a><m UUID=\"2\"/><m UUID=\"1\"/></a>" << "<a><m UUID=\"1\"/><m UUID=\"2\"/></a>";
        // Coordinator is the sort key ahead of UUID, so the group with Coordinator A comes first
        // despite UUID Z.
        QTest::addRow("Coordinator before UUID") << "<a><g Coordinator=\"B\" UUID=\"A\"/><g Coordinator=\"A\" UUID=\"Z\"/></a>"
                                                 << "<a><g Coordinator=\"A\" UUID=\"Z\"/><g Coordinator=\"B\" UUID=\"A\"/></a>";
        // Elements with neither key keep their relative order and go before keyed siblings.
        QTest::addRow("keyless keep their order first") << "<a><m UUID=\"1\"/><x n=\"2\"/><x n=\"1\"/></a>"
                                                        << "<a><x n=\"2\"/><x n=\"1\"/><m UUID=\"1\"/></a>";
        // Sorting is applied at every level, inside groups as well as among them.
        QTest::addRow("nested levels") << "<a><g Coordinator=\"B\"><m UUID=\"2\"/><m UUID=\"1\"/></g><g Coordinator=\"A\"/></a>"
                                       << "<a><g Coordinator=\"A\"/><g Coordinator=\"B\"><m UUID=\"1\"/><m UUID=\"2\"/></g></a>";
    }
    void normalize()
    {
        QFETCH(QString, xml);
        QFETCH(QString, normalized);
        // Both sides go through elementOrder, because the DOM writer may reorder attributes.
        QCOMPARE(elementOrder(normalizeZgsXml(xml)), elementOrder(normalized));
    }

    void normalizeKeepsTextThatDoesNotParse()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to normalize ZGS XML: ")));
        // Text that does not parse is returned unchanged, with a warning logged.
        QCOMPARE(normalizeZgsXml(QStringLiteral("<a><b>")), QStringLiteral("<a><b>"));
    }

    void zoneGroupTextForm()
    {
        state->processPayload(household().zoneGroupStateXml(1400), kitchenAddress);
        // The first group is the kitchen group, the lowest coordinator UUID. Its text form names
        // the coordinator and members by IP.
        QCOMPARE(state->groups().first().toString(),
                 QStringLiteral("ZoneGroup(uid: 'RINCON_A:3', coordinator: <Quor object at ip 127.0.62.2>, "
                                "members: {<Quor object at ip 127.0.62.2>})"));
    }

private:
    // A fresh kitchen simulator is started in init and stopped in cleanup for each test.
    std::unique_ptr<sim::SpeakerSim> kitchen;
    // Held as a shared pointer taken from the kitchen device and released in cleanup.
    std::shared_ptr<ZoneGroupState> state;
};

QTEST_GUILESS_MAIN(TopologyTest)
#include "topology_test.moc"
