// The station's own title reader on virtual time against a real loopback server: a
// connection that never gives a title is not opened again, however long one waits; one
// that gave titles and then ended is.
#include "core/virtual_scheduler.h"
#include "platform/network_http_client.h"
#include "providers/station_titles.h"

#include "test_http_server.h"

#include "test_data.h"

#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

class StationTitlesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    std::unique_ptr<TestHttpServer> server;
    QList<std::shared_ptr<ResponseStream>> streams;

    // Five minutes in steps shorter than the reader's pause, so a retry would show. Each step
    // lets the loopback connections move on (real time, no timer waited for): a connection's
    // end must reach the reader before the clock passes the pause it would arm.
    void waitFiveMinutes()
    {
        for (auto waited = 0s; waited < 5min; waited += 5s) {
            time->scheduler.advance(5s);
            QTest::qWait(10);
        }
    }

private Q_SLOTS:
    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        streams.clear();
    }
    void cleanup()
    {
        server.reset();
        streams.clear();
        time.reset();
    }

    void aConnectionWithoutTitlesIsNotOpenedAgain_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<HttpHeaders>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("titles");
        QTest::addColumn<int>("connections");
        const QByteArray titled = testData(QStringLiteral("icy/titles_metaint1024.bin"));
        const QByteArray playlist = testData(QStringLiteral("hls/mirror_live.m3u8"));
        QTest::addRow("no icy-metaint: the audio has no titles")
            << u"/live.mp3"_qs << 200 << HttpHeaders{{"Content-Type", "audio/mpeg"}} << titled << 0 << 1;
        QTest::addRow("404") << u"/gone.mp3"_qs << 404 << HttpHeaders{{"Content-Type", "text/plain"}} << QByteArray("gone") << 0 << 1;
        QTest::addRow("an .m3u8 address: a playlist, not a stream")
            << u"/live/index.m3u8"_qs << 200 << HttpHeaders{{"Content-Type", "application/vnd.apple.mpegurl"}} << playlist << 0 << 1;
        // The contrast: a stream that gave titles and ended is opened again after the pause.
        QTest::addRow("titles, then the end: opened again")
            << u"/live.mp3"_qs << 200 << HttpHeaders{{"Content-Type", "audio/mpeg"}, {"icy-metaint", "1024"}} << titled << 4 << -1;
    }
    void aConnectionWithoutTitlesIsNotOpenedAgain()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(HttpHeaders, headers);
        QFETCH(QByteArray, body);
        QFETCH(int, titles);
        QFETCH(int, connections);
        server->route("GET", path, [&](const RecordedRequest &) {
            // Each connection sends its body and then ends, as a station that goes away.
            auto stream = std::make_shared<ResponseStream>();
            stream->write(body);
            stream->close();
            streams.append(stream);
            return ScriptedReply{.status = status, .headers = headers, .stream = stream};
        });
        QStringList received;
        StationTitles reader(std::make_shared<NetworkHttpClient>(), server->url(path),
                             [&](const QString &title) { received.append(title); });
        QTRY_COMPARE(server->requests().size(), 1);
        waitFiveMinutes();
        if (connections >= 0) {
            QCOMPARE(server->requests().size(), connections);
            QCOMPARE(received.size(), titles);
        } else {
            // Once every 15 s pause plus the time each connection takes: many, not one.
            QVERIFY2(server->requests().size() >= 5, qPrintable(QString::number(server->requests().size())));
            QVERIFY(received.size() >= titles * 2);
        }
    }
};

QTEST_GUILESS_MAIN(StationTitlesTest)
#include "station_titles_test.moc"
