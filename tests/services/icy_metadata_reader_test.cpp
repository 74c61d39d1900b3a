/*
 * These tests run IcyMetadataReader against a local TestHttpServer. titleStream makes a GET
 * request and returns a shared IcyTitleChannel, which emits titleReceived for each new title and
 * closed once when the transfer ends. Each scripted reply takes its headers from streamReply and
 * its body from a ResponseStream that the test writes, closes or drops. init and cleanup build a
 * fresh server and reader for every test, and cleanup destroys the reader before the server.
 */
#include "services/icy_metadata_reader.h"

#include "platform/network_http_client.h"

#include "test_http_server.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using test::ResponseStream;
using test::ScriptedReply;

namespace {

// metaint 1024; blocks: a title with an address, the same again, an empty block, a second
// title, a block without a title, a Latin-1 title, an empty title.
QByteArray framedBody()
{
    // HALCYRA_TEST_DATA comes from the build. qFatal stops the run rather than letting tests
    // continue with an empty body.
    QFile file(QStringLiteral(HALCYRA_TEST_DATA "/icy/titles_metaint1024.bin"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture");
    return file.readAll();
}

ScriptedReply streamReply(const std::shared_ptr<ResponseStream> &stream, const QByteArray &metaint)
{
    ScriptedReply reply;
    reply.headers = {{"Content-Type", "audio/mpeg"}, {"icy-name", "Test Radio"}};
    // The icy-metaint header is only added when a value is given, so an empty metaint leaves the
    // header out entirely.
    if (!metaint.isEmpty())
        reply.headers.append({"icy-metaint", metaint});
    reply.stream = stream;
    return reply;
}

} // namespace

class IcyMetadataReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        server = std::make_unique<test::TestHttpServer>();
        QVERIFY(server->listen());
        reader = std::make_unique<IcyMetadataReader>(std::make_shared<NetworkHttpClient>());
    }
    void cleanup()
    {
        // The reader is reset first so that its transfer ends while the server still exists.
        reader.reset();
        server.reset();
    }

    void titlesOfAStreamArriveOnceEachAndTheEndClosesTheChannel()
    {
        auto stream = std::make_shared<ResponseStream>();
        server->route("GET", QStringLiteral("/live"), streamReply(stream, "1024"));
        const QByteArray body = framedBody();
        // Sent in uneven pieces, as a network would deliver it.
        for (qsizetype at = 0; at < body.size(); at += 777)
            stream->write(body.mid(at, 777));
        auto channel = reader->titleStream(server->url(QStringLiteral("/live")));
        QSignalSpy titles(channel.get(), &IcyTitleChannel::titleReceived);
        QSignalSpy closed(channel.get(), &IcyTitleChannel::closed);
        // QTRY_COMPARE keeps the event loop running until the count matches. Seven blocks give
        // four titles: the repeat, the empty block and the titleless block give none, and the
        // final empty title counts because it differs from the one before it.
        QTRY_COMPARE(titles.size(), 4);
        QCOMPARE(titles.at(0).at(0).toString(), QStringLiteral("Artist - Song"));
        QCOMPARE(titles.at(1).at(0).toString(), QStringLiteral("Second Artist - Other Song"));
        QCOMPARE(titles.at(2).at(0).toString(), QStringLiteral("Caf") + QChar(0xFFFD) + QStringLiteral(" Latin"));
        QCOMPARE(titles.at(3).at(0).toString(), QString());
        // The request must ask for in-band metadata.
        QCOMPARE(server->requests().first().header("Icy-MetaData"), QByteArray("1"));
        QCOMPARE(closed.size(), 0);
        // The channel only closes when the server ends the body.
        stream->close();
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(channel->isClosed());
    }

    void connectionsThatCarryNoTitlesEndTheChannel_data()
    {
        QTest::addColumn<QByteArray>("metaint");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("dropMidBody");
        QTest::addRow("no icy-metaint") << QByteArray() << 200 << false;
        QTest::addRow("icy-metaint not a number") << QByteArray("lots") << 200 << false;
        // A metaint of zero is treated like a missing or non-numeric header: the channel closes
        // with no titles.
        QTest::addRow("icy-metaint zero") << QByteArray("0") << 200 << false;
        QTest::addRow("404") << QByteArray("1024") << 404 << false;
        QTest::addRow("connection cut mid-body") << QByteArray("1024") << 200 << true;
    }
    void connectionsThatCarryNoTitlesEndTheChannel()
    {
        QFETCH(QByteArray, metaint);
        QFETCH(int, status);
        QFETCH(bool, dropMidBody);
        auto stream = std::make_shared<ResponseStream>();
        ScriptedReply reply = streamReply(stream, metaint);
        reply.status = status;
        server->route("GET", QStringLiteral("/live"), reply);
        // Only 1050 bytes are written: 1024 audio bytes, the length byte, then part of a block, so
        // even a valid metaint gives no title.
        stream->write(framedBody().left(1050));  // the first block claims more bytes than arrive
        auto channel = reader->titleStream(server->url(QStringLiteral("/live")));
        QSignalSpy titles(channel.get(), &IcyTitleChannel::titleReceived);
        QSignalSpy closed(channel.get(), &IcyTitleChannel::closed);
        // The connection is dropped only after it exists, plus 50 ms, so the cut falls mid-body.
        if (dropMidBody) {
            QTRY_VERIFY(stream->isConnected());
            QTest::qWait(50);
            stream->drop();
        }
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(titles.size(), 0);
        // It does not try again by itself.
        QTest::qWait(100);
        // Exactly one request after 100 ms shows the reader does not reconnect.
        QCOMPARE(server->requests().size(), 1);
    }

    void closingAbortsTheTransfer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("close") << QStringLiteral("close");
        QTest::addRow("channel cancelled") << QStringLiteral("cancel");
        QTest::addRow("a new title stream") << QStringLiteral("restart");
        QTest::addRow("reader destroyed") << QStringLiteral("destroy");
    }
    void closingAbortsTheTransfer()
    {
        QFETCH(QString, how);
        auto stream = std::make_shared<ResponseStream>();
        server->route("GET", QStringLiteral("/live"), streamReply(stream, "1024"));
        // 2000 bytes are enough to reach the first title.
        stream->write(framedBody().left(2000));
        auto channel = reader->titleStream(server->url(QStringLiteral("/live")));
        QSignalSpy titles(channel.get(), &IcyTitleChannel::titleReceived);
        QSignalSpy closed(channel.get(), &IcyTitleChannel::closed);
        QTRY_COMPARE(titles.size(), 1);
        std::shared_ptr<IcyTitleChannel> next;
        if (how == u"close") {
            reader->close();
            // A second close must not emit closed again; the check below expects exactly one.
            reader->close();
        } else if (how == u"cancel") {
            channel->cancel();
        } else if (how == u"restart") {
            // Opening a new title stream closes the previous channel but not the new one.
            next = reader->titleStream(server->url(QStringLiteral("/live")));
        } else {
            reader.reset();
        }
        // closed is checked without waiting, so every way of closing must emit it before
        // returning.
        QCOMPARE(closed.size(), 1);
        // The server sees the connection go.
        QTRY_VERIFY_WITH_TIMEOUT(!stream->isConnected() || how == u"restart", 3000);
        // The rest of the body is sent after closing and must bring no further title on the old
        // channel.
        stream->write(framedBody().mid(2000));
        QTest::qWait(100);
        QCOMPARE(titles.size(), 1);
        // After a restart, the new channel stays open and the server sees a second request.
        if (next) {
            QVERIFY(!next->isClosed());
            QTRY_COMPARE(server->requests().size(), 2);
        }
    }

private:
    std::unique_ptr<test::TestHttpServer> server;
    std::unique_ptr<IcyMetadataReader> reader;
};

QTEST_GUILESS_MAIN(IcyMetadataReaderTest)
#include "icy_metadata_reader_test.moc"
