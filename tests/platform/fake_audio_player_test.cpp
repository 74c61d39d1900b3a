/*
 * Checks the FakeAudioPlayer test double. Its open returns a task that stays pending until
 * finishOpen or failOpen, or until a newer open, a stop or the player's destruction ends it with
 * an AppError. An outcome scripted before the open is kept and applied when the open starts. calls
 * records each command as text. emitStatus and loseSource send stateChanged with the state and the
 * playing flag together, and a repeated identical pair is not sent again.
 */
#include "fake_audio_player.h"

#include "core/errors.h"

#include "await_task.h"

#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace std::chrono_literals;
using test::FakeAudioPlayer;
using State = AudioPlayer::ProcessingState;

// The fake stands in for the real player in every engine test, so it must keep the
// port's promises: every open ends, and state and playing change together.
class FakeAudioPlayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void destroyingThePlayerEndsAPendingOpenWithAnError()
    {
        auto player = std::make_unique<FakeAudioPlayer>();
        // startTask runs the open and returns a probe that holds the outcome apart from the
        // player, so the probe can still be read after the player is gone.
        auto probe = test::startTask(player->open(QUrl(QStringLiteral("http://127.0.0.1:9/live")), {.live = true}));
        QVERIFY(player->isOpenPending());
        player.reset();
        // waitFor runs the event loop until the task ends or 5 s pass.
        QVERIFY(test::waitFor(probe, 5s));
        QVERIFY(probe->failed());
        // result() rethrows the stored failure, here an AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, probe->result());
    }

    void aNewerOpenOrStopEndsThePendingOne_data()
    {
        QTest::addColumn<bool>("byStop");
        QTest::addRow("newer open") << false;
        QTest::addRow("stop") << true;
    }
    void aNewerOpenOrStopEndsThePendingOne()
    {
        QFETCH(bool, byStop);
        FakeAudioPlayer player;
        // This first open gets no scripted outcome, so it stays pending until something ends it.
        auto first = test::startTask(player.open(QUrl(QStringLiteral("http://127.0.0.1:9/a")), {}));
        std::shared_ptr<test::TaskProbe<void>> second;
        if (byStop)
            player.stop();
        else
            second = test::startTask(player.open(QUrl(QStringLiteral("http://127.0.0.1:9/b")), {}));
        QVERIFY(test::waitFor(first, 5s));
        // A newer open and a stop both end the pending open with an AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, first->result());
        if (second) {
            QVERIFY(player.isOpenPending());
            // The second open is still pending after the first one ended; finishOpen completes it.
            player.finishOpen();
            QVERIFY(test::waitFor(second, 5s));
            // result() throws if the task failed, so calling it asserts success.
            second->result();
            QCOMPARE(player.processingState(), State::Ready);
        }
    }

    void openOutcomesAreScripted_data()
    {
        QTest::addColumn<bool>("beforehand");
        QTest::addColumn<bool>("fails");
        // Four rows cross the timing of the outcome with the outcome itself: success leaves Ready,
        // and failure leaves Idle whichever the timing.
        QTest::addColumn<State>("stateAfter");
        QTest::addRow("finished later") << false << false << State::Ready;
        QTest::addRow("failed later") << false << true << State::Idle;
        QTest::addRow("finished beforehand") << true << false << State::Ready;
        QTest::addRow("failed beforehand") << true << true << State::Idle;
    }
    void openOutcomesAreScripted()
    {
        QFETCH(bool, beforehand);
        QFETCH(bool, fails);
        QFETCH(State, stateAfter);
        FakeAudioPlayer player;
        auto finish = [&] {
            if (fails)
                player.failOpen(TimeoutError(QStringLiteral("too slow")));
            else
                player.finishOpen();
        };
        // Scripted before the open, the outcome is stored and used by the open started below.
        if (beforehand)
            finish();
        auto probe = test::startTask(player.open(QUrl(QStringLiteral("http://127.0.0.1:9/x")),
                                                 {.live = true, .timeLimit = 15s, .startAt = std::nullopt}));
        if (!beforehand)
            finish();
        QVERIFY(test::waitFor(probe, 5s));
        if (fails)
            QVERIFY_THROWS_EXCEPTION(TimeoutError, probe->result());
        else
            probe->result();
        QCOMPARE(player.processingState(), stateAfter);
        // Only the open is recorded, with the time limit in milliseconds (15 s as 15000) and
        // nothing for a null startAt; finishOpen and failOpen add no entry.
        QCOMPARE(player.calls, QStringList{QStringLiteral("open http://127.0.0.1:9/x live limit 15000")});
    }

    void stateAndPlayingArriveAsOnePair()
    {
        FakeAudioPlayer player;
        QSignalSpy spy(&player, &AudioPlayer::stateChanged);
        player.emitStatus(State::Buffering, true);
        // This second identical pair is not sent again, so the spy ends with 2 signals, not 3.
        player.emitStatus(State::Buffering, true);
        // Losing the source reports Idle with playing false as a single signal.
        player.loseSource(QStringLiteral("gone"));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).value<State>(), State::Buffering);
        QCOMPARE(spy.at(0).at(1).toBool(), true);
        QCOMPARE(spy.at(1).at(0).value<State>(), State::Idle);
        QCOMPARE(spy.at(1).at(1).toBool(), false);
    }
};

QTEST_GUILESS_MAIN(FakeAudioPlayerTest)
#include "fake_audio_player_test.moc"
