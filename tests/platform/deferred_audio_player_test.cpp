// The player made at the first open: nothing is made before, what was set before reaches
// the made player, its events pass through, and a player that cannot be made fails the
// open with the reason and is tried again at the next.
#include "platform/deferred_audio_player.h"

#include "core/errors.h"

#include "await_task.h"
#include "fake_audio_player.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace std::chrono_literals;
using test::FakeAudioPlayer;
using State = AudioPlayer::ProcessingState;

namespace {
const QUrl station(QStringLiteral("http://127.0.0.1:9/live"));
}

// Counts factory calls in m_made and keeps a guarded pointer to the last fake made, so the tests
// can inspect what the deferred player forwarded.
class DeferredAudioPlayerTest : public QObject {
    Q_OBJECT

    int m_made = 0;
    // QPointer turns null when the fake is destroyed, so QVERIFY(m_last) fails if the made player
    // was deleted.
    QPointer<FakeAudioPlayer> m_last;
    QString m_failure; // the factory throws this while it is set

    DeferredAudioPlayer::Factory factory()
    {
        // The returned factory throws AppError carrying m_failure while it is set. Otherwise it
        // counts the call and returns a fake that opens immediately, so open() completes without a
        // finishOpen call.
        return [this]() -> std::unique_ptr<AudioPlayer> {
            if (!m_failure.isEmpty())
                throw AppError(m_failure);
            ++m_made;
            auto player = std::make_unique<FakeAudioPlayer>();
            player->setOpensImmediately(true);
            // The raw pointer is kept before ownership moves to the deferred player.
            m_last = player.get();
            return player;
        };
    }

private Q_SLOTS:
    void init()
    {
        // QtTest calls init before each test function, so counts and failures from one test don't
        // reach the next.
        m_made = 0;
        m_failure.clear();
    }

    void whatWasSetBeforeTheFirstOpenReachesTheMadePlayer()
    {
        // Volume, speed and play are set before anything is made; the deferred player reports
        // playing while its state stays Idle.
        DeferredAudioPlayer player(factory());
        QSignalSpy states(&player, &AudioPlayer::stateChanged);
        player.setVolume(0.4);
        player.setSpeed(1.5);
        player.seek(10s); // nothing is open: no effect
        player.play();
        QCOMPARE(m_made, 0);
        QVERIFY(!player.isMade());
        QVERIFY(player.isPlaying());
        QCOMPARE(player.processingState(), State::Idle);
        QCOMPARE(player.position(), 0ms);
        QCOMPARE(player.duration(), std::nullopt);
        QCOMPARE(states.size(), 1); // the wish to play, as a real player reports it

        // The first open calls the factory and hands the stored volume, speed and play to the made
        // fake; the seek given earlier is not replayed.
        test::awaitTask(player.open(station, {.live = true, .timeLimit = 15s}));
        QCOMPARE(m_made, 1);
        QVERIFY(m_last);
        QCOMPARE(m_last->volume, 0.4);
        QCOMPARE(m_last->speed, 1.5);
        QCOMPARE(m_last->openedUrls, QList<QUrl>{station});
        QVERIFY(!m_last->calls.filter(QStringLiteral("seek")).size());
        QVERIFY(m_last->calls.contains(QStringLiteral("play")));
        QVERIFY(player.isPlaying());
        QCOMPARE(player.processingState(), State::Ready);

        // One player for the life of the deferred one.
        test::awaitTask(player.open(station, {.live = true}));
        QCOMPARE(m_made, 1);
    }

    void callsAndEventsPassThroughOnceMade()
    {
        DeferredAudioPlayer player(factory());
        // The open makes the fake, so every call and event below goes through it.
        test::awaitTask(player.open(station, {.live = true}));
        QSignalSpy states(&player, &AudioPlayer::stateChanged);
        QSignalSpy titles(&player, &AudioPlayer::streamTitleChanged);
        QSignalSpy lost(&player, &AudioPlayer::sourceLost);
        player.pause();
        player.seek(5s);
        // The last two recorded calls, in order; the seek is recorded in milliseconds, so 5 s
        // shows as 5000.
        QCOMPARE(m_last->calls.mid(m_last->calls.size() - 2), (QStringList{QStringLiteral("pause"), QStringLiteral("seek 5000")}));
        player.setVolume(0.2);
        QCOMPARE(m_last->volume, 0.2);
        // Created after pause and seek, so this spy counts only the position the fake emits next.
        QSignalSpy positions(&player, &AudioPlayer::positionChanged);
        m_last->emitStreamTitle(QStringLiteral("Artist - Song"));
        m_last->emitPosition(3s);
        m_last->loseSource(QStringLiteral("the server closed the stream"));
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.first().first().toString(), QStringLiteral("Artist - Song"));
        QCOMPARE(positions.size(), 1);
        QCOMPARE(lost.size(), 1);
        QVERIFY(!states.isEmpty());
        // After the source is lost, the deferred player reports the fake's Idle state.
        QCOMPARE(player.processingState(), State::Idle);
    }

    void aPlayerThatCannotBeMadeFailsTheOpenAndIsTriedAgain()
    {
        DeferredAudioPlayer player(factory());
        // While m_failure is set, the factory throws before it counts, so a failed attempt leaves
        // m_made at 0.
        m_failure = QStringLiteral("The audio player could not be loaded: libmpv.so.2: cannot open shared object file");
        try {
            test::awaitTask(player.open(station, {.live = true}));
            QFAIL("the open succeeded without a player");
        } catch (const AppError &error) {
            // The factory's AppError reaches the caller of open with its message unchanged.
            QCOMPARE(error.message(), m_failure);
        }
        // A failed make leaves no player, so the next open calls the factory again.
        QVERIFY(!player.isMade());
        player.stop(); // still safe to drive
        QCOMPARE(player.processingState(), State::Idle);

        m_failure.clear();
        test::awaitTask(player.open(station, {.live = true}));
        // Only the successful second attempt is counted.
        QCOMPARE(m_made, 1);
        QCOMPARE(player.processingState(), State::Ready);
    }
};

QTEST_GUILESS_MAIN(DeferredAudioPlayerTest)
#include "deferred_audio_player_test.moc"
