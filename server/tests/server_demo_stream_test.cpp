// The built-in demo stations as real live streams (e2e: reads a few seconds of audio).
#include "server_process.h"
#include "test_http.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Reads an ICY stream the way players do: audio, one length byte, L*16 bytes of metadata.
class IcyReader {
public:
    // metaint is the icy-metaint header value, the number of audio bytes between metadata blocks.
    // A value of 0 or less means the stream has no blocks, so every byte counts as audio.
    explicit IcyReader(int metaint)
        : m_metaint(metaint)
    {
    }

    // The state carries over between calls, so a chunk may end anywhere, even inside a metadata
    // block or right before its length byte.
    void feed(const QByteArray &bytes)
    {
        for (const char byte : bytes) {
            // While a block is still owed bytes, every byte goes into it, and the block is parsed
            // after its last byte.
            if (m_blockLeft > 0) {
                m_block.append(byte);
                if (--m_blockLeft == 0)
                    finishBlock();
            } else if (m_metaint <= 0 || m_audioSinceBlock < m_metaint) {
                // Bytes are counted as audio until metaint of them have passed since the last
                // block.
                ++m_audioSinceBlock;
                ++audioBytes;
            } else {
                // The byte after metaint audio bytes is the length byte. A value of 3 announces 48
                // metadata bytes. A value of 0 announces none, so the next byte is audio again.
                m_audioSinceBlock = 0;
                // The cast to unsigned char keeps values above 127 from turning negative, so the
                // largest block is 255 × 16 = 4080 bytes.
                m_blockLeft = static_cast<unsigned char>(byte) * 16;
                m_block.clear();
            }
        }
    }

    QStringList titles;
    qint64 audioBytes = 0;

private:
    void finishBlock()
    {
        // The pattern is non-greedy, so the title ends at the first "';". It is static, so it is
        // compiled once.
        static const QRegularExpression title(QStringLiteral("StreamTitle='(.*?)';"));
        const auto match = title.match(QString::fromUtf8(m_block));
        // A title repeated in consecutive blocks is kept once, so the list records changes of
        // title.
        if (match.hasMatch() && (titles.isEmpty() || titles.last() != match.captured(1)))
            titles << match.captured(1);
    }

    // Never changed after construction; it is read from the response headers.
    int m_metaint;
    // Counts audio bytes since the last block, reset at each length byte.
    qint64 m_audioSinceBlock = 0;
    // Counts the metadata bytes still owed to the current block; 0 means none is open.
    int m_blockLeft = 0;
    QByteArray m_block;
};

// status stays 0 if no headers arrived. bytesPerSecondAfterBurst stays 0 if the listen ended
// before the one-second mark.
struct StreamCapture {
    int status = 0;
    QByteArray metaint;
    QByteArray contentType;
    QStringList titles;
    qint64 audioBytes = 0;
    double bytesPerSecondAfterBurst = 0;
};

// Listens for `seconds`; the rate is measured from the end of the first second,
// after the server's initial burst.
StreamCapture listen(const QUrl &url, bool askForTitles, double seconds)
{
    // reply is declared after network, so it is destroyed first, while its manager still exists.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Asks the server to interleave ICY metadata blocks with the audio.
    if (askForTitles)
        request.setRawHeader("Icy-MetaData", "1");
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    StreamCapture capture;
    // Created only once the headers arrive, because the block interval comes from them.
    std::unique_ptr<IcyReader> reader;
    QElapsedTimer clock;
    // -1 marks that the one-second mark has not been taken yet.
    qint64 audioAtMark = -1;
    double markSeconds = 0;
    // Runs when the response headers arrive. The clock starts here, so the one-second mark counts
    // from the response rather than from the request.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, [&] {
        capture.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        capture.metaint = reply->rawHeader("icy-metaint");
        capture.contentType = reply->rawHeader("Content-Type");
        reader = std::make_unique<IcyReader>(capture.metaint.toInt());
        clock.start();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
        // Returns without reading, so bytes that arrive before the headers stay buffered in the
        // reply for the next readyRead.
        if (!reader)
            return;
        reader->feed(reply->readAll());
        // The first readyRead at or after 1000 ms records the audio count and the exact time, so
        // the initial burst falls before the mark.
        if (audioAtMark < 0 && clock.elapsed() >= 1000) {
            audioAtMark = reader->audioBytes;
            markSeconds = clock.nsecsElapsed() / 1e9;
        }
    });
    QEventLoop loop;
    // The loop ends after `seconds` or when the reply finishes, whichever comes first.
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (reader) {
        capture.titles = reader->titles;
        capture.audioBytes = reader->audioBytes;
        // Example: a 7.5 s listen with the mark at 1.02 s gives a span of about 6.48 s. 103680
        // audio bytes over that span is 16000 B/s, or 128 kbps.
        const double span = clock.nsecsElapsed() / 1e9 - markSeconds;
        if (audioAtMark >= 0 && span > 0)
            capture.bytesPerSecondAfterBurst = (reader->audioBytes - audioAtMark) / span;
    }
    // The stream never ends by itself, so it is aborted before the reply is destroyed.
    reply->abort();
    return capture;
}

} // namespace

class ServerDemoStreamTest : public QObject {
    Q_OBJECT

private:
    // One server is shared by every test here, on an SQLite file in its scratch directory.
    ServerProcess m_server;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start({QStringLiteral("--database"),
                                QStringLiteral("sqlite:") + m_server.scratchDir() + QStringLiteral("/db.sqlite")}));
    }

    void cleanupTestCase() { QVERIFY(m_server.stop()); }

    void titlesChangeAtEveryTrackAtTheRealBitrate()
    {
        // Listens for 7.5 s with metadata requested; within that time the stream must show at
        // least two different titles.
        const StreamCapture capture = listen(m_server.url(QStringLiteral("/demo/jingles")), true, 7.5);
        QCOMPARE(capture.status, 200);
        QCOMPARE(capture.contentType, QByteArray("audio/mpeg"));
        QVERIFY(capture.metaint.toInt() > 0);
        QVERIFY2(capture.titles.size() >= 2, qPrintable(capture.titles.join(u'|')));
        QVERIFY(capture.titles.at(0) != capture.titles.at(1));
        QVERIFY(capture.titles.first().startsWith(u"Jingle "));
        // Bytes per second × 8 / 1000 gives kbps, which must fall strictly between 115.2 and
        // 140.8, within 10% of 128.
        const double kbps = capture.bytesPerSecondAfterBurst * 8 / 1000;
        QVERIFY2(kbps > 128 * 0.9 && kbps < 128 * 1.1, qPrintable(QString::number(kbps)));
    }

    // Two rows: an MP3 station heard without asking for metadata, and an Ogg station heard while
    // asking. Neither may send icy-metaint.
    void noMetadataUnlessAskedOrForTitlelessStation_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("askForTitles");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("MP3 without Icy-MetaData") << QStringLiteral("/demo/lofi") << false << QByteArray("audio/mpeg");
        QTest::newRow("Ogg station never sends titles") << QStringLiteral("/demo/classical") << true << QByteArray("application/ogg");
    }
    void noMetadataUnlessAskedOrForTitlelessStation()
    {
        QFETCH(QString, path);
        QFETCH(bool, askForTitles);
        QFETCH(QByteArray, contentType);
        const StreamCapture capture = listen(m_server.url(path), askForTitles, 1.5);
        QCOMPARE(capture.status, 200);
        QCOMPARE(capture.contentType, contentType);
        QVERIFY(capture.metaint.isEmpty());
        // With no metaint, the reader counts every byte as audio, so over 1000 bytes in 1.5 s
        // shows the stream is flowing.
        QVERIFY(capture.audioBytes > 1000);
    }

    void freshCatalogueListsPlayableDemoStations()
    {
        const HttpResult reply = TestHttp::get(m_server.url(QStringLiteral("/api/radio/stations/bytag/demo?limit=100")));
        QCOMPARE(reply.status, 200);
        // The demo tag must list at least four stations.
        QVERIFY(reply.array().size() >= 4);
        QSet<QString> codecs;
        for (const QJsonValue &value : reply.array()) {
            const QJsonObject station = value.toObject();
            codecs << station.value(QStringLiteral("codec")).toString();
            const QString address = station.value(QStringLiteral("url_resolved")).toString();
            // Each station's resolved address must be under this server's own /demo/ path.
            QVERIFY2(address.startsWith(m_server.baseUrl() + QStringLiteral("/demo/")), qPrintable(address));
            const HttpResult icon = TestHttp::get(QUrl(station.value(QStringLiteral("favicon")).toString()));
            QCOMPARE(icon.status, 200);
            QCOMPARE(icon.header("Content-Type"), QByteArray("image/svg+xml"));
        }
        // The codec set must include both MP3 and AAC stations.
        QVERIFY(codecs.contains(QStringLiteral("MP3")) && codecs.contains(QStringLiteral("AAC")));
        // An unknown demo station gets 404 rather than a stream.
        QCOMPARE(TestHttp::get(m_server.url(QStringLiteral("/demo/no-such-station"))).status, 404);
    }

    // Nodes behind one load balancer share the catalogue: a node that starts must not move the
    // demo stations to its own address for the others.
    void nodesSharingACatalogueEachAnswerWithTheirOwnAddress()
    {
        // A separate database file, so the shared-catalogue check does not depend on the shared
        // server's database.
        const QString database = QStringLiteral("sqlite:") + m_server.scratchDir() + QStringLiteral("/shared.sqlite");
        const auto startNode = [&](ServerProcess &node, const QString &publicUrl) {
            return node.start({QStringLiteral("--database"), database, QStringLiteral("--public-url"), publicUrl});
        };
        // Collects all four address fields of every demo station as that node answers them.
        const auto demoAddresses = [](ServerProcess &node) {
            QStringList addresses;
            const HttpResult reply = TestHttp::get(node.url(QStringLiteral("/api/radio/stations/bytag/demo?limit=100")));
            for (const QJsonValue &value : reply.array()) {
                for (const char *key : {"url", "url_resolved", "favicon", "homepage"})
                    addresses << value[QLatin1String(key)].toString();
            }
            return addresses;
        };
        const auto allBelow = [](const QStringList &addresses, const QString &base) {
            return !addresses.isEmpty()
                && std::all_of(addresses.cbegin(), addresses.cend(), [&](const QString &a) { return a.startsWith(base + u'/'); });
        };
        ServerProcess first;
        QVERIFY(startNode(first, QStringLiteral("https://node-a.example")));
        QVERIFY(allBelow(demoAddresses(first), QStringLiteral("https://node-a.example")));
        ServerProcess second;
        QVERIFY(startNode(second, QStringLiteral("https://node-b.example")));
        QVERIFY(allBelow(demoAddresses(second), QStringLiteral("https://node-b.example")));
        // Checked again after the second node starts: that start must not have moved the first
        // node's addresses.
        QVERIFY(allBelow(demoAddresses(first), QStringLiteral("https://node-a.example")));
    }
};

// Builds main() around a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ServerDemoStreamTest)
#include "server_demo_stream_test.moc"
