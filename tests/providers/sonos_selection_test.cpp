/*
 * Tests the Sonos provider's choice of output: it starts with only this device, targets are equal
 * when their ids are, selecting the same id again changes nothing, and a search lists this device
 * first, keeps the current selection, survives failure and outlives its notifier. Most tests give
 * SonosNotifier a search function that waits on a HeldSearch the test controls. The test fills in
 * its result or error and then completes its gate. Others use the registry on a FakePlatform, or
 * name targets from a simulated speaker on virtual time.
 */
#include "core/registry.h"
#include "providers/sonos_provider.h"
#include "quor/src/core/quor.h"

#include "await_task.h"
#include "core/errors.h"
#include "core/virtual_scheduler.h"
#include "fake_platform.h"
#include "log_capture.h"
#include "platform/pending_completion.h"
#include "sim_support.h"

#include <QNetworkInterface>

#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {
// A search that ends when the test says so, with what the test put in `found` by then.
struct HeldSearch {
    // The search coroutine waits on this; completing it lets the search finish.
    PendingCompletion gate;
    QList<OutputTarget> found;
    // When set, the search throws this once the gate opens instead of returning found.
    std::exception_ptr error;
};
// Holds the shared HeldSearch by value, so the state outlives a notifier destroyed while the
// search waits. found is copied only after the gate opens, so a test may fill it after the search
// has started.
QCoro::Task<QList<OutputTarget>> runHeldSearch(std::shared_ptr<HeldSearch> search)
{
    co_await search->gate.wait();
    if (search->error)
        std::rethrow_exception(search->error);
    // A named copy: QCoro 0.8 moves out of a non-const lvalue given to co_return.
    QList<OutputTarget> found = search->found;
    co_return found;
}

OutputTarget kitchen(QString name = QStringLiteral("Kitchen"))
{
    return OutputTarget::sonos(QStringLiteral("127.0.0.1"), std::move(name), &quor::Quor::forAddress(QStringLiteral("127.0.0.1")));
}
} // namespace

class SonosSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOnThisDeviceOnly()
    {
        FakePlatform platform;
        Registry registry(platform.platform);
        const SonosState &state = registry.read(sonosProvider)->state();
        QCOMPARE(state.activeTarget.id, QStringLiteral("local"));
        QCOMPARE(state.activeTarget.name, QStringLiteral("This device"));
        QVERIFY(!state.activeTarget.isSpeaker());
        QCOMPARE(state.speakers, QList<OutputTarget>{OutputTarget::local()});
        QVERIFY(!state.isDiscovering);
    }

    void targetsAreEqualByIdOnly()
    {
        QCOMPARE(kitchen(QStringLiteral("Kitchen")), kitchen(QStringLiteral("127.0.0.1")));
        QVERIFY(!(kitchen() == OutputTarget::local()));
    }

    void selectingTheActiveTargetAgainChangesNothing()
    {
        FakePlatform platform;
        Registry registry(platform.platform);
        auto sonos = registry.read(sonosProvider);
        // Counts stateChanged emissions, one for each real change of the active target.
        QSignalSpy changes(sonos.get(), &NotifierBase::stateChanged);
        sonos->selectTarget(kitchen());
        QCOMPARE(changes.size(), 1);
        QVERIFY(sonos->state().activeTarget.isSpeaker());
        // A rediscovered speaker is a new object with the same id: no change for the engine.
        sonos->selectTarget(kitchen(QStringLiteral("Kitchen (renamed)")));
        QCOMPARE(changes.size(), 1);
        sonos->selectTarget(OutputTarget::local());
        // Switching to this device is a different id, so it is the second change.
        QCOMPARE(changes.size(), 2);
        QVERIFY(!sonos->state().activeTarget.isSpeaker());
    }

    void aSearchListsThisDeviceFirstAndKeepsTheSelection()
    {
        auto search = std::make_shared<HeldSearch>();
        SonosNotifier sonos([search] { return runHeldSearch(search); });
        sonos.selectTarget(kitchen());
        auto probe = startTask(sonos.discoverSpeakers());
        // Still true here because the gate has not opened yet.
        QVERIFY(sonos.state().isDiscovering);
        search->found = {OutputTarget::sonos(QStringLiteral("127.0.0.2"), QStringLiteral("Living Room"), nullptr)};
        search->gate.complete();
        QVERIFY(waitFor(probe));
        QVERIFY(!sonos.state().isDiscovering);
        // This device, put ahead of the one speaker found.
        QCOMPARE(sonos.state().speakers.size(), 2);
        QCOMPARE(sonos.state().speakers.first(), OutputTarget::local());
        QCOMPARE(sonos.state().speakers.last().name, QStringLiteral("Living Room"));
        // The selected speaker was not found again, and stays selected.
        QCOMPARE(sonos.state().activeTarget, kitchen());
    }

    void aFailedSearchLeavesTheListAsItWas()
    {
        auto search = std::make_shared<HeldSearch>();
        SonosNotifier sonos([search] { return runHeldSearch(search); });
        search->found = {kitchen()};
        search->gate.complete();
        QVERIFY(waitFor(startTask(sonos.discoverSpeakers())));
        QCOMPARE(sonos.state().speakers.size(), 2);
        // A fresh gate for the second search, since the first has already been completed.
        search->gate = PendingCompletion();
        // The second search fails with a socket error. The list keeps its two entries and
        // discovery still ends.
        search->error = std::make_exception_ptr(SocketError(QStringLiteral("Network is unreachable")));
        search->gate.complete();
        QVERIFY(waitFor(startTask(sonos.discoverSpeakers())));
        QVERIFY(!sonos.state().isDiscovering);
        QCOMPARE(sonos.state().speakers.size(), 2);
    }

    void withoutASearchOnlyThisDeviceIsListed()
    {
        // Built with no search function at all.
        SonosNotifier sonos;
        QVERIFY(waitFor(startTask(sonos.discoverSpeakers())));
        QCOMPARE(sonos.state().speakers, QList<OutputTarget>{OutputTarget::local()});
        QVERIFY(!sonos.state().isDiscovering);
    }

    // The app's own search, on a platform whose only address cannot carry a search: both the SSDP
    // search and the scan run and end with nothing, and nothing leaves the machine.
    void theAppSearchesWithDiscoveryThenTheScan()
    {
        // Given to the fake platform as its only interface address. With it, both searches fail to
        // start, as the two log lines show.
        const QHostAddress unusable(QStringLiteral("192.0.2.1"));
        if (QNetworkInterface::allAddresses().contains(unusable))
            QSKIP("this machine really has the documentation address 192.0.2.1");
        FakePlatform platform;
        platform.interfaces->addresses = {{QStringLiteral("eth0"), unusable, 24}};
        Registry registry(platform.platform);
        // Collects the quor.discovery log lines, which are printed if either check fails.
        LogCapture log("quor.discovery");
        auto sonos = registry.read(sonosProvider);
        QVERIFY(waitFor(startTask(sonos->discoverSpeakers())));
        QVERIFY2(log.has(QStringLiteral("Failed to create any discovery sockets")), qPrintable(log.lines().join(u'\n')));
        QVERIFY2(log.has(QStringLiteral("No IP addresses to scan")), qPrintable(log.lines().join(u'\n')));
        QCOMPARE(sonos->state().speakers, QList<OutputTarget>{OutputTarget::local()});
        QVERIFY(!sonos->state().isDiscovering);
    }

    // Found speakers keep the topology's order; one whose name cannot be read shows its address.
    void speakersAreNamedByZoneOrElseByAddress()
    {
        ScopedVirtualTime time;
        // Clears zone group state kept in quor::Quor across tests, so names come only from the
        // speaker started here.
        quor::Quor::resetZoneGroupStates();
        auto speaker = startSpeaker(QStringLiteral("127.0.64.7"), QStringLiteral("RINCON_000E58NAME101400"), QStringLiteral("Kitchen"));
        QVERIFY(speaker);
        quor::Quor &named = quor::Quor::forAddress(QStringLiteral("127.0.64.7"));
        // Not in the household's topology, so it has no name (and nothing listens there).
        quor::Quor &unnamed = quor::Quor::forAddress(QStringLiteral("127.0.64.8"));
        // Given in the order unnamed, named, and the targets keep that order.
        const auto targets = awaitTask(speakerTargets(quor::Zones{&unnamed, &named}));
        QCOMPARE(targets.size(), 2);
        QCOMPARE(targets[0].id, QStringLiteral("127.0.64.8"));
        QCOMPARE(targets[0].name, QStringLiteral("127.0.64.8"));
        QCOMPARE(targets[0].speaker, &unnamed);
        QCOMPARE(targets[1].id, QStringLiteral("127.0.64.7"));
        QCOMPARE(targets[1].name, QStringLiteral("Kitchen"));
        QCOMPARE(targets[1].speaker, &named);
    }

    void aHolderGoneDuringTheSearchIsLeftAlone()
    {
        auto search = std::make_shared<HeldSearch>();
        auto sonos = std::make_unique<SonosNotifier>([search] { return runHeldSearch(search); });
        auto probe = startTask(sonos->discoverSpeakers());
        // The notifier is destroyed while its search waits; the task must still end once the gate
        // opens.
        sonos.reset();
        search->gate.complete();
        QVERIFY(waitFor(probe));
    }
};

QTEST_GUILESS_MAIN(SonosSelectionTest)
#include "sonos_selection_test.moc"
