// --directory-upstream: directory calls answered by a radio-browser compatible
// directory (a fake one on loopback), reduced to the app's keys.
#include "raw_http.h"
#include "server_process.h"
#include "test_http.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// JSON written with single quotes, so that it reads without escapes.
QByteArray jsonText(const char *singleQuoted)
{
    // Turns every single quote into a double quote, so "{'a':1}" becomes {"a":1}; a value can
    // therefore never hold an apostrophe of its own.
    return QByteArray(singleQuoted).replace('\'', '"');
}
// Answers every request with a chunked JSON body that goes on until `bound` bytes or until the
// client goes away, writing only as fast as the client reads.
class EndlessUpstream : public QObject {
public:
    // `bound` is the number of padding bytes, counted in whole 64 KiB pieces, after which the fake
    // closes the connection by itself.
    explicit EndlessUpstream(qint64 bound)
        : m_bound(bound)
    {
        // Each accepted connection is answered at once; a null from nextPendingConnection is
        // skipped.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            if (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    // Port 0 lets the system pick a free port, which baseUrl reads back afterwards, so listen must
    // succeed before baseUrl is used.
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/json").arg(m_server.serverPort()); }
    // Counts only the bytes of the space pieces, not the chunk-size lines or the opening "["
    // chunk.
    qint64 sent() const { return m_sent; }
    bool finished() const { return m_finished; }

private:
    // The socket is reparented to the fake, so it is deleted with it and outlives the connection
    // handler.
    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        // The first chunk holds just "[", so the body begins a JSON array that is never closed.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n[\r\n");
        // Spaces after "[" keep the body an unfinished but not yet malformed JSON array, however
        // much of it is read.
        const QByteArray piece(64 * 1024, ' ');
        // Chunk sizes are written in hex: 65536 bytes give the size line "10000".
        const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        // Writes chunks while less than 1 MiB is queued, the bound is not reached and the socket
        // is connected. Run once now and again on every bytesWritten, so writing only continues as
        // the peer takes data. With a 384 MiB bound that would be 6144 chunks.
        const auto more = [this, socket, chunk, size = piece.size()] {
            while (socket->bytesToWrite() < 1024 * 1024 && m_sent < m_bound && socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(chunk);
                m_sent += size;
            }
            // Once the bound is reached the fake closes by itself; disconnectFromHost first
            // flushes what is still queued.
            if (m_sent >= m_bound)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, this, more);
        // Set by either side's close, so finished() also turns true when the server under test
        // drops the connection.
        connect(socket, &QTcpSocket::disconnected, this, [this] { m_finished = true; });
        more();
    }

    QTcpServer m_server;
    qint64 m_bound;
    qint64 m_sent = 0;
    bool m_finished = false;
};

} // namespace

class ServerUpstreamTest : public QObject {
    Q_OBJECT

private:
    // The fake directory: every request goes to the missing handler set in initTestCase, which
    // routes by path.
    QHttpServer m_upstream;
    quint16 m_upstreamPort = 0;
    QStringList m_seen; // path?query of every upstream request
    QTcpServer m_trap;  // another service on this host, which a redirect must not reach
    // Connections that reached m_trap; redirectsStayWithTheDirectory expects this to stay 0.
    int m_trapConnections = 0;
    // The server under test, started once in initTestCase and shared by every test except
    // endlessReplyIsCutAtTheLimit.
    ServerProcess m_server;

    // A directory-shaped record whose name is the id upper-cased ("a" gives "A"); lastchangetime
    // is among the keys, yet it is absent from the reply that forwards expects.
    static QJsonObject station(const QString &uuid, const QString &tags)
    {
        return QJsonObject{{QStringLiteral("stationuuid"), uuid}, {QStringLiteral("name"), uuid.toUpper()},
                           {QStringLiteral("url"), QString(QStringLiteral("http://radio.invalid/") + uuid)},
                           {QStringLiteral("tags"), tags}, {QStringLiteral("bitrate"), 128},
                           {QStringLiteral("lastchangetime"), QStringLiteral("2024-01-01 00:00:00")}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Records each request as its fully encoded path plus "?query", so an encoded slash stays
        // "%2F" in m_seen and forwards can compare it verbatim.
        m_upstream.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            const QString path = request.url().path(QUrl::FullyEncoded);
            const QString query = request.url().query(QUrl::FullyEncoded);
            m_seen << path + (query.isEmpty() ? QString() : u'?' + query);
            QJsonDocument answer;
            // The array holds the number 17 next to the station; the reply expected for the by-tag
            // row holds only the station object.
            if (path == u"/json/stations/bytag/rock%2Fpop" || path == u"/json/stations/search")
                answer = QJsonDocument(QJsonArray{station(QStringLiteral("a"), QStringLiteral("rock")), 17});
            else if (path == u"/json/tags")
                answer = QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("rock")},
                                                              {QStringLiteral("stationcount"), QStringLiteral("17")}}});
            else if (path == u"/json/stations/byuuid/a")
                answer = QJsonDocument(QJsonArray{station(QStringLiteral("a"), QStringLiteral("jazz,rock"))});
            else if (path.startsWith(u"/json/stations/byuuid/")) // the directory's answer for an id it lacks
                answer = QJsonDocument(QJsonArray{});
            else if (path == u"/json/stations/bytag/jazz")
                answer = QJsonDocument(QJsonArray{station(QStringLiteral("a"), QStringLiteral("jazz")),
                                                  station(QStringLiteral("b"), QStringLiteral("jazz"))});
            else if (path == u"/json/stations/bytag/renamed") {
                // A relative redirect to another directory path; the server's reply is expected to
                // carry the two jazz stations.
                responder.write({{"Location", "/json/stations/bytag/jazz"}}, QHttpServerResponder::StatusCode::MovedPermanently);
                return;
            } else if (path == u"/json/stations/bytag/moved") {
                // An absolute redirect to the trap, a different port on the same host; the server
                // is expected to answer 502 without connecting there.
                const QByteArray elsewhere = "http://127.0.0.1:" + QByteArray::number(m_trap.serverPort()) + "/json/tags";
                responder.write({{"Location", elsewhere}}, QHttpServerResponder::StatusCode::Found);
                return;
            } else if (path == u"/json/stations/topvote/50") {
                // Not JSON despite the JSON content type; the "malformed reply" row expects 502.
                responder.write("not json", "application/json");
                return;
            } else {
                // Every other path is 404, such as /json/countries, which the "upstream path
                // missing" row expects to come back as 404.
                responder.write(QHttpServerResponder::StatusCode::NotFound);
                return;
            }
            responder.write(answer);
        });
        // The trap listens before the server starts, so its port is known whenever the "moved"
        // redirect is built.
        QVERIFY(m_trap.listen(QHostAddress::LocalHost, 0));
        connect(&m_trap, &QTcpServer::newConnection, this, [this] {
            // Drains all pending connections, counting each and then discarding it.
            while (QTcpSocket *socket = m_trap.nextPendingConnection()) {
                ++m_trapConnections;
                socket->deleteLater();
            }
        });
        // listen returns the chosen port, or 0 on failure.
        m_upstreamPort = m_upstream.listen(QHostAddress::LocalHost, 0);
        QVERIFY(m_upstreamPort != 0);
        // Points the server at the fake with a SQLite database in its scratch directory.
        QVERIFY(m_server.start({QStringLiteral("--database"),
                                QStringLiteral("sqlite:") + m_server.scratchDir() + QStringLiteral("/db.sqlite"),
                                QStringLiteral("--directory-upstream"),
                                QStringLiteral("http://127.0.0.1:%1/json").arg(m_upstreamPort)}));
    }

    void cleanupTestCase() { QVERIFY(m_server.stop()); }

    void forwards_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("upstreamRequest");
        QTest::addColumn<QByteArray>("answer");
        // The server keeps "%2F", appends hidebroken=true after limit and offset, returns keys
        // sorted alphabetically, fills keys the directory omitted with "" or 0, and drops
        // lastchangetime and the non-object element.
        QTest::newRow("by tag, encoded slash kept")
            << QStringLiteral("/api/radio/stations/bytag/rock%2Fpop?limit=5&offset=10")
            << QStringLiteral("/json/stations/bytag/rock%2Fpop?limit=5&offset=10&hidebroken=true")
            << QByteArray(jsonText("[{'bitrate':128,'clickcount':0,'codec':'','country':'','countrycode':'','description':'',"
                          "'favicon':'','homepage':'','language':'','name':'A','stationuuid':'a','tags':'rock',"
                          "'url':'http://radio.invalid/a','url_resolved':'','votes':0}]"));
        // q is renamed to name and keeps its place after offset; only the upstream request is
        // checked, since the answer is empty.
        QTest::newRow("search: q becomes name")
            << QStringLiteral("/api/radio/stations/search?limit=50&offset=0&q=Rock%20FM")
            << QStringLiteral("/json/stations/search?limit=50&offset=0&name=Rock%20FM&hidebroken=true")
            << QByteArray();
        // No query was given, and the expected upstream request has no hidebroken either.
        QTest::newRow("tags: counts as numbers")
            << QStringLiteral("/api/radio/tags") << QStringLiteral("/json/tags")
            << QByteArray(jsonText("[{'name':'rock','stationcount':17}]"));
    }
    void forwards()
    {
        QFETCH(QString, path);
        QFETCH(QString, upstreamRequest);
        QFETCH(QByteArray, answer);
        // Cleared first, so the comparison shows exactly one upstream request per call: no
        // retries, no extra calls.
        m_seen.clear();
        const HttpResult reply = TestHttp::get(m_server.url(path));
        QCOMPARE(reply.status, 200);
        QCOMPARE(m_seen, QStringList{upstreamRequest});
        // An empty answer in the row means the body is not checked.
        if (!answer.isEmpty())
            QCOMPARE(reply.body, answer);
    }

    void similarDropsTheStationItself()
    {
        const HttpResult reply = TestHttp::get(m_server.url(QStringLiteral("/api/radio/stations/a/similar?limit=20&offset=0")));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.array().size(), 1);
        QCOMPARE(reply.array().first()[QStringLiteral("stationuuid")].toString(), QStringLiteral("b"));
    }

    void similarOfAStationTheDirectoryLacksIsEmpty()
    {
        // byuuid/zzz answers an empty array, and the server is expected to turn that into 200 with
        // an empty list, not an error.
        const HttpResult reply = TestHttp::get(m_server.url(QStringLiteral("/api/radio/stations/zzz/similar")));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.array(), QJsonArray());
    }

    void upstreamFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("malformed reply") << QStringLiteral("/api/radio/stations/topvote/50") << 502;
        QTest::newRow("upstream path missing") << QStringLiteral("/api/radio/countries") << 404;
    }
    void upstreamFailures()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        const HttpResult reply = TestHttp::get(m_server.url(path));
        QCOMPARE(reply.status, status);
        // Both failures must still carry a JSON error body.
        QVERIFY(reply.isJsonError());
    }

    void redirectsStayWithTheDirectory()
    {
        // "renamed" is followed to bytag/jazz on the same directory, giving its two stations.
        const HttpResult same = TestHttp::get(m_server.url(QStringLiteral("/api/radio/stations/bytag/renamed")));
        QCOMPARE(same.status, 200);
        QCOMPARE(same.array().size(), 2);
        const HttpResult away = TestHttp::get(m_server.url(QStringLiteral("/api/radio/stations/bytag/moved")));
        QCOMPARE(away.status, 502);
        QVERIFY(away.isJsonError());
        QCOMPARE(m_trapConnections, 0);
    }

    // Sent as raw bytes: an HTTP client library would remove the dot segments itself.
    void dotSegmentsDoNotLeaveTheCall_data()
    {
        // Plain "..", upper- and lower-case encoded dots, and a dot segment in the station-id
        // slot; each must answer 404 without any upstream request.
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("tag ..") << QByteArray("/api/radio/stations/bytag/..");
        QTest::newRow("tag %2E%2E") << QByteArray("/api/radio/stations/bytag/%2E%2E");
        QTest::newRow("country %2e") << QByteArray("/api/radio/stations/bycountry/%2e");
        QTest::newRow("station %2E%2E") << QByteArray("/api/radio/stations/%2E%2E/similar");
    }
    void dotSegmentsDoNotLeaveTheCall()
    {
        QFETCH(QByteArray, target);
        m_seen.clear();
        RawHttpClient client;
        // The URL has an empty path; only its host and port are used for the connection.
        QVERIFY(client.connectTo(m_server.url({})));
        client.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const QList<RawHttpClient::Response> replies = client.read(1, 10000);
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first().status, 404);
        QCOMPARE(m_seen, QStringList());
    }

    // An upstream that never stops sending: the reply is cut at the limit, not taken whole.
    void endlessReplyIsCutAtTheLimit()
    {
        constexpr qint64 bound = 384LL * 1024 * 1024; // where this fake gives up on its own
        // A separate fake and server process, since this upstream differs from the one in
        // initTestCase.
        EndlessUpstream endless(bound);
        QVERIFY(endless.listen());
        ServerProcess server;
        QVERIFY(server.start({QStringLiteral("--database"),
                              QStringLiteral("sqlite:") + server.scratchDir() + QStringLiteral("/db.sqlite"),
                              QStringLiteral("--directory-upstream"), endless.baseUrl()}));
        // The tags call goes to /json/tags on the endless fake.
        const HttpResult reply = TestHttp::get(server.url(QStringLiteral("/api/radio/tags")));
        QCOMPARE(reply.status, 502);
        QVERIFY(reply.isJsonError());
        // QTRY_VERIFY processes events until the fake sees the connection closed, failing after
        // its default timeout.
        QTRY_VERIFY(endless.finished());
        // The fake writes only as the server reads, plus up to 1 MiB queued, so staying under 64
        // MiB shows the server stopped reading long before the 384 MiB bound; the count is printed
        // on failure.
        QVERIFY2(endless.sent() < 64LL * 1024 * 1024, qPrintable(QString::number(endless.sent())));
        QVERIFY(server.stop());
    }
};

QTEST_GUILESS_MAIN(ServerUpstreamTest)
#include "server_upstream_test.moc"
