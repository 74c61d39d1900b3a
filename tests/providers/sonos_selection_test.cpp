#include "core/registry.h"
#include "providers/sonos_provider.h"
#include "quor/src/core/quor.h"

#include "await_task.h"
#include "core/errors.h"
#include "fake_platform.h"
#include "platform/pending_completion.h"

#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {
// A search that ends when the test says so, with what the test put in `found` by then.
struct HeldSearch {
    PendingCompletion gate;
    QList<OutputTarget> found;
    std::exception_ptr error;
};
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
        QSignalSpy changes(sonos.get(), &NotifierBase::stateChanged);
        sonos->selectTarget(kitchen());
        QCOMPARE(changes.size(), 1);
        QVERIFY(sonos->state().activeTarget.isSpeaker());
        // A rediscovered speaker is a new object with the same id: no change for the engine.
        sonos->selectTarget(kitchen(QStringLiteral("Kitchen (renamed)")));
        QCOMPARE(changes.size(), 1);
        sonos->selectTarget(OutputTarget::local());
        QCOMPARE(changes.size(), 2);
        QVERIFY(!sonos->state().activeTarget.isSpeaker());
    }

    void aSearchListsThisDeviceFirstAndKeepsTheSelection()
    {
        auto search = std::make_shared<HeldSearch>();
        SonosNotifier sonos([search] { return runHeldSearch(search); });
        sonos.selectTarget(kitchen());
        auto probe = startTask(sonos.discoverSpeakers());
        QVERIFY(sonos.state().isDiscovering);
        search->found = {OutputTarget::sonos(QStringLiteral("127.0.0.2"), QStringLiteral("Living Room"), nullptr)};
        search->gate.complete();
        QVERIFY(waitFor(probe));
        QVERIFY(!sonos.state().isDiscovering);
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
        search->gate = PendingCompletion();
        search->error = std::make_exception_ptr(SocketError(QStringLiteral("Network is unreachable")));
        search->gate.complete();
        QVERIFY(waitFor(startTask(sonos.discoverSpeakers())));
        QVERIFY(!sonos.state().isDiscovering);
        QCOMPARE(sonos.state().speakers.size(), 2);
    }

    void withoutASearchOnlyThisDeviceIsListed()
    {
        SonosNotifier sonos;
        QVERIFY(waitFor(startTask(sonos.discoverSpeakers())));
        QCOMPARE(sonos.state().speakers, QList<OutputTarget>{OutputTarget::local()});
        QVERIFY(!sonos.state().isDiscovering);
    }

    void aHolderGoneDuringTheSearchIsLeftAlone()
    {
        auto search = std::make_shared<HeldSearch>();
        auto sonos = std::make_unique<SonosNotifier>([search] { return runHeldSearch(search); });
        auto probe = startTask(sonos->discoverSpeakers());
        sonos.reset();
        search->gate.complete();
        QVERIFY(waitFor(probe));
    }
};

QTEST_GUILESS_MAIN(SonosSelectionTest)
#include "sonos_selection_test.moc"
