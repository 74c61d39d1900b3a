// Rewinding live radio that plays through the service's mirror on this computer, and its
// track titles, which the mirror does not carry. The engine on virtual time with a real
// account against scripted loopback servers and the fake player.
#include "marlowen/providers/providers.h"
#include "providers/audio_provider.h"
#include "providers/sonos_provider.h"
#include "quor/src/core/quor.h"

#include "await_task.h"
#include "session_fixture.h"

#include "test_data.h"

#include <QFile>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// The mirror's playlist with segments first … last of six seconds each.
QByteArray playlist(int first, int last)
{
    QByteArray body = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + "\n";
    for (int n = first; n <= last; ++n)
        body += "#EXTINF:6.000000,\nseg" + QByteArray::number(n) + ".ts\n";
    return body;
}

// One interval of the station's ICY stream (metaint 1024): audio, then a block with a title.
QByteArray icyInterval(const QByteArray &title)
{
    QByteArray block = "StreamTitle='" + title + "';";
    const qsizetype sixteens = (block.size() + 15) / 16;
    block.append(QByteArray(sixteens * 16 - block.size(), '\0'));
    return QByteArray(1024, '\x55') + char(sixteens) + block;
}
} // namespace

class LiveRewindTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> f;
    std::shared_ptr<AudioNotifier> engine;
    QPointer<FakeAudioPlayer> player;
    QByteArray playlistBody;
    std::shared_ptr<ResponseStream> stationStream;
    QByteArray stationBody;   // what the station sends as soon as it is asked

    const PlayerState &state() const { return engine->state(); }
    QUrl segment(int n) const { return f->service.url(QStringLiteral("/hls/key-1/seg%1.ts").arg(n)); }
    QUrl mirror() const { return f->service.url(QStringLiteral("/hls/key-1/index.m3u8")); }

    RadioStation station() const
    {
        RadioStation s;
        s.stationuuid = QStringLiteral("uuid-1");
        s.name = QStringLiteral("Jazz FM");
        s.url = f->service.url(QStringLiteral("/station.mp3")).toString();
        return s;
    }

    void signIn()
    {
        f->storeRefreshToken(QStringLiteral("refresh-0"));
        f->registry->read(storeProvider)->setOidcTokens(QStringLiteral("access-0"), Scheduler::current().now().addSecs(3600),
                                                       QStringLiteral("refresh-0"));
    }

    // Plays through the mirror; the player's first segment is seg<origin>.
    void playFromSegment(int origin)
    {
        auto probe = startTask(engine->play(station()));
        QTRY_VERIFY(player->isOpenPending());
        QCOMPARE(player->openedUrls.last(), mirror());
        player->emitSegment(segment(origin));
        player->emitSegment(segment(origin + 1));
        player->finishOpen();
        QVERIFY(waitFor(probe));
        QCOMPARE(state().status, PlayStatus::playing);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<SessionFixture>();
        f->service.route("POST", QStringLiteral("/api/radio/hls/*"), ScriptedReply{.status = 204});
        f->service.route("POST", QStringLiteral("/api/radio/hls/start"), [this](const RecordedRequest &) {
            QByteArray body = testData(QStringLiteral("hls/hls_start_reply.json"));
            return ScriptedReply::json(body.replace("@PLAYLIST@", mirror().toString().toUtf8()).replace("@KEY@", "key-1"));
        });
        f->service.route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        f->service.route("GET", QStringLiteral("/hls/key-1/index.m3u8"), [this](const RecordedRequest &) {
            return ScriptedReply{.status = 200, .headers = {{"Content-Type", "application/vnd.apple.mpegurl"}}, .body = playlistBody};
        });
        // The station itself: an ICY stream whose titles the engine reads while the mirror plays.
        f->service.route("GET", QStringLiteral("/station.mp3"), [this](const RecordedRequest &) {
            stationStream = std::make_shared<ResponseStream>();
            stationStream->write(stationBody);
            ScriptedReply reply;
            reply.headers = {{"Content-Type", "audio/mpeg"}, {"icy-metaint", "1024"}};
            reply.stream = stationStream;
            return reply;
        });
        engine = f->registry->read(audioPlayerProvider);
        player = f->fake.audioPlayers.last();
        playlistBody = playlist(0, 4);
        stationBody = testData(QStringLiteral("icy/titles_metaint1024.bin"));
    }
    void cleanup()
    {
        engine.reset();
        f.reset();
        stationStream.reset();
    }

    void theWindowAndThePlaceFollowThePlaylist()
    {
        signIn();
        playFromSegment(3);
        QVERIFY(state().liveSeekable);
        // Read once right after the open: five segments of six seconds.
        QTRY_COMPARE(state().duration, std::optional<milliseconds>(30s));
        player->emitPosition(4s);
        QCOMPARE(state().position, std::optional<milliseconds>(22s));
        QVERIFY(state().liveDvrAvailable());
        // The mirror slides on: the window keeps its length, the place moves toward its start.
        playlistBody = playlist(2, 6);
        f->time->scheduler.advance(8s);
        QTRY_COMPARE(state().position, std::optional<milliseconds>(10s));
        QCOMPARE(state().duration, std::optional<milliseconds>(30s));
        // The player's own duration is not the window.
        player->emitDuration(3s);
        QCOMPARE(state().duration, std::optional<milliseconds>(30s));
    }

    void aShortWindowCannotBeRewoundYet()
    {
        playlistBody = playlist(0, 2);
        signIn();
        playFromSegment(0);
        QTRY_COMPARE(state().duration, std::optional<milliseconds>(18s));
        QVERIFY(state().liveSeekable);
        QVERIFY(!state().liveDvrAvailable());
        player->calls.clear();
        awaitTask(engine->dvrNudge(-30));
        QVERIFY(player->calls.isEmpty());
    }

    void nudgesAndLiveMoveWithinTheWindow_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("newOrigin");
        QTest::addColumn<QStringList>("callsAfterOpen");
        // Window seg0 … seg9 (0 … 60 s); the player opened seg7 (42 s) and is 6 s in: 48 s.
        QTest::addRow("30 s back: before the player's first segment, so opened again at seg3")
            << -30 << QStringList{u"open %1 live limit 15000 index -7"_qs} << 3 << QStringList{};
        QTest::addRow("40 s back: opened at seg1, then 2 s in")
            << -40 << QStringList{u"open %1 live limit 15000 index -9"_qs} << 1 << QStringList{u"seek 2000"_qs};
        QTest::addRow("5 s back: inside what the player holds") << -5 << QStringList{u"seek 1000"_qs} << -1 << QStringList{};
        QTest::addRow("30 s forward: live") << 30 << QStringList{u"seek 18000"_qs} << -1 << QStringList{};
    }
    void nudgesAndLiveMoveWithinTheWindow()
    {
        QFETCH(int, delta);
        QFETCH(QStringList, calls);
        QFETCH(int, newOrigin);
        QFETCH(QStringList, callsAfterOpen);
        playlistBody = playlist(0, 9);
        signIn();
        playFromSegment(7);
        QTRY_COMPARE(state().duration, std::optional<milliseconds>(60s));
        player->emitPosition(6s);
        QCOMPARE(state().position, std::optional<milliseconds>(48s));
        player->calls.clear();
        awaitTask(engine->dvrNudge(delta));
        for (QString &call : calls)
            call = call.arg(mirror().toString());
        QCOMPARE(player->calls, calls);
        if (newOrigin < 0)
            return;
        QCOMPARE(player->lastOpenOptions.refillBeforeResume, std::optional<milliseconds>(AudioNotifier::mirrorRefill));
        player->calls.clear();
        player->emitSegment(segment(newOrigin));
        player->finishOpen();
        QTRY_COMPARE(state().status, PlayStatus::playing);
        QCOMPARE(player->calls, callsAfterOpen);
        player->emitPosition(milliseconds(callsAfterOpen.isEmpty() ? 0 : 2000));
        QCOMPARE(state().position, std::optional<milliseconds>(48s + std::chrono::seconds(delta)));
    }

    void theTimelineSeeksToAPlaceInTheWindow()
    {
        playlistBody = playlist(0, 9);
        signIn();
        playFromSegment(2);
        QTRY_COMPARE(state().duration, std::optional<milliseconds>(60s));
        player->calls.clear();
        engine->seek(45s);
        QCOMPARE(player->calls, QStringList{u"seek 33000"_qs});
    }

    void farBackInsideWhatWasPlayedIsOpenedAgain()
    {
        // Six minutes of window; the player opened seg2 (12 s) and has played 300 s since.
        playlistBody = playlist(0, 59);
        signIn();
        playFromSegment(2);
        QTRY_COMPARE(state().duration, std::optional<milliseconds>(360s));
        player->emitPosition(300s);
        QCOMPARE(state().position, std::optional<milliseconds>(312s));
        player->calls.clear();
        // 200 s back from it lies beyond what the player's cache keeps: opened at seg18 (108 s).
        engine->seek(112s);
        QCOMPARE(player->calls, QStringList{u"open %1 live limit 15000 index -42"_qs.arg(mirror().toString())});
        player->calls.clear();
        player->emitSegment(segment(18));
        player->finishOpen();
        QTRY_COMPARE(player->calls, QStringList{u"seek 4000"_qs});
        // 58 s back from 150 s in (place 258 s) is still held: a seek.
        player->emitPosition(150s);
        QCOMPARE(state().position, std::optional<milliseconds>(258s));
        player->calls.clear();
        engine->seek(200s);
        QCOMPARE(player->calls, QStringList{u"seek 92000"_qs});
    }

    // Where the player starts decides whether its play is held back: only the newest segment
    // has nothing ahead of it yet.
    void aPlayAtTheLiveEdgeIsHeldBackOnce_data()
    {
        QTest::addColumn<int>("newest");
        QTest::addColumn<int>("origin");
        QTest::addColumn<bool>("held");
        QTest::addRow("a new mirror's only segment") << 0 << 0 << true;
        QTest::addRow("the older of two") << 1 << 0 << false;
        QTest::addRow("three behind the newest of ten") << 9 << 6 << false;
        QTest::addRow("the newest of ten") << 9 << 9 << true;
    }
    void aPlayAtTheLiveEdgeIsHeldBackOnce()
    {
        QFETCH(int, newest);
        QFETCH(int, origin);
        QFETCH(bool, held);
        playlistBody = playlist(0, newest);
        signIn();
        QList<PlayStatus> statuses;
        // Ends with this function, so the engine's last events at cleanup reach nothing.
        QObject listening;
        connect(engine.get(), &AudioNotifier::stateChanged, &listening, [&] {
            if (statuses.isEmpty() || statuses.last() != state().status)
                statuses.append(state().status);
        });
        auto probe = startTask(engine->play(station()));
        QTRY_VERIFY(player->isOpenPending());
        player->emitSegment(segment(origin));
        // The window is read alongside the open.
        QTRY_COMPARE(state().duration, std::optional<milliseconds>(milliseconds((newest + 1) * 6000)));
        // As libmpv does: ready (not playing) just before the open ends.
        player->emitState(AudioPlayer::ProcessingState::Ready);
        player->finishOpen();
        QVERIFY(waitFor(probe));
        // Wherever it starts, a player that runs dry on the mirror waits for more than a segment.
        QCOMPARE(player->lastOpenOptions.refillBeforeResume, std::optional<milliseconds>(AudioNotifier::mirrorRefill));
        if (!held) {
            QCOMPARE(player->calls.count(u"play"_qs), 1);
            QCOMPARE(state().status, PlayStatus::playing);
            return;
        }
        QCOMPARE(player->calls.count(u"play"_qs), 0);
        QCOMPARE(state().status, PlayStatus::loading);
        f->time->scheduler.advance(AudioNotifier::liveEdgeCushion - 1ms);
        QCOMPARE(player->calls.count(u"play"_qs), 0);
        QCOMPARE(state().status, PlayStatus::loading);
        f->time->scheduler.advance(1ms);
        QCOMPARE(player->calls.count(u"play"_qs), 1);
        QCOMPARE(state().status, PlayStatus::playing);
        // The player's "ready, not playing" while the play is held never shows as a pause.
        QCOMPARE(statuses, (QList<PlayStatus>{PlayStatus::loading, PlayStatus::playing}));
    }

    void aPlayHeldAtTheEdgeGivesWayToPauseAndStop()
    {
        playlistBody = playlist(0, 0);
        signIn();
        auto holdAtTheEdge = [this] {
            auto probe = startTask(engine->play(station()));
            QTRY_VERIFY(player->isOpenPending());
            player->emitSegment(segment(0));
            QTRY_VERIFY(state().duration.has_value());
            player->finishOpen();
            QVERIFY(waitFor(probe));
            QCOMPARE(state().status, PlayStatus::loading);
            player->calls.clear();
        };
        // Paused while held: it stays paused past the cushion, and resume plays at once.
        holdAtTheEdge();
        awaitTask(engine->pause());
        QCOMPARE(state().status, PlayStatus::paused);
        f->time->scheduler.advance(AudioNotifier::liveEdgeCushion * 2);
        QCOMPARE(player->calls.count(u"play"_qs), 0);
        QCOMPARE(state().status, PlayStatus::paused);
        awaitTask(engine->resume());
        QCOMPARE(player->calls.count(u"play"_qs), 1);
        QCOMPARE(state().status, PlayStatus::playing);
        // Played again while playing: the earlier play does not carry into the new open.
        holdAtTheEdge();
        QVERIFY(!player->isPlaying());
        f->time->scheduler.advance(AudioNotifier::liveEdgeCushion);
        QVERIFY(player->isPlaying());
        QCOMPARE(state().status, PlayStatus::playing);
        // Paused while it opens: still paused once it has opened, and past the cushion.
        {
            auto probe = startTask(engine->play(station()));
            QTRY_VERIFY(player->isOpenPending());
            player->emitSegment(segment(0));
            awaitTask(engine->pause());
            player->emitState(AudioPlayer::ProcessingState::Ready);
            player->finishOpen();
            QVERIFY(waitFor(probe));
            f->time->scheduler.advance(AudioNotifier::liveEdgeCushion * 2);
            QVERIFY(!player->isPlaying());
            QCOMPARE(state().status, PlayStatus::paused);
        }
        // Stopped while held: nothing plays afterwards.
        holdAtTheEdge();
        awaitTask(engine->stop());
        f->time->scheduler.advance(AudioNotifier::liveEdgeCushion * 2);
        QCOMPARE(player->calls.count(u"play"_qs), 0);
        QCOMPARE(state().status, PlayStatus::stopped);
    }

    // The mirror's segments carry no titles, so they are read from the station, which is
    // live while the listener hears the mirror behind its edge: a title shows once the
    // playhead reaches the place that was live when it came, and a rewind shows the title of
    // the place it went back to.
    void titlesFromTheStationWaitForThePlayhead()
    {
        const auto title = [this] { return state().streamTitle.value_or(QString()); };
        stationBody.clear();
        signIn();
        // The player's 0 is at 18 s on the time line, the mirror's edge at 30 s.
        playFromSegment(3);
        QTRY_COMPARE(state().duration, std::optional<milliseconds>(30s));
        QTRY_VERIFY(stationStream && stationStream->isConnected());
        QCOMPARE(f->service.requestsTo(QStringLiteral("/station.mp3")).first().header("Icy-MetaData"), QByteArray("1"));
        // What plays when the reader connects is what plays behind the edge too.
        stationStream->write(icyInterval("Artist - Song"));
        QTRY_COMPARE(title(), u"Artist - Song"_qs);
        // Four seconds on, the station starts the next track: 34 s on the time line.
        f->time->scheduler.advance(4s);
        stationStream->write(icyInterval("Second Artist - Other Song"));
        QTRY_VERIFY((player->emitPosition(16s), title() == u"Second Artist - Other Song"_qs));
        player->emitPosition(15900ms);
        QCOMPARE(title(), u"Artist - Song"_qs);
        player->emitPosition(16s);
        QCOMPARE(title(), u"Second Artist - Other Song"_qs);
        // Rewound to 20 s: the first track again, at once.
        engine->seek(20s);
        QCOMPARE(player->calls.last(), u"seek 2000"_qs);
        QCOMPARE(title(), u"Artist - Song"_qs);
        // Played on past the change, the second track again.
        player->emitPosition(18s);
        QCOMPARE(title(), u"Second Artist - Other Song"_qs);
        // Stop ends the station's connection too.
        awaitTask(engine->stop());
        QTRY_VERIFY(!stationStream->isConnected());
    }

    // Once the state says stopped, nothing of the play goes on: no keep-alive, no look at the
    // playlist, no connection to the station for its titles.
    void afterStoppedNothingOfThePlayRuns_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("live recovery gave up") << u"recovery"_qs;
        QTest::addRow("the output changed while paused") << u"output"_qs;
    }
    void afterStoppedNothingOfThePlayRuns()
    {
        QFETCH(QString, how);
        signIn();
        playFromSegment(3);
        QTRY_VERIFY(state().streamTitle);
        if (how == u"recovery") {
            // Six drops, each brought back but never for 20 s; the seventh is given up.
            for (const milliseconds wait : {2s, 3s, 5s, 8s, 13s, 21s}) {
                player->loseSource(QStringLiteral("drop"));
                f->time->scheduler.advance(wait);
                QTRY_VERIFY(player->isOpenPending());
                player->finishOpen();
                QTRY_COMPARE(state().status, PlayStatus::playing);
            }
            QTRY_VERIFY(stationStream->isConnected());
            player->loseSource(QStringLiteral("drop"));
            QCOMPARE(state().errorNotice, QStringLiteral("Playback of \"Jazz FM\" stopped \u2014 the stream may be down."));
        } else {
            awaitTask(engine->pause());
            QCOMPARE(state().status, PlayStatus::paused);
            const QString address = QStringLiteral("127.0.64.31");
            f->registry->read(sonosProvider)->selectTarget(OutputTarget::sonos(address, QStringLiteral("Kitchen"), &quor::Quor::forAddress(address)));
        }
        QCOMPARE(state().status, PlayStatus::stopped);
        const std::optional<QString> title = state().streamTitle;
        QTRY_VERIFY(!stationStream->isConnected());
        QTRY_COMPARE(f->fake.http->requestsUnderway(), 0);
        const auto requests = f->service.requests().size();
        f->time->scheduler.advance(5min);
        QCoreApplication::processEvents();
        QCOMPARE(f->service.requests().size(), requests);
        QCOMPARE(state().streamTitle, title);
        QCOMPARE(state().status, PlayStatus::stopped);
    }

    void aStationPlayedDirectlyIsNotReadTwice()
    {
        auto probe = startTask(engine->play(station()));
        QTRY_VERIFY(player->isOpenPending());
        player->finishOpen();
        QVERIFY(waitFor(probe));
        QCOMPARE(player->lastOpenOptions.refillBeforeResume, std::nullopt);
        f->time->scheduler.advance(30s);
        QCoreApplication::processEvents();
        QVERIFY(f->service.requestsTo(QStringLiteral("/station.mp3")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(LiveRewindTest)
#include "live_rewind_test.moc"
