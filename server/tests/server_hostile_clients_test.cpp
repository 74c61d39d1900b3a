// The HTTP front against clients that misbehave: slow heads, idle and excess
// connections, no free file descriptors, pipelining, pushed and oversized bytes.
#include "fake_identity_provider.h"
#include "multipart_body.h"
#include "raw_http.h"
#include "server_process.h"
#include "test_http.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/file.h>

namespace {

// Builds a raw request head. extra must be whole header lines, each ending in CRLF, because the
// final CRLF closes the head: get("/x") gives the request line, the Host line and an empty line.
QByteArray get(const QByteArray &path, const QByteArray &extra = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// Metadata for a recording upload. The tests pass the same id as in the request path, and
// startedAt is fixed, so uploads differ only by their id.
QJsonObject recordingMetadata(const QString &id)
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("startedAt"), QStringLiteral("2026-12-14T09:05:07.123")}};
}

// The bodies of uploads on disk, named ones and those the server is still receiving (Qt's
// temporary files have no name until asked for one: they show only among its open files).
QStringList uploadBodies(const ServerProcess &server)
{
    const QString folder = server.dataDir() + QStringLiteral("/uploads");
    // Hidden is included so that bodies whose names start with a dot are counted too.
    QStringList bodies = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Linux only: the server's descriptors are read from /proc. A file open in the upload folder
    // but not listed by name is reported with a 'receiving: ' prefix and its full path, so a
    // failed comparison with an empty list shows what is still held.
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(server.pid()));
    for (const QString &fd : descriptors.entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(fd));
        if (target.startsWith(folder + u'/') && !bodies.contains(QFileInfo(target).fileName()))
            bodies << QStringLiteral("receiving: ") + target;
    }
    return bodies;
}


// A station that sends a long MP3 as fast as the reader takes it, as a plain file server would.
class FileStation : public QObject {
public:
    // Each socket is answered once per connection. Its 'sent' property both marks the reply as
    // begun and counts the audio bytes written. The reply starts only once the head's blank line
    // shows within the first 16 KiB, so a head spread over several reads is waited for, and a
    // larger one is never answered.
    explicit FileStation(QByteArray audio)
        : m_audio(std::move(audio))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // peek leaves the bytes unread, so each readyRead looks at the whole head
                    // again from its start.
                    if (socket->property("sent").isValid() || !socket->peek(16 * 1024).contains("\r\n\r\n"))
                        return;
                    socket->setProperty("sent", qint64(0));
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n");
                    pump(socket);
                });
                // Each flush to the kernel tops the queue up again, so the sending rate follows
                // the reader.
                connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { pump(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Listens on loopback at a port the system picks. url() gives a usable address only after a
    // successful start.
    bool start() { return m_server.listen(QHostAddress::LocalHost); }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + path; }

private:
    // Writes 64 KiB pieces while less than 256 KiB waits to be sent, so just under 320 KiB at most
    // is queued. From an empty queue, with audio left, it writes four pieces. Once all audio is
    // written and flushed, the station disconnects, ending the response as its Connection: close
    // header announced.
    void pump(QTcpSocket *socket)
    {
        qint64 sent = socket->property("sent").toLongLong();
        while (socket->bytesToWrite() < 256 * 1024 && sent < m_audio.size()) {
            const qint64 piece = qMin<qint64>(64 * 1024, m_audio.size() - sent);
            socket->write(m_audio.constData() + sent, piece);
            sent += piece;
        }
        socket->setProperty("sent", sent);
        if (sent >= m_audio.size() && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_audio;
};

// `minutes` of MP3 (a 30 s tone, repeated: MP3 frames follow each other without a container).
QByteArray longMp3(int minutes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tone.mp3"));
    // The tone is encoded with no Xing frame and no ID3 tag, so copies joined end to end form one
    // unbroken stream of MP3 frames.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=30:sample_rate=22050"), QStringLiteral("-ac"), QStringLiteral("1"),
                  QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("32k"),
                  QStringLiteral("-write_xing"), QStringLiteral("0"), QStringLiteral("-id3v2_version"), QStringLiteral("0"),
                  QStringLiteral("-f"), QStringLiteral("mp3"), file});
    QFile tone(file);
    // Any failure returns empty audio: ffmpeg not starting, taking more than 60 s, exiting with an
    // error, or its file not opening.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0 || !tone.open(QIODevice::ReadOnly))
        return {};
    // Two 30 s copies per minute: longMp3(30) repeats the tone 60 times.
    return tone.readAll().repeated(minutes * 2);
}

// An RSS feed of `items` episodes whose GUIDs are new at every `fetch`.
QByteArray floodFeed(int fetch, int items)
{
    // A GUID is the fetch number, a dash and the item index, for example '3-7' for item 7 of fetch
    // 3. No GUID of one fetch appears in another, while the enclosure addresses repeat between
    // fetches. About 80 bytes per item are reserved up front so the 200,000-item feeds need no
    // regrowth.
    QByteArray xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Flood</title>";
    xml.reserve(items * 80);
    const QByteArray prefix = "<item><guid>" + QByteArray::number(fetch) + '-';
    for (int i = 0; i < items; ++i) {
        const QByteArray number = QByteArray::number(i);
        xml.append(prefix).append(number).append("</guid><enclosure url=\"http://a.example/").append(number).append("\"/></item>");
    }
    return xml + "</channel></rss>";
}

} // namespace

class ServerHostileClientsTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests. The upload test slows its userinfo answers and resets them with a scope
    // guard, so later tests see a prompt provider.
    FakeIdentityProvider m_idp;
    // Started once in initTestCase; tests that need other options start their own ServerProcess
    // instead.
    ServerProcess m_server; // short time-outs, default caps

    // Each server gets its own SQLite file in its own scratch folder, so test servers never share
    // data.
    static QStringList sqliteArguments(ServerProcess &server)
    {
        return {QStringLiteral("--database"), QStringLiteral("sqlite:") + server.scratchDir() + QStringLiteral("/db.sqlite")};
    }

    // A node that takes only tokens issued to the app, asking the provider with `secret`.
    bool startCheckingClients(ServerProcess &server, const QByteArray &secret)
    {
        // The secret reaches the server as a file name, not on the command line. A failed write
        // returns false before any start is tried.
        QFile file(server.scratchDir() + QStringLiteral("/introspection-secret"));
        if (!file.open(QIODevice::WriteOnly) || file.write(secret + '\n') < 0)
            return false;
        file.close();
        return server.start(sqliteArguments(server)
                            + QStringList{QStringLiteral("--idp"), m_idp.issuer(), QStringLiteral("--accepted-client-id"),
                                          QStringLiteral("halcyra-app"), QStringLiteral("--introspection-client-id"),
                                          QString::fromLatin1(FakeIdentityProvider::introspectionClient),
                                          QStringLiteral("--introspection-secret-file"), file.fileName()});
    }

private Q_SLOTS:
    // alice is registered before the provider starts. The 400 ms head time-out and 1500 ms idle
    // time-out suit the tests below: the slow head's 50 ms gaps stay far under the idle limit,
    // while the head as a whole runs past 400 ms.
    void initTestCase()
    {
        m_idp.addToken(QStringLiteral("token-alice"), {QStringLiteral("sub-alice"), QStringLiteral("alice")});
        QVERIFY(m_idp.start());
        QVERIFY(m_server.start(sqliteArguments(m_server)
                               + QStringList{QStringLiteral("--idp"), m_idp.issuer(), QStringLiteral("--header-timeout-ms"),
                                             QStringLiteral("400"), QStringLiteral("--idle-timeout-ms"), QStringLiteral("1500")}));
    }
    void cleanupTestCase() { QVERIFY(m_server.stop()); }

    void slowHeadIsCutOff()
    {
        RawHttpClient client;
        QVERIFY(client.connectTo(m_server.url({})));
        // A slow-loris client: a byte at a time, never the end of the head. Each byte comes well
        // within the idle time-out, so only the head's own time-out can end it.
        const QByteArray head = "GET /api/radio/tags HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        client.write(head);
        // At most 40 bytes, about 2 s. The loop stops as soon as the server has closed the socket.
        for (int i = 0; i < 40 && client.socket().state() == QAbstractSocket::ConnectedState; ++i) {
            client.write("a");
            QTest::qWait(50);
        }
        const QList<RawHttpClient::Response> replies = client.read(1, 5000);
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first().status, 408);
        QVERIFY(client.waitForClose(5000));
    }

    // The request carries no Connection: close, so only the idle time-out can end the connection.
    void idleConnectionIsClosed()
    {
        RawHttpClient client;
        QVERIFY(client.connectTo(m_server.url({})));
        client.write(get("/api/radio/tags"));
        QCOMPARE(client.read(1).value(0).status, 200);
        QVERIFY(client.waitForClose(10000)); // nothing more sent: closed after the idle time-out
    }

    void pipelinedRequestsAreAnsweredInOrder()
    {
        RawHttpClient client;
        QVERIFY(client.connectTo(m_server.url({})));
        // The first needs the identity provider (a round trip), the others answer at once:
        // they must still come back in the order asked.
        client.write(get("/api/my-stations", "Authorization: Bearer token-alice\r\n") + get("/api/radio/nothing")
                     + get("/demo/jingles/favicon.svg") + get("/api/radio/tags", "Connection: close\r\n"));
        // read(4) collects replies in arrival order, so each index checks the request at the same
        // position: the signed-in station list (empty for alice on this node), a 404, the icon by
        // its content type, and the tag list. The last request's Connection: close ends the
        // connection afterwards.
        const QList<RawHttpClient::Response> replies = client.read(4);
        QCOMPARE(replies.size(), 4);
        QCOMPARE(replies.at(0).status, 200);
        QCOMPARE(replies.at(0).body, QByteArray("[]"));
        QCOMPARE(replies.at(1).status, 404);
        QCOMPARE(replies.at(2).header("Content-Type"), QByteArray("image/svg+xml"));
        QCOMPARE(replies.at(3).status, 200);
        QVERIFY(replies.at(3).body.startsWith("[{\"name\""));
        QVERIFY(client.waitForClose(5000));
    }

    // The first bytes arriving show that the stream has begun. Resident memory is measured only
    // then, so the stream's own buffers are part of the baseline.
    void requestsOnAStreamingConnectionAreNotBuffered()
    {
        RawHttpClient client;
        QVERIFY(client.connectTo(m_server.url({})));
        client.write(get("/demo/jingles"));
        QTRY_VERIFY_WITH_TIMEOUT(client.socket().bytesAvailable() > 0, 5000);
        const qint64 before = m_server.residentKiB();
        QVERIFY(before > 0);
        // A never-ending head pushed after the stream began: the server must not keep it.
        const QByteArray chunk = "X-Junk: " + QByteArray(1024 * 1024, 'j') + "\r\n";
        // The push stops at 64 MiB or after 4 s, whichever comes first. At most four 1 MiB chunks
        // wait in the client's queue, so the kernel sets the pace of sending.
        qint64 pushed = 0;
        QElapsedTimer clock;
        clock.start();
        while (pushed < 64LL * 1024 * 1024 && clock.elapsed() < 4000) {
            if (client.socket().bytesToWrite() < 4 * chunk.size()) {
                client.socket().write(chunk);
                pushed += chunk.size();
            }
            client.socket().readAll(); // keep listening, so the stream itself does not stall
            client.socket().waitForBytesWritten(50);
        }
        client.socket().readAll();
        // Growth is in KiB: the bound of 16 * 1024 KiB is 16 MiB, a quarter of what may have been
        // pushed.
        const qint64 grown = m_server.residentKiB() - before;
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("grew by %1 KiB after %2 bytes").arg(grown).arg(pushed)));
    }

    // A listener that takes nothing holds its connection no longer than the idle time-out
    // (1.5 s here), streams included. Its receive buffer is made small, as the kernel would
    // otherwise take several seconds of audio for it before the server could tell.
    void streamNobodyReadsIsClosed()
    {
        RawHttpClient client;
        // Binding first gives a socket whose options can be set before the connection is made, so
        // the small receive buffer applies from the start.
        QVERIFY(client.socket().bind(QHostAddress::LocalHost));
        client.socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        QVERIFY(client.connectTo(m_server.url({})));
        client.write(get("/demo/jingles"));
        QTest::qSleep(2500); // reads nothing: no event loop runs
        // By now the server should have closed the connection, so waitForClose only has to notice
        // it. The request after it shows the node still serves others.
        QVERIFY(client.waitForClose(500));
        QCOMPARE(TestHttp::get(m_server.url(QStringLiteral("/api/radio/tags"))).status, 200);
    }

    void hugeBodyIsCutAtTheLimit_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("with a length") << false;
        QTest::newRow("chunked") << true;
    }
    // The body is 200 MiB, declared up front or sent as chunks. It goes in 256 KiB pieces with at
    // most two queued. Sending stops when the server closes, after 10 s, or as soon as any answer
    // arrives.
    void hugeBodyIsCutAtTheLimit()
    {
        QFETCH(bool, chunked);
        RawHttpClient client;
        QVERIFY(client.connectTo(m_server.url({})));
        const qint64 before = m_server.residentKiB();
        const qint64 total = 200LL * 1024 * 1024;
        client.write("POST /api/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     + (chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                                : "Content-Length: " + QByteArray::number(total) + "\r\n")
                     + "\r\n");
        const QByteArray piece = QByteArray(256 * 1024, 'x');
        // Chunked framing is the size in hex, CRLF, the data and CRLF; 256 KiB is 40000 in hex.
        // sent counts the data only, not the framing.
        const QByteArray chunk = chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece;
        qint64 sent = 0;
        QElapsedTimer clock;
        clock.start();
        while (sent < total && client.socket().state() == QAbstractSocket::ConnectedState && clock.elapsed() < 10000) {
            if (client.socket().bytesToWrite() < 2 * chunk.size()) {
                client.socket().write(chunk);
                sent += piece.size();
            }
            client.socket().waitForBytesWritten(20);
            if (client.socket().bytesAvailable() > 0)
                break; // the answer came
        }
        const QList<RawHttpClient::Response> replies = client.read(1, 5000);
        // Stopping short of the total shows the server answered before taking everything. The
        // checks that follow are the 413, memory growth under 16 MiB and a node that still serves.
        QVERIFY2(sent < total, "the whole body was taken");
        QCOMPARE(replies.value(0).status, 413);
        QVERIFY(m_server.residentKiB() - before < 16 * 1024);
        QCOMPARE(TestHttp::get(m_server.url(QStringLiteral("/api/radio/tags"))).status, 200);
    }

    // A token is written into the provider's request head as it is: one outside the RFC 6750
    // characters is refused before anything is sent, from the header and the address alike.
    void malformedTokensNeverReachTheProvider_data()
    {
        // Each row carries a token with characters a bearer token may not hold: the query escapes
        // stand for CR LF, NUL and space, and the last row puts a comma and a colon in the header.
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("session with a line break") << get("/api/my-stations?session=abc%0D%0AX-Injected:%201");
        QTest::newRow("session with a NUL") << get("/api/my-stations?session=abc%00def");
        QTest::newRow("session with spaces") << get("/api/my-stations?session=abc%20X-Injected:%201");
        QTest::newRow("header with a comma and a colon") << get("/api/my-stations", "Authorization: Bearer abc,X-Injected:1\r\n");
    }
    void malformedTokensNeverReachTheProvider()
    {
        QFETCH(QByteArray, request);
        // The provider's userinfo count must not move, and no request to it may have carried the
        // injected header. A good token on the same node must still work afterwards.
        const int callsBefore = m_idp.userinfoCalls();
        RawHttpClient client;
        QVERIFY(client.connectTo(m_server.url({})));
        client.write(request);
        const RawHttpClient::Response reply = client.read(1).value(0);
        QCOMPARE(reply.status, 401);
        QCOMPARE(m_idp.userinfoCalls(), callsBefore);
        QVERIFY(!m_idp.userinfoSawHeader("X-Injected"));
        QCOMPARE(TestHttp::get(m_server.url(QStringLiteral("/api/my-stations")), "token-alice").status, 200);
    }

    // With a cap of 3, three kept-alive connections fill the address's allowance. The fourth is
    // answered 503 and closed.
    void connectionsAreCappedPerAddress()
    {
        ServerProcess server;
        QVERIFY(server.start(sqliteArguments(server) + QStringList{QStringLiteral("--max-connections-per-address"), QStringLiteral("3")}));
        std::vector<std::unique_ptr<RawHttpClient>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<RawHttpClient>());
            QVERIFY(held.back()->connectTo(server.url({})));
            held.back()->write(get("/api/radio/tags"));
            QCOMPARE(held.back()->read(1).value(0).status, 200); // accepted and kept open
        }
        RawHttpClient extra;
        QVERIFY(extra.connectTo(server.url({})));
        extra.write(get("/api/radio/tags"));
        QCOMPARE(extra.read(1).value(0).status, 503);
        QVERIFY(extra.waitForClose(5000));
        // Dropping one held client closes its connection and frees a place, though the server may
        // see this a little later.
        held.pop_back();
        // Fresh raw connections only: a closed HTTP client's socket may still count for a moment,
        // and each try that is refused is closed by the server, so it never adds to the count.
        const auto tryConnection = [&] {
            auto client = std::make_unique<RawHttpClient>();
            if (!client->connectTo(server.url({})))
                return 0;
            client->write(get("/api/radio/tags"));
            const int status = client->read(1, 5000).value(0).status;
            if (status == 200)
                held.push_back(std::move(client));
            return status;
        };
        // Retries every 20 ms for up to 10 s until the freed place is seen. A successful try is
        // kept in held, so the count is back at 3 for the last check.
        QDeadlineTimer deadline(10000);
        int status = tryConnection();
        while (status != 200 && !deadline.hasExpired()) {
            QTest::qWait(20);
            status = tryConnection();
        }
        QCOMPARE(status, 200); // the freed place is given again
        QCOMPARE(tryConnection(), 503); // and the cap still holds
        QVERIFY(server.stop());
    }

    // With 128 descriptors, 200 connections use them up long before the per-address cap of 1000
    // could apply, so only the descriptor limit is tested. Connection results are not checked, as
    // some may fail.
    void manyConnectionsUnderASmallDescriptorLimit()
    {
        ServerProcess server;
        server.setFileLimit(128);
        QVERIFY(server.start(sqliteArguments(server) + QStringList{QStringLiteral("--max-connections-per-address"), QStringLiteral("1000")}));
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        for (int i = 0; i < 200; ++i) {
            flood.push_back(std::make_unique<QTcpSocket>());
            flood.back()->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(server.url({}).port()));
        }
        for (auto &socket : flood)
            socket->waitForConnected(2000);
        // Those beyond the descriptors are refused, not left hanging: an answer comes even now.
        QCOMPARE(TestHttp::get(server.url(QStringLiteral("/api/radio/tags"))).status, 503);
        // Closing the flood frees descriptors; the server gets up to 15 s to serve again.
        flood.clear();
        QTRY_COMPARE_WITH_TIMEOUT(TestHttp::get(server.url(QStringLiteral("/api/radio/tags"))).status, 200, 15000);
        QVERIFY(server.stop());
    }

    // Anonymous or cheap-to-send requests that cost the service something are limited per client
    // address, with 429 and Retry-After; one client's flood leaves others served.
    void ratesArePerClientAddress()
    {
        ServerProcess server;
        QVERIFY(server.start(sqliteArguments(server)
                             + QStringList{QStringLiteral("--idp"), m_idp.issuer(), QStringLiteral("--feedback-per-minute"),
                                           QStringLiteral("3"), QStringLiteral("--clicks-per-minute"), QStringLiteral("2"),
                                           QStringLiteral("--token-checks-per-minute"), QStringLiteral("3")}));
        const auto send = [&](const QByteArray &request, const QHostAddress &from = QHostAddress::LocalHost) {
            RawHttpClient client;
            if (!client.connectTo(server.url({}), 5000, from))
                return RawHttpClient::Response{};
            client.write(request);
            return client.read(1, 10000).value(0);
        };
        const QByteArray feedbackBody = R"({"message":"hello"})";
        const QByteArray feedback = "POST /api/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                    "Content-Length: " + QByteArray::number(feedbackBody.size()) + "\r\n\r\n" + feedbackBody;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(send(feedback).status, 201);
        const RawHttpClient::Response limited = send(feedback);
        QCOMPARE(limited.status, 429);
        QVERIFY(limited.header("Retry-After").toInt() >= 1);
        QCOMPARE(QJsonDocument::fromJson(limited.body)[QStringLiteral("error")].toString(), QStringLiteral("rate_limited"));
        QCOMPARE(send(feedback, QHostAddress(QStringLiteral("127.0.0.2"))).status, 201); // another client

        const QByteArray click = "POST /api/radio/station/no-such-station/click HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Content-Length: 0\r\n\r\n";
        // A click on an unknown station is answered 404, and the next click from this address is
        // already 429.
        QCOMPARE(send(click).status, 404);
        QCOMPARE(send(click).status, 429);

        // Only tokens the service does not know yet cost a look-up; a known one still works.
        QCOMPARE(send(get("/api/my-stations", "Authorization: Bearer token-alice\r\n")).status, 200);
        QCOMPARE(send(get("/api/my-stations", "Authorization: Bearer forged-1\r\n")).status, 429);
        QCOMPARE(send(get("/api/my-stations", "Authorization: Bearer token-alice\r\n")).status, 200);
        QCOMPARE(send(get("/api/my-stations", "Authorization: Bearer forged-2\r\n"), QHostAddress(QStringLiteral("127.0.0.3"))).status,
                 401);
        QVERIFY(server.stop());
    }

    // At most two stations per account. A third gets 429 with quota_exceeded, but a PUT to an id
    // already held is an update and is answered 200.
    void userStationsHaveAQuotaAndPages()
    {
        ServerProcess server;
        QVERIFY(server.start(sqliteArguments(server) + QStringList{QStringLiteral("--idp"), m_idp.issuer(),
                                                                   QStringLiteral("--max-user-stations"), QStringLiteral("2")}));
        const auto put = [&](const QString &id) {
            const QJsonObject station{{QStringLiteral("name"), id},
                                      {QStringLiteral("url"), QString(QStringLiteral("https://radio.example/") + id)}};
            return TestHttp::sendJson("PUT", server.url(QStringLiteral("/api/my-stations/") + id), station, "token-alice");
        };
        QCOMPARE(put(QStringLiteral("first")).status, 201);
        QCOMPARE(put(QStringLiteral("second")).status, 201);
        const HttpResult over = put(QStringLiteral("third"));
        QCOMPARE(over.status, 429);
        QCOMPARE(over.object()[QStringLiteral("error")].toString(), QStringLiteral("quota_exceeded"));
        QCOMPARE(put(QStringLiteral("first")).status, 200); // changing a kept one is not a new one
        // Lists the stationuuid of each returned station in the order the server returns them; the
        // expected lists follow the order the stations were added.
        const auto ids = [&](const QString &pathAndQuery) {
            QStringList result;
            for (const QJsonValue &station : TestHttp::get(server.url(pathAndQuery), "token-alice").array())
                result << station[QStringLiteral("stationuuid")].toString();
            return result;
        };
        QCOMPARE(ids(QStringLiteral("/api/my-stations")), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        // Offset 1 with limit 1 gives the second of two stations, and a negative limit is refused
        // with 400.
        QCOMPARE(ids(QStringLiteral("/api/my-stations?limit=1&offset=1")), QStringList{QStringLiteral("second")});
        QCOMPARE(TestHttp::get(server.url(QStringLiteral("/api/my-stations?limit=-1")), "token-alice").status, 400);
        QVERIFY(server.stop());
    }

    // A provider shared by several applications: a token it issued to another of its clients is
    // not a sign-in to this service.
    void tokensOfOtherClientsAreRefused()
    {
        // This token's third field names another client of the provider. The node accepts only
        // halcyra-app, so it must refuse the token even though the user is known.
        m_idp.addToken(QStringLiteral("token-of-another-app"), {QStringLiteral("sub-alice"), QStringLiteral("alice"),
                                                                QStringLiteral("another-app")});
        ServerProcess server;
        QVERIFY(startCheckingClients(server, FakeIdentityProvider::introspectionSecret));
        const QUrl stations = server.url(QStringLiteral("/api/my-stations"));
        QCOMPARE(TestHttp::get(stations, "token-alice").status, 200);
        QCOMPARE(TestHttp::get(stations, "token-of-another-app").status, 401);
        QCOMPARE(TestHttp::get(stations, "token-nobody-issued").status, 401);
        // The text checked appears in both the option name and the secret file's name, so the log
        // must show neither.
        QVERIFY(!server.log().contains(QStringLiteral("introspection-secret")));
        QVERIFY(server.stop());

        ServerProcess misconfigured; // the provider does not know the service's credentials
        QVERIFY(startCheckingClients(misconfigured, "wrong-secret"));
        const HttpResult refused = TestHttp::get(misconfigured.url(QStringLiteral("/api/my-stations")), "token-alice");
        // A wrong secret makes the provider refuse the node itself. The answer is 503
        // identity_provider_unavailable, not a 401 that would blame the user's token.
        QCOMPARE(refused.status, 503);
        QCOMPARE(refused.object()[QStringLiteral("error")].toString(), QStringLiteral("identity_provider_unavailable"));
        QVERIFY(misconfigured.stop());

        ServerProcess incomplete; // taking only the app's tokens needs the service's own credentials
        // Accepting only one client without introspection credentials must make the start fail.
        QVERIFY(!incomplete.start(sqliteArguments(incomplete) + QStringList{QStringLiteral("--accepted-client-id"),
                                                                            QStringLiteral("halcyra-app")}));
    }
    // The provider's answer is remembered for a while, but never past the token's own expiry,
    // whether introspection told it or the token carries it.
    void rememberedTokensEndWithTheirLifetime_data()
    {
        QTest::addColumn<bool>("introspection");
        QTest::newRow("expiry from introspection") << true;
        QTest::newRow("expiry in a JWT access token") << false;
    }
    void rememberedTokensEndWithTheirLifetime()
    {
        QFETCH(bool, introspection);
        // The token expires 3 s from now. In the JWT row the expiry sits in the middle part,
        // base64url-encoded without padding. In the introspection row the token text carries the
        // expiry in milliseconds, so each run registers a new token.
        const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(3);
        const QByteArray claims = QJsonDocument(QJsonObject{{QStringLiteral("exp"), expires.toSecsSinceEpoch()}}).toJson(QJsonDocument::Compact);
        const QByteArray jwt = "eyJhbGciOiJSUzI1NiJ9." + claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + ".c2ln";
        const QByteArray token = introspection ? "token-brief-" + QByteArray::number(expires.toMSecsSinceEpoch()) : jwt;
        m_idp.addToken(QString::fromLatin1(token), {QStringLiteral("sub-brief"), QStringLiteral("brief"), QStringLiteral("halcyra-app"), expires});
        ServerProcess server;
        QVERIFY(introspection ? startCheckingClients(server, FakeIdentityProvider::introspectionSecret)
                              : server.start(sqliteArguments(server) + QStringList{QStringLiteral("--idp"), m_idp.issuer()}));
        const QUrl stations = server.url(QStringLiteral("/api/my-stations"));
        // The first use succeeds and is remembered. The retry loop below then polls until that
        // remembered answer ends.
        QCOMPARE(TestHttp::get(stations, token).status, 200);
        // Remembered for 60 s otherwise: refused within a few seconds of the expiry.
        QTRY_COMPARE_WITH_TIMEOUT(TestHttp::get(stations, token).status, 401, 15000);
        QVERIFY(server.stop());
    }

    // Upload bodies wait unread until the token is known good: a forged token stores nothing
    // and gets no 100 Continue, even while the identity provider is slow to answer.
    void uploadBodiesWaitForTheTokenCheck_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("expectContinue");
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("forged token") << QByteArray("forged-upload-1") << false << QList<int>{401};
        QTest::newRow("forged token expecting 100-continue") << QByteArray("forged-upload-2") << true << QList<int>{401};
        QTest::newRow("good token expecting 100-continue") << QByteArray("token-alice") << true << QList<int>{100, 201};
    }
    void uploadBodiesWaitForTheTokenCheck()
    {
        QFETCH(QByteArray, token);
        QFETCH(bool, expectContinue);
        QFETCH(QList<int>, statuses);
        ServerProcess server;
        QVERIFY(server.start(sqliteArguments(server) + QStringList{QStringLiteral("--idp"), m_idp.issuer(),
                                                                   QStringLiteral("--data-dir"), server.dataDir()}));
        // The provider takes 1.5 s per userinfo answer here. The scope guard restores it even when
        // a check fails early, so later tests are not slowed.
        m_idp.setUserinfoDelayMs(1500);
        const auto restore = qScopeGuard([this] { m_idp.setUserinfoDelayMs(0); });
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray body = MultipartBody::build(recordingMetadata(id), QByteArray(2 * 1024 * 1024, 'a'));
        // good follows from the row, since only the good token ends with 201. Forged rows declare
        // 200 MiB, so a server that read the body would have plenty to store.
        const bool good = statuses.last() != 401;
        RawHttpClient client;
        QVERIFY(client.connectTo(server.url({})));
        client.write("PUT /api/recordings/" + id.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
                     + "\r\nContent-Type: " + MultipartBody::contentType() + "\r\nContent-Length: "
                     + QByteArray::number(good ? body.size() : 200 * 1024 * 1024) + "\r\n"
                     + (expectContinue ? "Expect: 100-continue\r\n" : "") + "\r\n");
        QList<int> seen;
        // For forged tokens the 2 MiB body is sent at once. 700 ms in, before the provider
        // answers, nothing may be on disk, whether named or still open.
        if (!good) {
            client.write(body); // pushed without waiting, as an attacker would
            QTest::qWait(700); // the provider is still thinking
            QCOMPARE(uploadBodies(server), QStringList());
        }
        // Only the good token that asked gets a 100 Continue. A forged token gets its 401 as the
        // only reply, and still nothing is stored.
        if (expectContinue || !good) {
            seen << client.read(1, 10000).value(0).status;
            if (!good)
                QCOMPARE(uploadBodies(server), QStringList());
        }
        // The good token sends its body only after the 100 and expects 201. The forged connection
        // must be closed by the server.
        if (good) {
            client.write(body);
            seen << client.read(1, 20000).value(0).status;
        } else {
            QVERIFY(client.waitForClose(5000));
        }
        QCOMPARE(seen, statuses);
        // In every row the upload folder ends with no bodies; QTRY allows that to take a moment.
        QTRY_COMPARE(uploadBodies(server), QStringList());
        QVERIFY(server.stop());
    }

    // What a crashed node was receiving is removed at the next start; a body another running
    // node holds (here: this test, holding its lock) stays.
    void abandonedUploadBodiesAreRemovedAtStart()
    {
        // Two bodies are prepared before the start. held is opened and locked exclusively by this
        // process with a non-blocking flock, and it stays locked while held is open, through the
        // server's start. The abandoned one, 1 MiB and unlocked, must be gone once start returns.
        ServerProcess server;
        const QString uploads = server.dataDir() + QStringLiteral("/uploads");
        QVERIFY(QDir().mkpath(uploads));
        QFile abandoned(uploads + QStringLiteral("/upload-abandoned"));
        QFile held(uploads + QStringLiteral("/upload-held"));
        QVERIFY(abandoned.open(QIODevice::WriteOnly) && abandoned.write(QByteArray(1 << 20, 'x')) > 0);
        abandoned.close();
        QVERIFY(held.open(QIODevice::WriteOnly) && ::flock(held.handle(), LOCK_EX | LOCK_NB) == 0);
        QVERIFY(server.start(sqliteArguments(server) + QStringList{QStringLiteral("--data-dir"), server.dataDir()}));
        // The held body is open in this process, not in the server, so it shows only by name.
        QCOMPARE(uploadBodies(server), QStringList{QStringLiteral("upload-held")});
        QVERIFY(server.stop());
    }

    // All of one account's recordings together stay within a quota; replacing a recording
    // counts its new size only.
    void recordingsHaveAQuotaPerAccount()
    {
        ServerProcess server;
        QVERIFY(server.start(sqliteArguments(server)
                             + QStringList{QStringLiteral("--idp"), m_idp.issuer(), QStringLiteral("--data-dir"),
                                           server.dataDir(), QStringLiteral("--max-user-recording-bytes"), QStringLiteral("100000")}));
        const auto upload = [&](const QString &id, int bytes) {
            return TestHttp::send("PUT", server.url(QStringLiteral("/api/recordings/") + id),
                                  MultipartBody::build(recordingMetadata(id), QByteArray(bytes, 'a')),
                                  {{"Authorization", "Bearer token-alice"}, {"Content-Type", MultipartBody::contentType()}});
        };
        QStringList ids;
        for (int i = 0; i < 3; ++i)
            ids << QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Quota of 100000 bytes, counting audio sizes. Two 40000-byte recordings make 80000, so a
        // third would make 120000 and is refused with 413, its message naming the limit. Replacing
        // the second with 50000 gives 90000 and is allowed, so the old size is not added. Deleting
        // the first leaves 50000, which is room for the third's 40000.
        QCOMPARE(upload(ids.at(0), 40000).status, 201);
        QCOMPARE(upload(ids.at(1), 40000).status, 201);
        const HttpResult over = upload(ids.at(2), 40000);
        QCOMPARE(over.status, 413);
        QCOMPARE(over.object()[QStringLiteral("error")].toString(), QStringLiteral("quota_exceeded"));
        QVERIFY(over.object()[QStringLiteral("message")].toString().contains(QStringLiteral("100000")));
        QCOMPARE(upload(ids.at(1), 50000).status, 200);
        QCOMPARE(TestHttp::send("DELETE", server.url(QStringLiteral("/api/recordings/") + ids.at(0)), {},
                                {{"Authorization", "Bearer token-alice"}}).status, 204);
        QCOMPARE(upload(ids.at(2), 40000).status, 201);
        QTRY_COMPARE(uploadBodies(server), QStringList());
        QVERIFY(server.stop());
    }

    // Many adds at once cannot pass the quota together: the check and the insert are one step.
    void userStationQuotaHoldsUnderConcurrentAdds()
    {
        m_idp.addToken(QStringLiteral("token-carol"), {QStringLiteral("sub-carol"), QStringLiteral("carol")});
        ServerProcess server;
        QVERIFY(server.start(sqliteArguments(server) + QStringList{QStringLiteral("--idp"), m_idp.issuer(),
                                                                   QStringLiteral("--max-user-stations"), QStringLiteral("2")}));
        QCOMPARE(TestHttp::get(server.url(QStringLiteral("/api/my-stations")), "token-carol").status, 200); // the account exists
        // 24 puts are issued at once, and QNetworkAccessManager sends several over parallel
        // connections, so the quota check meets concurrent inserts. Exactly two may succeed, and
        // the list must then hold two.
        QNetworkAccessManager network;
        std::vector<std::unique_ptr<QNetworkReply>> replies;
        for (int i = 0; i < 24; ++i) {
            QNetworkRequest request(server.url(QStringLiteral("/api/my-stations/at-once-%1").arg(i)));
            request.setRawHeader("Authorization", "Bearer token-carol");
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            const QByteArray body = "{\"name\":\"s\",\"url\":\"https://radio.example/" + QByteArray::number(i) + "\"}";
            replies.push_back(std::unique_ptr<QNetworkReply>(network.put(request, body)));
        }
        // Waits up to 30 s for every reply to finish, whatever its status.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(replies.cbegin(), replies.cend(), [](const auto &reply) { return reply->isFinished(); }),
                                 30000);
        int created = 0;
        for (const auto &reply : replies)
            created += reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 201 ? 1 : 0;
        QCOMPARE(created, 2);
        QCOMPARE(TestHttp::get(server.url(QStringLiteral("/api/my-stations")), "token-carol").array().size(), 2);
        QVERIFY(server.stop());
    }

    // One account cannot hold every mirror slot, whether with other stations or with other
    // spellings of one station's address.
    void mirrorsAreCappedPerAccount()
    {
        m_idp.addToken(QStringLiteral("token-bob"), {QStringLiteral("sub-bob"), QStringLiteral("bob")});
        // The station is local, so the node needs --allow-loopback-fetch. Each account may hold
        // one mirror, and 1 s segments get the mirrors going quickly.
        FileStation station(longMp3(1));
        QVERIFY(station.start());
        ServerProcess server;
        QVERIFY(server.start(sqliteArguments(server)
                             + QStringList{QStringLiteral("--idp"), m_idp.issuer(), QStringLiteral("--data-dir"), server.dataDir(),
                                           QStringLiteral("--allow-loopback-fetch"), QStringLiteral("--max-mirrors-per-user"),
                                           QStringLiteral("1"), QStringLiteral("--hls-segment-seconds"), QStringLiteral("1")}));
        const auto start = [&](const QString &address, const QByteArray &token) {
            return TestHttp::sendJson("POST", server.url(QStringLiteral("/api/radio/hls/start")),
                                      QJsonObject{{QStringLiteral("url"), address}}, token);
        };
        const HttpResult first = start(station.url(QStringLiteral("/a.mp3")), "token-alice");
        QCOMPARE(first.status, 200);
        const HttpResult second = start(station.url(QStringLiteral("/b.mp3")), "token-alice");
        QCOMPARE(second.status, 429);
        QCOMPARE(second.object()[QStringLiteral("error")].toString(), QStringLiteral("too_many_mirrors"));
        // An uppercase scheme, a percent-escaped path character and an empty query all normalise
        // to the first address. This counts as the same mirror and gets the same answer back
        // instead of a second slot.
        QString respelled = station.url(QStringLiteral("/%61.mp3?"));
        respelled.replace(QStringLiteral("http://"), QStringLiteral("HTTP://"));
        const HttpResult again = start(respelled, "token-alice");
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object(), first.object());
        QCOMPARE(start(station.url(QStringLiteral("/b.mp3")), "token-bob").status, 200); // another account's own slot
        QVERIFY(server.stop());
    }

    // A station that sends a long file at line rate is read at a bounded pace, and the mirror's
    // files stay within its window and the time retired segments are kept.
    void aStationFasterThanRealTimeKeepsTheDiskBounded()
    {
        constexpr int segmentSeconds = 1;
        constexpr int windowSeconds = 10;
        FileStation station(longMp3(30));
        QVERIFY(station.start());
        ServerProcess server;
        QVERIFY(server.start(sqliteArguments(server)
                             + QStringList{QStringLiteral("--idp"), m_idp.issuer(), QStringLiteral("--data-dir"), server.dataDir(),
                                           QStringLiteral("--allow-loopback-fetch"), QStringLiteral("--hls-segment-seconds"),
                                           QString::number(segmentSeconds), QStringLiteral("--hls-window-seconds"),
                                           QString::number(windowSeconds)}));
        const HttpResult started = TestHttp::sendJson("POST", server.url(QStringLiteral("/api/radio/hls/start")),
                                                      QJsonObject{{QStringLiteral("url"), station.url(QStringLiteral("/long.mp3"))}},
                                                      "token-alice");
        QCOMPARE(started.status, 200);
        const QString key = started.object()[QStringLiteral("stationKey")].toString();
        const QDir folder(server.dataDir() + QStringLiteral("/hls/") + key);
        // bound = (10 + 60) / 1 + 2 = 72 files: the window's 10 segments, up to 60 s of retired
        // ones, and two to spare.
        const qsizetype bound = (windowSeconds + 60) / segmentSeconds + 2;
        QElapsedTimer clock;
        clock.start();
        qsizetype most = 0;
        // For 20 s the mirror is kept alive once a second while the segment files are counted.
        // most keeps the highest count seen, and one last count follows the loop.
        while (clock.elapsed() < 20000) {
            TestHttp::send("POST", server.url(QStringLiteral("/api/radio/hls/") + key + QStringLiteral("/keepalive")), {},
                           {{"Authorization", "Bearer token-alice"}});
            most = qMax(most, folder.entryList({QStringLiteral("seg*.ts")}, QDir::Files).size());
            QTest::qWait(1000);
        }
        most = qMax(most, folder.entryList({QStringLiteral("seg*.ts")}, QDir::Files).size());
        QVERIFY2(most <= bound, qPrintable(QStringLiteral("%1 segment files, at most %2 expected").arg(most).arg(bound)));
        // At least one segment file shows the mirror produced output at all.
        QVERIFY(most > 0);
        QVERIFY(server.stop());
    }

    // A feed of 200,000 items whose GUIDs change at every fetch, refreshed every second: the
    // show keeps its newest episodes within the cap, and other writes go on meanwhile.
    void aFeedChangingAtEveryFetchStaysWithinTheEpisodeCap()
    {
        constexpr int cap = 1000;
        int fetches = 0;
        QHttpServer site;
        // Each fetch serves a new 200,000-item feed, and fetches counts them. The route runs in
        // this process's event loop, which qWait and the QTRY macros keep turning.
        site.route(QStringLiteral("/flood.rss"), [&fetches] {
            return QHttpServerResponse("application/rss+xml", floodFeed(++fetches, 200000));
        });
        const quint16 port = site.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
        // A refresh is always under way here, reading 200,000 items on a pool thread when the
        // service stops: the stop waits for it and drops it, so nothing leaks at exit.
        ServerProcess server;
        QVERIFY(server.start(sqliteArguments(server)
                             + QStringList{QStringLiteral("--idp"), m_idp.issuer(), QStringLiteral("--data-dir"), server.dataDir(),
                                           QStringLiteral("--allow-loopback-fetch"), QStringLiteral("--podcast-refresh-seconds"),
                                           QStringLiteral("1"), QStringLiteral("--max-episodes-per-show"), QString::number(cap)}));
        const QString feedUrl = QStringLiteral("http://127.0.0.1:%1/flood.rss").arg(port);
        // Reading 200,000 items takes a while on a sanitizer build: more than TestHttp waits.
        QNetworkAccessManager network;
        QNetworkRequest request(server.url(QStringLiteral("/api/podcasts/feeds")));
        request.setRawHeader("Authorization", "Bearer token-alice");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QElapsedTimer adding;
        adding.start();
        // The add may take up to 120 s. The episode_count in its answer must already be within the
        // cap.
        const std::unique_ptr<QNetworkReply> added(network.post(request, "{\"feed_url\":\"" + feedUrl.toUtf8() + "\"}"));
        QTRY_VERIFY_WITH_TIMEOUT(added->isFinished(), 120000);
        qInfo("the feed was added in %lld ms", adding.elapsed());
        QCOMPARE(added->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QJsonObject show = QJsonDocument::fromJson(added->readAll()).object();
        QVERIFY(show[QStringLiteral("episode_count")].toInt() <= cap);
        const QString showId = show[QStringLiteral("show_id")].toString();
        const int firstFetches = fetches;
        QElapsedTimer clock;
        clock.start();
        // Writes go on every 200 ms for at least 6 s and until three more refreshes have run,
        // giving up at 90 s. Each write must be created, so the refreshes must not stall other
        // writes.
        for (int i = 0; (clock.elapsed() < 6000 || fetches < firstFetches + 3) && clock.elapsed() < 90000; ++i) {
            const QString id = QStringLiteral("write-%1").arg(i);
            const HttpResult write = TestHttp::sendJson(
                "PUT", server.url(QStringLiteral("/api/my-stations/") + id),
                {{QStringLiteral("name"), id}, {QStringLiteral("url"), QString(QStringLiteral("https://radio.example/") + id)}},
                "token-alice");
            QVERIFY2(write.status == 201, qPrintable(QStringLiteral("write %1: %2 %3").arg(i).arg(write.status).arg(QString::fromUtf8(write.body))));
            QTest::qWait(200);
        }
        QVERIFY2(fetches >= firstFetches + 3, qPrintable(QStringLiteral("%1 refreshes").arg(fetches - firstFetches)));
        qint64 episodes = -1;
        // The show's count is read back from the subscription list. -1 remains if the show is not
        // listed, which fails the check.
        for (const QJsonValue &show : TestHttp::get(server.url(QStringLiteral("/api/podcasts/subscriptions")), "token-alice").array()) {
            if (show[QStringLiteral("show_id")].toString() == showId)
                episodes = show[QStringLiteral("episode_count")].toInteger();
        }
        QVERIFY2(episodes > 0 && episodes <= cap, qPrintable(QString::number(episodes)));
        QVERIFY(server.stop());
    }
};

QTEST_GUILESS_MAIN(ServerHostileClientsTest)
#include "server_hostile_clients_test.moc"
