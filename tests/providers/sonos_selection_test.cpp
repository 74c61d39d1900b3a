#include "core/registry.h"
#include "providers/sonos_provider.h"
#include "quor/src/core/quor.h"

#include "fake_platform.h"

#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {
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
};

QTEST_GUILESS_MAIN(SonosSelectionTest)
#include "sonos_selection_test.moc"
