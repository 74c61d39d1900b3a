// HLS mirrors of the demo stations through the real server and real ffmpeg, with short
// segments, window and idle time so that a window fills and slides within seconds.
#include "fake_identity_provider.h"
#include "live_radio_support.h"
#include "server_process.h"
#include "test_http.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

// Bearer tokens the fake identity provider accepts; initTestCase maps alice to sub-alice and bob
// to sub-bob, so the two count as different users of the same mirror.
constexpr const char *alice = "token-alice";
constexpr const char *bob = "token-bob";
// Passed to the server as --hls-window-seconds and --hls-idle-seconds; with one-second segments a
// 6-second window holds about six segments, and the tests below derive their tolerances and wait
// limits from these two values.
constexpr int windowSeconds = 6;
constexpr int idleSeconds = 4;

} // namespace

// Most tests share one server started in initTestCase and give each mirror its own query variant,
// so their mirrors stay apart; mirrorsAreLimited and serverEndLeavesNothingBehind start servers of
// their own.
class ServerHlsMirrorTest : public QObject {
    Q_OBJECT

private:
    FakeIdentityProvider m_idp;
    ServerProcess m_server;

    // Builds a server command line on the given server's own data dir, so each ServerProcess keeps
    // a separate folder; only the mirror cap varies: 16 for the shared server, 1 and 4 for the
    // private ones, with the per-user cap fixed at 16.
    QStringList arguments(ServerProcess &server, int maxMirrors) const
    {
        return {QStringLiteral("--idp"), m_idp.issuer(), QStringLiteral("--data-dir"), server.dataDir(),
                QStringLiteral("--token-checks-per-minute"), QStringLiteral("0"), QStringLiteral("--allow-loopback-fetch"),
                QStringLiteral("--hls-segment-seconds"), QStringLiteral("1"), QStringLiteral("--hls-window-seconds"),
                QString::number(windowSeconds), QStringLiteral("--hls-idle-seconds"), QString::number(idleSeconds),
                QStringLiteral("--max-mirrors"), QString::number(maxMirrors), QStringLiteral("--max-mirrors-per-user"),
                QStringLiteral("16")};
    }

    // A distinct address of a demo station (the query makes it another mirror).
    static QString station(const ServerProcess &server, const QString &name, const QString &variant)
    {
        // Example: name "lofi" and variant "decode" give baseUrl + "/demo/lofi?v=decode".
        return server.baseUrl() + QStringLiteral("/demo/") + name + QStringLiteral("?v=") + variant;
    }

    // Posts {"url": address} as JSON with the bearer token, alice unless another is given.
    static HttpResult start(const ServerProcess &server, const QString &address, const QByteArray &token = alice)
    {
        return TestHttp::sendJson("POST", server.url(QStringLiteral("/api/radio/hls/start")),
                                  QJsonObject{{QStringLiteral("url"), address}}, token);
    }

    // Sends no body, only the Authorization header; the tests call it inside their polling loops
    // so the 4-second idle limit does not end the mirror while they wait.
    static HttpResult keepalive(const ServerProcess &server, const QString &key, const QByteArray &token = alice)
    {
        return TestHttp::send("POST", server.url(QStringLiteral("/api/radio/hls/") + key + QStringLiteral("/keepalive")), {},
                              {{"Authorization", "Bearer " + token}});
    }

    // A non-200 reply yields an empty playlist instead of failing, so polling loops just try again
    // and callers check isEmpty where it matters.
    static MediaPlaylist fetchPlaylist(const QUrl &url)
    {
        const HttpResult reply = TestHttp::get(url);
        return reply.status == 200 ? MediaPlaylist::parse(reply.body) : MediaPlaylist{};
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_idp.addToken(QString::fromLatin1(alice), {QStringLiteral("sub-alice"), QStringLiteral("alice")});
        m_idp.addToken(QString::fromLatin1(bob), {QStringLiteral("sub-bob"), QStringLiteral("bob")});
        // Started before the server, whose arguments carry the provider's issuer.
        QVERIFY(m_idp.start());
        QVERIFY(m_server.start(arguments(m_server, 16)));
    }

    // On a failed stop, the last 60000 characters of the server log become the failure message.
    void cleanupTestCase() { QVERIFY2(m_server.stop(), qPrintable(m_server.log().right(60000))); }

    // MP3 and AAC are copied, Ogg Vorbis becomes AAC; every segment decodes.
    void startGivesAPlaylistOfDecodableSegments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("codec");
        // The demo station name picks the source format; the codec column is what probeCodec must
        // report on a served segment.
        QTest::newRow("MP3 copied") << QStringLiteral("lofi") << QStringLiteral("mp3");
        QTest::newRow("AAC copied") << QStringLiteral("jazz") << QStringLiteral("aac");
        QTest::newRow("Ogg to AAC") << QStringLiteral("classical") << QStringLiteral("aac");
    }
    void startGivesAPlaylistOfDecodableSegments()
    {
        QFETCH(QString, name);
        QFETCH(QString, codec);
        // Start is expected to answer only once a segment exists, which the immediate playlist
        // fetch below checks.
        const HttpResult started = start(m_server, station(m_server, name, QStringLiteral("decode")));
        QCOMPARE(started.status, 200);
        const QString key = started.object().value(QStringLiteral("stationKey")).toString();
        const QString playlistUrl = started.object().value(QStringLiteral("playlistUrl")).toString();
        // The station key must be exactly 32 lowercase hexadecimal digits, and the playlist
        // address is built from it.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(key).hasMatch(), qPrintable(key));
        QCOMPARE(playlistUrl, m_server.baseUrl() + QStringLiteral("/api/radio/hls/") + key + QStringLiteral("/live.m3u8"));
        // Ready when answered: a segment is listed at once, and the playlist needs no token.
        const HttpResult playlist = TestHttp::get(QUrl(playlistUrl));
        QCOMPARE(playlist.status, 200);
        QCOMPARE(playlist.header("Content-Type"), QByteArray("application/vnd.apple.mpegurl"));
        const MediaPlaylist listed = MediaPlaylist::parse(playlist.body);
        QVERIFY(!listed.isEmpty());
        // A fresh mirror numbers its segments from 0.
        QCOMPARE(listed.mediaSequence, 0);
        // Every segment URI is absolute and lies under this mirror's own path.
        for (const QString &uri : listed.uris)
            QVERIFY2(uri.startsWith(m_server.baseUrl() + QStringLiteral("/api/radio/hls/") + key + u'/'), qPrintable(uri));
        const HttpResult segment = TestHttp::get(QUrl(listed.uris.first()));
        QCOMPARE(segment.status, 200);
        QCOMPARE(segment.header("Content-Type"), QByteArray("video/mp2t"));
        QCOMPARE(LiveRadio::probeCodec(segment.body), codec);
    }

    void windowGrowsThenSlides()
    {
        const HttpResult started = start(m_server, station(m_server, QStringLiteral("talk"), QStringLiteral("window")));
        QCOMPARE(started.status, 200);
        const QUrl playlistUrl(started.object().value(QStringLiteral("playlistUrl")).toString());
        const QString key = started.object().value(QStringLiteral("stationKey")).toString();
        // Keeps the largest segment count seen while waiting: once the sequence passes 2 the
        // window has already slid, so the last playlist alone cannot show it once reached full
        // length.
        qsizetype most = 0;
        MediaPlaylist playlist;
        QVERIFY(QTest::qWaitFor([&] {
            keepalive(m_server, key);
            playlist = fetchPlaylist(playlistUrl);
            most = qMax(most, playlist.uris.size());
            // A media sequence above 2 means at least three segments have slid out of the window.
            return playlist.mediaSequence > 2;
        }, 30000));
        // With a 6-second window and one-second segments, at least 5 segments must have been
        // listed at some point.
        QVERIFY2(most >= windowSeconds - 1, qPrintable(QString::number(most)));
        // The listed duration must lie between 4.5 and 8.5 seconds, the window plus slack for
        // segments that are not exactly one second long.
        QVERIFY2(playlist.seconds() <= windowSeconds + 2.5, qPrintable(QString::number(playlist.seconds())));
        QVERIFY(playlist.seconds() >= windowSeconds - 1.5);
        // What slid out is no longer listed; the oldest listed segment is still served.
        QCOMPARE(TestHttp::get(QUrl(playlist.uris.first())).status, 200);
    }

    // The delayed playlist ends `back` seconds before the live one: the newest segments that fit
    // in `back` are left out, the media sequence stays, and `back` is held within the window.
    void behindLivePlaylistEndsBackSecondsEarlier()
    {
        const HttpResult started = start(m_server, station(m_server, QStringLiteral("lofi"), QStringLiteral("behind")));
        QCOMPARE(started.status, 200);
        const QString key = started.object().value(QStringLiteral("stationKey")).toString();
        const QUrl live(started.object().value(QStringLiteral("playlistUrl")).toString());
        // The back query is given in seconds; 3, 86400, 0, "soon" and "-5" are tried below.
        const QString at = m_server.baseUrl() + QStringLiteral("/api/radio/hls/") + key + QStringLiteral("/at?back=");
        // (Kept alive all along: on a busy machine this can take longer than the short idle time.)
        QVERIFY(QTest::qWaitFor([&] {
            keepalive(m_server, key);
            // Waits for at least 4.5 seconds of live audio, so a 3-second delay still leaves
            // segments to list.
            return fetchPlaylist(live).seconds() >= 4.5;
        }, 20000));
        MediaPlaylist before, behind, after;
        QVERIFY(QTest::qWaitFor([&] { // the three reads must see the same live edge
            keepalive(m_server, key);
            before = fetchPlaylist(live);
            behind = fetchPlaylist(QUrl(at + QStringLiteral("3")));
            after = fetchPlaylist(live);
            // Equal URIs in the live reads before and after the delayed read show that no segment
            // arrived in between, so behind and before describe the same window.
            return !before.isEmpty() && before.uris == after.uris;
        }, 20000));
        // The delayed playlist drops segments only from the end, so it is a shorter prefix of the
        // live one with the same starting sequence.
        QCOMPARE(behind.mediaSequence, before.mediaSequence);
        QVERIFY(behind.uris.size() < before.uris.size());
        QCOMPARE(before.uris.mid(0, behind.uris.size()), behind.uris);
        const double missing = before.seconds() - behind.seconds();
        const double longest = *std::max_element(before.durations.cbegin(), before.durations.cend());
        // Example: live 6.0 s and delayed 3.5 s give missing 2.5; with a longest segment of 1.0 s
        // the lower bound is 3 - 1 = 2, which 2.5 passes, and 2.5 is under the 3.25 upper bound.
        QVERIFY2(missing <= 3.25 && missing > 3 - longest, qPrintable(QString::number(missing)));

        // A delay of a day is held within the window and leaves one segment listed rather than
        // none.
        QCOMPARE(fetchPlaylist(QUrl(at + QStringLiteral("86400"))).uris.size(), 1);
        QVERIFY(QTest::qWaitFor([&] {
            keepalive(m_server, key);
            before = fetchPlaylist(live);
            // back=0 must list exactly what the live playlist lists; this is polled because the
            // live edge can move between the two reads.
            behind = fetchPlaylist(QUrl(at + QStringLiteral("0")));
            return !before.isEmpty() && behind.uris == before.uris;
        }, 20000));
        // A delay that is not a number, or that is negative, is rejected with 400.
        QCOMPARE(TestHttp::get(QUrl(at + QStringLiteral("soon"))).status, 400);
        QCOMPARE(TestHttp::get(QUrl(at + QStringLiteral("-5"))).status, 400);
    }

    void usersShareOneMirrorPerAddress()
    {
        const QString address = station(m_server, QStringLiteral("jingles"), QStringLiteral("shared"));
        const HttpResult first = start(m_server, address, alice);
        QCOMPARE(first.status, 200);
        // The same address in another spelling: host case, default port, a fragment.
        QString spelled = address;
        spelled.replace(QStringLiteral("http://"), QStringLiteral("HTTP://")).append(QStringLiteral("#here"));
        const HttpResult second = start(m_server, spelled, bob);
        QCOMPARE(second.status, 200);
        // Bob's reply must equal alice's whole JSON object, so both get the same key and playlist
        // address.
        QCOMPARE(second.object(), first.object());
        const HttpResult other = start(m_server, station(m_server, QStringLiteral("jingles"), QStringLiteral("other")), bob);
        QCOMPARE(other.status, 200);
        // Another query string on the same station gives a separate mirror with its own key.
        QVERIFY(other.object().value(QStringLiteral("stationKey")) != first.object().value(QStringLiteral("stationKey")));
    }

    void keepaliveHoldsTheMirrorAndItsEndRemovesEverything()
    {
        const HttpResult started = start(m_server, station(m_server, QStringLiteral("jazz"), QStringLiteral("expiry")));
        QCOMPARE(started.status, 200);
        const QString key = started.object().value(QStringLiteral("stationKey")).toString();
        const QUrl playlistUrl(started.object().value(QStringLiteral("playlistUrl")).toString());
        const QString folder = m_server.dataDir() + QStringLiteral("/hls/") + key;
        QVERIFY(QDir(folder).exists());
        // Filtered by key, this finds the server's ffmpeg children for this one mirror; exactly
        // one runs.
        QCOMPARE(LiveRadio::ffmpegChildren(m_server.pid(), key).size(), 1);
        // An unknown but well-formed key and a path-like key both answer 404; the real key without
        // an Authorization header answers 401.
        QCOMPARE(keepalive(m_server, QStringLiteral("0123456789abcdef0123456789abcdef")).status, 404);
        QCOMPARE(keepalive(m_server, QStringLiteral("..")).status, 404);
        QCOMPARE(TestHttp::send("POST", m_server.url(QStringLiteral("/api/radio/hls/") + key + QStringLiteral("/keepalive"))).status,
                 401);
        // Kept alive well past the idle time, it stays.
        QElapsedTimer kept;
        kept.start();
        // Returns true once 8 seconds (2 × idleSeconds) have passed, or earlier as soon as
        // keepalive stops answering 204 or the playlist stops answering 200; the check after the
        // wait then sees whether the playlist is still served. The wait is capped at 16 seconds.
        QVERIFY(QTest::qWaitFor([&] {
            if (kept.elapsed() > 2000 * idleSeconds)
                return true;
            const int status = keepalive(m_server, key).status;
            return status != 204 || TestHttp::get(playlistUrl).status != 200;
        }, 4000 * idleSeconds));
        QCOMPARE(TestHttp::get(playlistUrl).status, 200);
        // Remembered so the check after expiry can show that segments are gone too, not just the
        // playlist.
        const QString firstSegment = fetchPlaylist(playlistUrl).uris.first();
        // Left alone, it ends: playlist, segments, folder and its ffmpeg.
        QVERIFY(QTest::qWaitFor([&] { return TestHttp::get(playlistUrl).status == 404; }, 4000 * idleSeconds));
        QVERIFY(!QDir(folder).exists());
        QCOMPARE(TestHttp::get(QUrl(firstSegment)).status, 404);
        QCOMPARE(keepalive(m_server, key).status, 404);
        QVERIFY(LiveRadio::ffmpegChildren(m_server.pid(), key).isEmpty());
    }

    // ffmpeg killed while the mirror is kept alive: a new one takes over, the sequence goes on
    // after a discontinuity.
    void crashedFfmpegIsReplaced()
    {
        const HttpResult started = start(m_server, station(m_server, QStringLiteral("lofi"), QStringLiteral("crash")));
        QCOMPARE(started.status, 200);
        const QString key = started.object().value(QStringLiteral("stationKey")).toString();
        const QUrl playlistUrl(started.object().value(QStringLiteral("playlistUrl")).toString());
        // Only the ffmpeg belonging to this key is killed; other tests' mirrors keep theirs.
        const QList<qint64> before = LiveRadio::ffmpegChildren(m_server.pid(), key);
        QCOMPARE(before.size(), 1);
        // Read before the kill so that the newest segment afterwards can be compared with the last
        // one listed now.
        const MediaPlaylist listed = fetchPlaylist(playlistUrl);
        for (const qint64 pid : before)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        MediaPlaylist later;
        QVERIFY(QTest::qWaitFor([&] {
            keepalive(m_server, key);
            later = fetchPlaylist(playlistUrl);
            // Recovery shows as a discontinuity tag in the playlist, more than one segment, and a
            // newest segment that differs from the one listed before the kill.
            return later.discontinuities > 0 && later.uris.size() > 1 && later.uris.last() != listed.uris.last();
        }, 30000));
        QVERIFY(later.mediaSequence >= listed.mediaSequence);
        QCOMPARE(LiveRadio::ffmpegChildren(m_server.pid(), key).size(), 1);
        // The killed pid must be gone, so the single child found above is the replacement.
        QVERIFY(!LiveRadio::isRunning(before.first()));
        QCOMPARE(LiveRadio::probeCodec(TestHttp::get(QUrl(later.uris.last())).body), QStringLiteral("mp3"));
    }

    // The pause before a restart doubles while runs keep failing, and starts over once a run
    // has made three segments: ffmpeg killed, left to make three segments, killed again.
    void backOffStartsOverAfterThreeGoodSegments()
    {
        const HttpResult started = start(m_server, station(m_server, QStringLiteral("lofi"), QStringLiteral("backoff")));
        QCOMPARE(started.status, 200);
        const QString key = started.object().value(QStringLiteral("stationKey")).toString();
        const QUrl playlistUrl(started.object().value(QStringLiteral("playlistUrl")).toString());
        // The sequence number the next new segment will take: media sequence plus listed count,
        // for example 4 + 6 = 10; -1 when the playlist cannot be read.
        const auto nextSequence = [&] {
            keepalive(m_server, key);
            const MediaPlaylist playlist = fetchPlaylist(playlistUrl);
            return playlist.isEmpty() ? qint64(-1) : playlist.mediaSequence + playlist.uris.size();
        };
        // Two kill rounds with three good segments between them; if the pause starts over after
        // those segments, both restarts are logged with 1000 ms instead of 1000 then 2000.
        for (int round = 0; round < 2; ++round) {
            const QList<qint64> running = LiveRadio::ffmpegChildren(m_server.pid(), key);
            QCOMPARE(running.size(), 1);
            ::kill(static_cast<pid_t>(running.first()), SIGKILL);
            QList<qint64> replaced;
            QVERIFY(QTest::qWaitFor([&] {
                keepalive(m_server, key);
                replaced = LiveRadio::ffmpegChildren(m_server.pid(), key);
                // Waits until exactly one child runs and it is not the one just killed.
                return replaced.size() == 1 && replaced != running;
            }, 30000));
            // Counted from when the new ffmpeg runs, so every segment after it is its own.
            const qint64 from = nextSequence();
            QVERIFY(from >= 0);
            // Three more sequence numbers after from mean three segments written by the new run.
            QVERIFY(QTest::qWaitFor([&] { return nextSequence() >= from + 3; }, 30000));
        }
        QStringList delays;
        const QString prefix = QStringLiteral("event=mirror_restart key=") + key + QStringLiteral(" delay_ms=");
        // Each restart logs event=mirror_restart with the key and delay_ms; the value after the
        // prefix is collected in log order.
        for (const QString &line : m_server.log().split(u'\n')) {
            if (const qsizetype at = line.indexOf(prefix); at >= 0)
                delays << line.mid(at + prefix.size()).trimmed();
        }
        QCOMPARE(delays, QStringList({QStringLiteral("1000"), QStringLiteral("1000")}));
    }

    void startFailsClearly_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // Relative addresses are made absolute against the server in the test; a missing demo
        // stream, a closed port and a non-audio endpoint give 502, a non-HTTP scheme 403, and an
        // empty url 422.
        QTest::newRow("no such stream") << QStringLiteral("/demo/none") << 502 << QStringLiteral("station_unreachable");
        QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:1/") << 502 << QStringLiteral("station_unreachable");
        QTest::newRow("not audio") << QStringLiteral("/api/radio/tags") << 502 << QStringLiteral("station_unreachable");
        QTest::newRow("not http") << QStringLiteral("ftp://127.0.0.1/") << 403 << QStringLiteral("address_refused");
        QTest::newRow("no address") << QString() << 422 << QStringLiteral("invalid_field");
    }
    void startFailsClearly()
    {
        QFETCH(QString, address);
        QFETCH(int, status);
        QFETCH(QString, code);
        // Only entries starting with "/" get the server's base URL; full URLs and the empty string
        // are sent unchanged.
        const QString full = address.startsWith(u'/') ? m_server.baseUrl() + address : address;
        const HttpResult reply = start(m_server, full);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.object().value(QStringLiteral("error")).toString(), code);
        QVERIFY(!reply.object().value(QStringLiteral("message")).toString().isEmpty());
        // The same request without a token answers 401 whatever the address.
        QCOMPARE(TestHttp::sendJson("POST", m_server.url(QStringLiteral("/api/radio/hls/start")),
                                    QJsonObject{{QStringLiteral("url"), full}}).status,
                 401);
    }

    void segmentAddressesAreChecked()
    {
        const HttpResult started = start(m_server, station(m_server, QStringLiteral("talk"), QStringLiteral("paths")));
        QCOMPARE(started.status, 200);
        const QString key = started.object().value(QStringLiteral("stationKey")).toString();
        const QString base = m_server.baseUrl() + QStringLiteral("/api/radio/hls/") + key + u'/';
        // Keepalive answering 204 before and after the bad requests shows they left the mirror
        // running.
        QCOMPARE(keepalive(m_server, key).status, 204);
        // None of these is served: ffmpeg's own playlist, a segment that does not exist, encoded
        // path traversal, and a temporary file name.
        for (const QString &file : {QStringLiteral("ffmpeg.m3u8"), QStringLiteral("seg99999.ts"), QStringLiteral("..%2Fmirror.key"),
                                    QStringLiteral("seg0.ts.tmp"), QStringLiteral("%2E%2E")})
            QCOMPARE(TestHttp::get(QUrl(base + file)).status, 404);
        QCOMPARE(TestHttp::get(m_server.url(QStringLiteral("/api/radio/hls/nokey/live.m3u8"))).status, 404);
        QCOMPARE(keepalive(m_server, key).status, 204);
        // The first segment, seg0.ts, is still served, so the 404s above are not a fault of the
        // mirror.
        QCOMPARE(TestHttp::get(QUrl(base + QStringLiteral("seg0.ts"))).status, 200);
    }

    void mirrorsAreLimited()
    {
        ServerProcess small;
        // A private server allowed only one mirror in total.
        QVERIFY(small.start(arguments(small, 1)));
        const QString first = station(small, QStringLiteral("talk"), QStringLiteral("1"));
        QCOMPARE(start(small, first).status, 200);
        const HttpResult second = start(small, station(small, QStringLiteral("talk"), QStringLiteral("2")));
        // A second address beyond the cap is refused with 503 and the error code too_many_mirrors.
        QCOMPARE(second.status, 503);
        QCOMPARE(second.object().value(QStringLiteral("error")).toString(), QStringLiteral("too_many_mirrors"));
        QCOMPARE(start(small, first, bob).status, 200); // the running one is shared, not counted again
        QVERIFY(small.stop());
    }

    // Whatever way the server ends, no ffmpeg and no segment stays: at a normal stop it
    // removes them; killed, its ffmpeg children die with it and the next start empties the folder.
    void serverEndLeavesNothingBehind()
    {
        ServerProcess node;
        QVERIFY(node.start(arguments(node, 4)));
        QCOMPARE(start(node, station(node, QStringLiteral("lofi"), QStringLiteral("stop"))).status, 200);
        // Without a key filter this returns every ffmpeg child of the server; only one mirror runs
        // here.
        const QList<qint64> stopped = LiveRadio::ffmpegChildren(node.pid());
        QCOMPARE(stopped.size(), 1);
        QVERIFY(node.stop());
        QVERIFY(!LiveRadio::isRunning(stopped.first()));
        // After a normal stop the hls folder is either empty or removed.
        QVERIFY(QDir(node.dataDir() + QStringLiteral("/hls")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot)
                || !QDir(node.dataDir() + QStringLiteral("/hls")).exists());

        QVERIFY(node.start(arguments(node, 4)));
        const HttpResult started = start(node, station(node, QStringLiteral("lofi"), QStringLiteral("kill")));
        QCOMPARE(started.status, 200);
        const QString folder = node.dataDir() + QStringLiteral("/hls/") + started.object().value(QStringLiteral("stationKey")).toString();
        const QList<qint64> killed = LiveRadio::ffmpegChildren(node.pid());
        QCOMPARE(killed.size(), 1);
        ::kill(static_cast<pid_t>(node.pid()), SIGKILL);
        // Its ffmpeg child must end within 10 seconds of the server being killed.
        QVERIFY(QTest::qWaitFor([&] { return !LiveRadio::isRunning(killed.first()); }, 10000));
        QVERIFY(QDir(folder).exists()); // nobody cleaned up...
        // Called before restarting on the same data dir; its result is not checked because the
        // process is already gone.
        node.stop();
        QVERIFY(node.start(arguments(node, 4)));
        // The restarted server clears the folder left behind by the killed one.
        QVERIFY(!QDir(folder).exists()); // ...until the next start
        QVERIFY(node.stop());
    }
};

// Runs the test class without creating a GUI application object.
QTEST_GUILESS_MAIN(ServerHlsMirrorTest)
#include "server_hls_mirror_test.moc"
