/*
 * Drives MpvAudioPlayer, with no sound output, against the demo server process and a scriptable
 * loopback HTTP server. The tests cover live stations in several codecs, titles from ICY and from
 * chained Ogg comments, pause and resume, how failed opens are classified, open timeouts, finite
 * files, seeking, start positions and speed, and the ways a live stream gets lost. Most tests
 * reuse one shared player, which init stops and resets to speed 1 after clearing the HTTP routes.
 * The few tests that need a core of their own or other options build a separate player. Each open
 * is awaited for at most 20 s, longer than the 15 s limits the players use.
 */
#include "demo_server_process.h"
#include "plugins/mpv/mpv_audio_player.h"

#include "core/errors.h"
#include "core/scheduler.h"

#include "await_task.h"
#include "test_http_server.h"

#include "test_data.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;
using host::MpvAudioPlayer;
using host::MpvPlayerOptions;
using State = AudioPlayer::ProcessingState;

namespace {


std::unique_ptr<MpvAudioPlayer> newPlayer()
{
    // The null audio output needs no sound device; the 15 s network timeout is the one the shared
    // player runs with.
    return std::make_unique<MpvAudioPlayer>(MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s});
}

// A live stream that the test feeds and cuts: close-delimited, like an Icecast mount.
test::ScriptedReply liveReply(const std::shared_ptr<test::ResponseStream> &stream, const QByteArray &contentType)
{
    // There is no Content-Length, so the body ends only when the test drops or closes the stream,
    // as on a close-delimited live mount.
    test::ScriptedReply reply;
    reply.headers = {{"Content-Type", contentType}, {"Cache-Control", "no-cache"}};
    reply.stream = stream;
    return reply;
}

AudioOpenOptions live(std::chrono::milliseconds limit = 15s)
{
    // timeLimit caps the open itself; aSilentServerTimesOutAtTheLimit passes 1500 ms and expects a
    // TimeoutError after about that long.
    return {.live = true, .timeLimit = limit, .startAt = std::nullopt};
}

} // namespace

// The libmpv player against real streams on loopback, with no sound output.
class MpvAudioPlayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The demo server binary path comes from a build definition; its error text becomes the
        // failure message.
        QVERIFY2(server.start(QStringLiteral(HALCYRA_SERVER_BIN)), qPrintable(server.error()));
        QVERIFY(http.listen());
    }

    // One player for the whole run, as in the app: libmpv hands FFmpeg's log lines (where
    // the causes of failed opens are) to the first player core of a process only.
    void init()
    {
        http.clearRoutes();
        // Created on the first test and then kept for the whole run.
        if (!sharedPlayer)
            sharedPlayer = newPlayer();
        // Undoes what the previous test left behind, for example the speed of 2.0 set by
        // aStartPositionOpensThereAndSpeedKeepsPlaying.
        sharedPlayer->stop();
        sharedPlayer->setSpeed(1.0);
    }

    // Released after every test has run.
    void cleanupTestCase() { sharedPlayer.reset(); }

    void demoStationsOpenAndPlay_data()
    {
        QTest::addColumn<QString>("station");
        // The rows cover MP3 at two bitrates, AAC and Ogg; each value is a station name passed to
        // stationUrl.
        QTest::addRow("MP3 128") << QStringLiteral("lofi");
        QTest::addRow("MP3 64") << QStringLiteral("talk");
        QTest::addRow("AAC") << QStringLiteral("jazz");
        QTest::addRow("Ogg") << QStringLiteral("classical");
    }
    void demoStationsOpenAndPlay()
    {
        QFETCH(QString, station);
        MpvAudioPlayer *player = sharedPlayer.get();
        QSignalSpy states(player, &AudioPlayer::stateChanged);
        test::awaitTask(player->open(QUrl(server.stationUrl(station)), live()), 20s);
        // The first state change of an open is Loading; once the awaited open finishes, the player
        // is Ready but not yet playing.
        QCOMPARE(states.first().at(0).value<State>(), State::Loading);
        QCOMPARE(player->processingState(), State::Ready);
        QVERIFY(!player->isPlaying());
        QCOMPARE(player->duration(), std::nullopt);  // live: no length, whatever libmpv estimates

        player->play();
        // The second argument of stateChanged is the playing flag, which the last signal must show
        // as true.
        QCOMPARE(states.last().at(1).toBool(), true);
        // Audio is decoded: the position moves on.
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 1s, 10000);
        QCOMPARE(player->processingState(), State::Ready);
    }

    void icyTitlesArriveAndChange()
    {
        // The jingles station changes track every 3 s.
        MpvAudioPlayer *player = sharedPlayer.get();
        QSignalSpy titles(player, &AudioPlayer::streamTitleChanged);
        test::awaitTask(player->open(QUrl(server.stationUrl(QStringLiteral("jingles"))), live()), 20s);
        player->play();
        // At least two title signals are needed so the check can see a real change rather than one
        // repeated title.
        QTRY_VERIFY_WITH_TIMEOUT(titles.size() >= 2, 15000);
        const QString first = titles.at(0).at(0).toString();
        const QString second = titles.at(1).at(0).toString();
        QVERIFY2(first.startsWith(QStringLiteral("Jingle ")), qPrintable(first));
        QVERIFY2(second.startsWith(QStringLiteral("Jingle ")) && second != first, qPrintable(second));
    }

    void oggTitlesComeFromTheContainer()
    {
        // A chained Ogg stream names each track in its own comments; there is no icy-metaint.
        auto stream = std::make_shared<test::ResponseStream>();
        http.route("GET", QStringLiteral("/ogg"), liveReply(stream, "application/ogg"));
        // The whole file is written before the open, so mpv can read both chained links at once.
        stream->write(testData(QStringLiteral("audio/chained_titles.ogg")));
        MpvAudioPlayer *player = sharedPlayer.get();
        QSignalSpy titles(player, &AudioPlayer::streamTitleChanged);
        test::awaitTask(player->open(http.url(QStringLiteral("/ogg")), live()), 20s);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(titles.size() >= 2, 10000);
        QCOMPARE(titles.at(0).at(0).toString(), QStringLiteral("Ogg Artist - First Movement"));
        QCOMPARE(titles.at(1).at(0).toString(), QStringLiteral("Ogg Artist - Second Movement"));
        // Cuts the still-open connection so it does not outlive this test.
        stream->drop();
    }

    void pauseHoldsThePositionAndPlayResumes()
    {
        MpvAudioPlayer *player = sharedPlayer.get();
        test::awaitTask(player->open(QUrl(server.stationUrl(QStringLiteral("lofi"))), live()), 20s);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 1s, 10000);
        player->pause();
        QVERIFY(!player->isPlaying());
        QTest::qWait(300);  // requests to libmpv are asynchronous
        // Sampled after the 300 ms settle, so a pause still taking effect does not count as drift.
        const auto held = player->position();
        QTest::qWait(1500);
        QVERIFY(player->position() - held < 300ms);
        QCOMPARE(player->processingState(), State::Ready);
        player->play();
        QVERIFY(player->isPlaying());
        // Resuming continues from the held position rather than restarting, so it must pass held +
        // 1 s.
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= held + 1s, 10000);
    }

    void openFailuresAreClassified_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expectedType");
        QTest::addColumn<QString>("expectedText");
        // kind chooses how the URL is built, expectedType must be the prefix before ": ", and
        // expectedText is matched case-insensitively.
        QTest::addRow("unreachable port") << QStringLiteral("refused") << QStringLiteral("SocketException") << QStringLiteral("refused");
        QTest::addRow("404") << QStringLiteral("404") << QStringLiteral("Exception") << QStringLiteral("404");
        QTest::addRow("HTML page") << QStringLiteral("html") << QStringLiteral("Exception") << QStringLiteral("file format");
        // An empty expectedText always matches, so this row checks only the prefix and that some
        // message follows it.
        QTest::addRow("closed after the headers") << QStringLiteral("empty") << QStringLiteral("Exception") << QString();
    }
    void openFailuresAreClassified()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expectedType);
        QFETCH(QString, expectedText);
        QUrl url;
        if (kind == u"refused") {
            // The server is destroyed at the end of this block, freeing the port, so the player's
            // connection is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url = QUrl(QStringLiteral("http://127.0.0.1:%1/stream").arg(closed.serverPort()));
        } else if (kind == u"404") {
            url = QUrl(server.stationUrl(QStringLiteral("no-such-station")));
        } else if (kind == u"html") {
            test::ScriptedReply page;
            page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            page.body = testData(QStringLiteral("station_homepage.html"));
            http.route("GET", QStringLiteral("/html"), page);
            url = http.url(QStringLiteral("/html"));
        } else {
            auto stream = std::make_shared<test::ResponseStream>();
            http.route("GET", QStringLiteral("/empty"), liveReply(stream, "audio/mpeg"));
            // Closed before any audio byte, right after the headers.
            stream->close();
            url = http.url(QStringLiteral("/empty"));
        }
        MpvAudioPlayer *player = sharedPlayer.get();
        try {
            test::awaitTask(player->open(url, live()), 20s);
            // Reached only if the open did not throw.
            QFAIL("the open succeeded");
        } catch (const AppError &error) {
            const QString text = error.toString();
            QVERIFY2(text.startsWith(expectedType + QStringLiteral(": ")), qPrintable(text));
            QVERIFY2(text.contains(expectedText, Qt::CaseInsensitive), qPrintable(text));
            // Requires text after "Type: ", so a bare type name fails.
            QVERIFY2(text.size() > expectedType.size() + 2, qPrintable(text));
        }
        // A failed open leaves the player Idle.
        QCOMPARE(player->processingState(), State::Idle);
    }

    void aSilentServerTimesOutAtTheLimit()
    {
        test::ScriptedReply silent;
        // The route accepts the request but never replies.
        silent.neverAnswer = true;
        http.route("GET", QStringLiteral("/silent"), silent);
        MpvAudioPlayer *player = sharedPlayer.get();
        const auto started = Scheduler::current().elapsed();
        QVERIFY_THROWS_EXCEPTION(TimeoutError, test::awaitTask(player->open(http.url(QStringLiteral("/silent")), live(1500ms)), 20s));
        const auto took = Scheduler::current().elapsed() - started;
        // The limit is 1500 ms. The lower bound of 1400 ms allows for timer slack, and the upper
        // bound of 6 s lies far below the 15 s network timeout, so only the open's time limit can
        // have ended it.
        QVERIFY2(took >= 1400ms && took < 6s, qPrintable(QString::number(took.count())));
        QCOMPARE(player->processingState(), State::Idle);
    }

    void destroyingThePlayerWhileOpeningEndsTheOpen()
    {
        test::ScriptedReply silent;
        silent.neverAnswer = true;
        http.route("GET", QStringLiteral("/silent"), silent);
        auto player = newPlayer();  // a second core of its own
        auto probe = test::startTask(player->open(http.url(QStringLiteral("/silent")), live()));
        // Waits until the request has reached the server, so the player is destroyed in the middle
        // of the open.
        QTRY_VERIFY_WITH_TIMEOUT(!http.requestsTo(QStringLiteral("/silent")).isEmpty(), 10000);
        player.reset();
        QVERIFY(test::waitFor(probe, 5s));
        // The pending open must end with an AppError within 5 s instead of waiting forever.
        QVERIFY_THROWS_EXCEPTION(AppError, probe->result());
    }

    void aFiniteFileCompletes()
    {
        test::ScriptedReply file;
        file.headers = {{"Content-Type", "audio/mpeg"}};
        file.body = testData(QStringLiteral("audio/tone_3s.mp3"));
        http.route("GET", QStringLiteral("/episode.mp3"), file);
        MpvAudioPlayer *player = sharedPlayer.get();
        QSignalSpy lost(player, &AudioPlayer::sourceLost);
        // Default options, unlike live(), open it as a finite file whose duration is known, here 3
        // s within 300 ms.
        test::awaitTask(player->open(http.url(QStringLiteral("/episode.mp3")), {}), 20s);
        QVERIFY(player->duration().has_value());
        QVERIFY(std::chrono::abs(*player->duration() - 3s) < 300ms);
        player->play();
        QTRY_COMPARE_WITH_TIMEOUT(player->processingState(), State::Completed, 10000);
        QVERIFY(!player->isPlaying());
        // Reaching the end of a file is Completed, not a lost source.
        QCOMPARE(lost.size(), 0);
        // Played again, it starts over.
        player->play();
        QVERIFY(player->isPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(player->processingState(), State::Ready, 10000);
        // A position under 1 s shows that playback started from the beginning again.
        QVERIFY(player->position() < 1s);
        QTRY_COMPARE_WITH_TIMEOUT(player->processingState(), State::Completed, 10000);
    }

    void seekMovesWithinAFile()
    {
        MpvAudioPlayer *player = sharedPlayer.get();
        QSignalSpy positions(player, &AudioPlayer::positionChanged);
        test::awaitTask(player->open(QUrl::fromLocalFile(QStringLiteral(HALCYRA_TEST_DATA "/audio/tone_6s.mp3")), {}), 20s);
        player->seek(4s);
        // Waits for a reported position of at least 3900 ms, 100 ms below the target, and the next
        // check bounds it above at 4500 ms.
        QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty() && positions.last().at(0).value<std::chrono::milliseconds>() >= 3900ms, 10000);
        QVERIFY(player->position() < 4500ms);
        QTRY_COMPARE_WITH_TIMEOUT(player->processingState(), State::Ready, 5000);
    }

    void aStartPositionOpensThereAndSpeedKeepsPlaying()
    {
        MpvAudioPlayer *player = sharedPlayer.get();
        test::awaitTask(player->open(QUrl::fromLocalFile(QStringLiteral(HALCYRA_TEST_DATA "/audio/tone_6s.mp3")),
                                     {.live = false, .timeLimit = std::nullopt, .startAt = 2s}),
                        20s);
        // Opening at 2 s must put the position between 1900 and 2500 ms before playback starts.
        QVERIFY2(player->position() >= 1900ms && player->position() < 2500ms, qPrintable(QString::number(player->position().count())));
        player->setSpeed(2.0);
        player->setVolume(0.5);
        player->play();
        // Four seconds of audio at double speed.
        QTRY_COMPARE_WITH_TIMEOUT(player->processingState(), State::Completed, 3500);
    }

    void aLiveStreamThatEndsIsLost_data()
    {
        QTest::addColumn<bool>("cut");
        // Close-delimited: FFmpeg reports the transfer as broken off.
        QTest::addRow("connection cut") << true;
        // Chunked, up to the last chunk: a complete body to FFmpeg, so only the stream being
        // live makes this a loss rather than the end of a file.
        QTest::addRow("closed cleanly") << false;
    }
    void aLiveStreamThatEndsIsLost()
    {
        QFETCH(bool, cut);
        auto stream = std::make_shared<test::ResponseStream>();
        test::ScriptedReply reply = liveReply(stream, "audio/mpeg");
        if (!cut)
            reply.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
        http.route("GET", QStringLiteral("/live"), reply);
        // Four seconds of a twelve-second stream, then the server goes away.
        const QByteArray audio = testData(QStringLiteral("audio/live_12s.mp3"));
        // A third of the 12 s file is about 4 s of audio.
        const QByteArray part = audio.left(audio.size() / 3);
        // A chunk is its size in hex, CRLF, the data and CRLF; a 48000-byte part, for example, is
        // prefixed "bb80\r\n".
        stream->write(cut ? part : QByteArray(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n"));
        MpvAudioPlayer *player = sharedPlayer.get();
        QSignalSpy lost(player, &AudioPlayer::sourceLost);
        test::awaitTask(player->open(http.url(QStringLiteral("/live")), live()), 20s);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 500ms, 10000);
        if (cut) {
            stream->drop();
        } else {
            // The zero-length chunk ends the body cleanly before the connection closes.
            stream->write("0\r\n\r\n");
            stream->close();
        }
        // Exactly one sourceLost, after which the player is Idle and not playing.
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 15000);
        QCOMPARE(player->processingState(), State::Idle);
        QVERIFY(!player->isPlaying());
    }

    void aStalledLiveStreamBuffersThenIsLostAtTheNetworkLimit()
    {
        auto stream = std::make_shared<test::ResponseStream>();
        http.route("GET", QStringLiteral("/stall"), liveReply(stream, "audio/mpeg"));
        const QByteArray audio = testData(QStringLiteral("audio/live_12s.mp3"));
        stream->write(audio.left(audio.size() / 6));  // two seconds, then silence on an open connection
        // A player of its own with a 3 s network timeout, so the stall turns into a loss well
        // within the 20 s wait.
        auto player = std::make_unique<MpvAudioPlayer>(MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 3s});
        QSignalSpy states(player.get(), &AudioPlayer::stateChanged);
        QSignalSpy lost(player.get(), &AudioPlayer::sourceLost);
        test::awaitTask(player->open(http.url(QStringLiteral("/stall")), live()), 20s);
        player->play();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 20000);
        QCOMPARE(player->processingState(), State::Idle);
        // Searches the recorded states for Buffering with the playing flag set, which shows the
        // player buffered before it gave up.
        const bool bufferedWhilePlaying = std::any_of(states.cbegin(), states.cend(), [](const QList<QVariant> &args) {
            return args.at(0).value<State>() == State::Buffering && args.at(1).toBool();
        });
        QVERIFY(bufferedWhilePlaying);
        // Cuts the connection that was left open during the stall.
        stream->drop();
    }

    void aLiveStreamCutByTheDemoServerIsLost()
    {
        // The real service going away mid-play.
        test::DemoServerProcess ownServer;
        // A separate server process, so stopping it leaves the shared server running for the other
        // tests.
        QVERIFY2(ownServer.start(QStringLiteral(HALCYRA_SERVER_BIN)), qPrintable(ownServer.error()));
        MpvAudioPlayer *player = sharedPlayer.get();
        QSignalSpy lost(player, &AudioPlayer::sourceLost);
        test::awaitTask(player->open(QUrl(ownServer.stationUrl(QStringLiteral("talk"))), live()), 20s);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 500ms, 10000);
        // Stops the server while the player is still streaming from it.
        ownServer.stopNow();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 20000);
        QCOMPARE(player->processingState(), State::Idle);
    }

private:
    // Reused by most tests; init creates it on first use.
    std::unique_ptr<MpvAudioPlayer> sharedPlayer;
    test::DemoServerProcess server;
    test::TestHttpServer http;
};

QTEST_GUILESS_MAIN(MpvAudioPlayerTest)
#include "mpv_audio_player_test.moc"
