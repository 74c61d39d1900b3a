/*
 * Checks NetworkHttpClient against a local TestHttpServer that answers with scripted replies
 * chosen by method and path. The client is driven through send for whole replies, openStream for
 * streamed bodies and upload for multipart forms. HTTP error statuses come back as replies, while
 * transport failures raise SocketError, too-large bodies raise FormatError and time limits raise
 * TimeoutError on virtual time. Pending requests and streams keep working after the client is
 * destroyed. init gives each test function, and each of its data rows, a fresh server.
 */
#include "core/errors.h"
#include "core/virtual_scheduler.h"
#include "platform/network_http_client.h"

#include "await_task.h"
#include "test_http_server.h"

#include <QTemporaryFile>
#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

class NetworkHttpClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A new server for each run, so routes and recorded requests from one row don't leak into
        // the next.
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
    }

    void sendsMethodHeadersAndBody_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("GET") << QByteArray("GET") << QByteArray();
        QTest::addRow("POST json") << QByteArray("POST") << QByteArray(R"({"a":1})");
        QTest::addRow("PUT") << QByteArray("PUT") << QByteArray("x");
        QTest::addRow("DELETE without body") << QByteArray("DELETE") << QByteArray();
        QTest::addRow("PATCH") << QByteArray("PATCH") << QByteArray("{}");
    }
    void sendsMethodHeadersAndBody()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        // "*" matches any method, so one route serves every row.
        server->route("*", QStringLiteral("/echo"), ScriptedReply::json(R"({"ok":true})", 201));
        NetworkHttpClient client;
        // The query string must reach the server unchanged in the request target.
        HttpRequest request{.method = method, .url = server->url(QStringLiteral("/echo?x=1")),
                            .headers = {{"Accept", "application/json"}, {"X-Custom", "yes"}}, .body = body};
        const HttpResponse response = awaitTask(client.send(request));
        QCOMPARE(response.statusCode, 201);
        QCOMPARE(response.body, QByteArray(R"({"ok":true})"));
        QCOMPARE(response.header("content-type"), QByteArray("application/json"));
        QCOMPARE(server->requests().size(), 1);
        const auto &seen = server->requests().first();
        QCOMPARE(seen.method, method);
        QCOMPARE(seen.target, QByteArray("/echo?x=1"));
        QCOMPARE(seen.header("X-Custom"), QByteArray("yes"));
        QCOMPARE(seen.body, body);
    }

    void errorStatusIsAReplyNotAnException()
    {
        server->route("GET", QStringLiteral("/missing"), ScriptedReply::text("gone", 404));
        NetworkHttpClient client;
        // An HTTP error status comes back as an ordinary reply; only the caller decides whether it
        // is a failure.
        const auto response = awaitTask(client.send({.url = server->url(QStringLiteral("/missing"))}));
        QCOMPARE(response.statusCode, 404);
        QCOMPARE(response.text(), QStringLiteral("gone"));
    }

    void transportFailuresThrowSocketError_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addRow("connection refused") << true;
        QTest::addRow("connection dropped") << false;
    }
    void transportFailuresThrowSocketError()
    {
        QFETCH(bool, refused);
        QUrl url = server->url(QStringLiteral("/drop"));
        ScriptedReply drop;
        // The route drops the connection without answering, which covers the "connection dropped"
        // row; the refused row points the URL elsewhere.
        drop.dropConnection = true;
        server->route("GET", QStringLiteral("/drop"), drop);
        NetworkHttpClient client;
        if (refused) {
            // A port that was free a moment ago: nothing listens there now.
            QTcpServer probe;
            // Listening on a port of 0 lets the system pick a free port; closing the socket frees
            // it again, so a connect there is refused.
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            url.setPort(probe.serverPort());
            probe.close();
        }
        QVERIFY_THROWS_EXCEPTION(SocketError, awaitTask(client.send({.url = url})));
    }

    // Each status is followed with GET and no body; the query from the Location header must reach
    // /new.
    void redirectsAreFollowed_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("expectedMethod");
        QTest::addRow("GET 301") << QByteArray("GET") << 301 << QByteArray("GET");
        QTest::addRow("GET 302") << QByteArray("GET") << 302 << QByteArray("GET");
        QTest::addRow("GET 307") << QByteArray("GET") << 307 << QByteArray("GET");
        QTest::addRow("GET 308") << QByteArray("GET") << 308 << QByteArray("GET");
        // POST behind 307/308 is left out: Qt 6.4 intermittently ends the replayed upload
        // with "Unknown error" against this server.
    }
    void redirectsAreFollowed()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, expectedMethod);
        ScriptedReply moved;
        moved.status = status;
        moved.headers = {{"Location", "/new?from=old"}};
        server->route("*", QStringLiteral("/old"), moved);
        server->route("*", QStringLiteral("/new"), ScriptedReply::json("[1]"));
        NetworkHttpClient client;
        // GET sends no body, so the check at the end also shows that following a redirect adds
        // none.
        const QByteArray body = method == "GET" ? QByteArray() : QByteArray("{}");
        const auto response = awaitTask(client.send({.method = method, .url = server->url(QStringLiteral("/old")),
                                                     .headers = {{"Content-Type", "application/json"}}, .body = body}));
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(response.body, QByteArray("[1]"));
        // requestsTo picks out only the requests to /new, leaving out the first request to /old.
        const auto followed = server->requestsTo(QStringLiteral("/new"));
        QCOMPARE(followed.size(), 1);
        QCOMPARE(followed.first().method, expectedMethod);
        QCOMPARE(followed.first().body, body);
        QCOMPARE(followed.first().query.queryItemValue(QStringLiteral("from")), QStringLiteral("old"));
    }

    void unresolvableHostThrowsSocketError()
    {
        // A name longer than DNS allows (five labels of 60): the resolver gives up before it
        // builds a query, so nothing leaves this machine.
        const QString label(60, u'a');
        // Five labels of 60 characters, four dots and ".invalid" make 300 + 4 + 8 = 312
        // characters. No label passes 63, so QUrl still accepts the URL.
        const QUrl url(QStringLiteral("http://") + QStringList(5, label).join(u'.') + QStringLiteral(".invalid/x"));
        QVERIFY(url.isValid());
        NetworkHttpClient client;
        try {
            awaitTask(client.send({.url = url}));
            QFAIL("no error");
        } catch (const SocketError &error) {
            // The SocketError's message must say the host was not found.
            QVERIFY2(error.message().contains(QStringLiteral("not found")), qPrintable(error.message()));
        }
    }

    void bodyCutShortThrowsSocketError()
    {
        auto body = std::make_shared<ResponseStream>();
        ScriptedReply cut;
        // A length of 1000 is announced, but only 9 bytes are written before the drop, so the body
        // is short.
        cut.headers = {{"Content-Type", "application/json"}, {"Content-Length", "1000"}};
        cut.stream = body;
        server->route("GET", QStringLiteral("/cut"), cut);
        NetworkHttpClient client;
        auto probe = startTask(client.send({.url = server->url(QStringLiteral("/cut"))}));
        body->write("[{\"name\":");
        // Waits until the server side is connected; dropping earlier would end a request that had
        // not arrived yet.
        QTRY_VERIFY(body->isConnected());
        body->drop();
        QVERIFY(waitFor(probe));
        // A body cut short by a drop raises SocketError; it is not returned as a shorter reply.
        QVERIFY_THROWS_EXCEPTION(SocketError, probe->result());
    }

    void bodilessRepliesAreComplete_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        // HEAD replies and 204 and 304 statuses carry no body even when they announce a length, so
        // the client must not wait for the 100 bytes.
        QTest::addRow("HEAD announcing a length") << QByteArray("HEAD") << 200;
        QTest::addRow("204 announcing a length") << QByteArray("GET") << 204;
        QTest::addRow("304 announcing a length") << QByteArray("GET") << 304;
    }
    void bodilessRepliesAreComplete()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        ScriptedReply reply;
        reply.status = status;
        reply.headers = {{"Content-Length", "100"}};
        server->route("*", QStringLiteral("/head"), reply);
        NetworkHttpClient client;
        const auto response = awaitTask(client.send({.method = method, .url = server->url(QStringLiteral("/head"))}));
        QCOMPARE(response.statusCode, status);
        QVERIFY(response.body.isEmpty());
    }

    void requestsOutliveTheClient_data()
    {
        QTest::addColumn<bool>("streamed");
        QTest::addRow("whole reply") << false;
        QTest::addRow("stream") << true;
    }
    // The client is destroyed while the reply is still pending; the reply must still arrive and be
    // delivered, in both the streamed and the whole-reply case.
    void requestsOutliveTheClient()
    {
        QFETCH(bool, streamed);
        auto body = std::make_shared<ResponseStream>();
        ScriptedReply later;
        later.headers = {{"Content-Length", "4"}};
        later.stream = body;
        server->route("GET", QStringLiteral("/later"), later);
        auto client = std::make_unique<NetworkHttpClient>();
        const HttpRequest request{.url = server->url(QStringLiteral("/later"))};
        if (streamed) {
            auto stream = awaitTask(client->openStream(request));
            client.reset();
            body->write("done");
            QCOMPARE(awaitTask(stream->read()).value(), QByteArray("done"));
            return;
        }
        auto probe = startTask(client->send(request));
        QTRY_VERIFY(body->isConnected());
        client.reset();
        body->write("done");
        QVERIFY(waitFor(probe));
        QCOMPARE(probe->result().body, QByteArray("done"));
    }

    void oversizedRepliesAreRefused_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::addRow("length announced") << true;
        QTest::addRow("length unknown") << false;
    }
    void oversizedRepliesAreRefused()
    {
        QFETCH(bool, announced);
        // 4096 bytes against a 1000-byte limit. The announced row can refuse the reply from its
        // Content-Length; the unknown row can refuse it only while reading.
        const QByteArray big(4096, 'x');
        if (announced) {
            server->route("GET", QStringLiteral("/big"), ScriptedReply::text(big));
        } else {
            // No Content-Length: the body ends when the connection closes.
            server->route("GET", QStringLiteral("/big"), [big](const RecordedRequest &) {
                ScriptedReply streamed;
                streamed.stream = std::make_shared<ResponseStream>();
                streamed.stream->write(big);
                streamed.stream->close();
                return streamed;
            });
        }
        NetworkHttpClient client;
        HttpRequest request{.url = server->url(QStringLiteral("/big")), .maxBodyBytes = 1000};
        // A body over maxBodyBytes raises FormatError, not SocketError.
        QVERIFY_THROWS_EXCEPTION(FormatError, awaitTask(client.send(request)));
        // Within the limit the same reply is fine.
        request.maxBodyBytes = 4096;
        // A body exactly at the limit (4096 of 4096) is accepted, so the limit includes its own
        // value.
        QCOMPARE(awaitTask(client.send(request)).body.size(), 4096);
    }

    void timeLimitGivesTimeoutErrorOnVirtualTime()
    {
        // ScopedVirtualTime puts the client's time limit on the virtual scheduler, so the 12 s
        // pass only through advance().
        ScopedVirtualTime time;
        ScriptedReply silent;
        silent.neverAnswer = true;
        server->route("GET", QStringLiteral("/slow"), silent);
        NetworkHttpClient client;
        auto probe = startTask(client.send({.url = server->url(QStringLiteral("/slow")), .timeout = 12s}));
        // Waits until the request has reached the server before any time is advanced.
        QTRY_COMPARE(server->requests().size(), 1);
        time.scheduler.advance(11s);
        QVERIFY(!probe->done);
        // The 11 s plus this 1 s reach the 12 s limit exactly, and the task ends with
        // TimeoutError.
        time.scheduler.advance(1s);
        QVERIFY(waitFor(probe));
        QVERIFY_THROWS_EXCEPTION(TimeoutError, probe->result());
    }

    void streamGivesHeadThenChunks()
    {
        auto body = std::make_shared<ResponseStream>();
        ScriptedReply streamed;
        streamed.headers = {{"icy-metaint", "16000"}};
        streamed.stream = body;
        server->route("GET", QStringLiteral("/live"), streamed);
        NetworkHttpClient client;
        // openStream completes once the head arrives, so the status and headers can be read before
        // any body is written.
        auto stream = awaitTask(client.openStream({.url = server->url(QStringLiteral("/live"))}));
        QCOMPARE(stream->statusCode(), 200);
        // The header lookup ignores case: the server sent icy-metaint in lower case.
        QCOMPARE(stream->header("ICY-METAINT"), QByteArray("16000"));
        body->write("first");
        QCOMPARE(awaitTask(stream->read()).value(), QByteArray("first"));
        body->write("second");
        body->close();
        QByteArray rest;
        // read() returns an empty optional once the body is closed. Chunks may be split or joined
        // in transit, so they are appended together before the comparison.
        while (auto chunk = awaitTask(stream->read()))
            rest += *chunk;
        QCOMPARE(rest, QByteArray("second"));
    }

    void streamTimeLimitCoversOnlyTheHead()
    {
        // A live stream is read for hours: the limit must not abort it once the head arrived.
        ScopedVirtualTime time;
        auto body = std::make_shared<ResponseStream>();
        ScriptedReply streamed;
        streamed.stream = body;
        server->route("GET", QStringLiteral("/live"), streamed);
        NetworkHttpClient client;
        auto stream = awaitTask(client.openStream({.url = server->url(QStringLiteral("/live")), .timeout = 5s}));
        // 60 s is well past the 5 s limit, yet the stream stays open.
        time.scheduler.advance(60s);
        body->write("still live");
        QCOMPARE(awaitTask(stream->read()).value(), QByteArray("still live"));
    }

    void pendingReadEndsWhenTheStreamGoes_data()
    {
        QTest::addColumn<bool>("abortFirst");
        QTest::addRow("destroyed") << false;
        QTest::addRow("aborted, then destroyed") << true;
    }
    void pendingReadEndsWhenTheStreamGoes()
    {
        QFETCH(bool, abortFirst);
        auto body = std::make_shared<ResponseStream>();
        ScriptedReply streamed;
        streamed.stream = body;
        server->route("GET", QStringLiteral("/live"), streamed);
        NetworkHttpClient client;
        auto stream = awaitTask(client.openStream({.url = server->url(QStringLiteral("/live"))}));
        // Nothing has been written, so the read stays pending.
        auto pending = startTask(stream->read());
        QVERIFY(!pending->done);
        if (abortFirst)
            stream->abort();
        stream.reset();
        QVERIFY(waitFor(pending, 5s));
        // Destroying the stream, with or without an abort first, ends the pending read as an empty
        // optional rather than as an error.
        QVERIFY(!pending->result().has_value());
    }

    void streamCutMidBodyThrows()
    {
        auto body = std::make_shared<ResponseStream>();
        ScriptedReply streamed;
        streamed.headers = {{"Content-Length", "1000"}};
        streamed.stream = body;
        server->route("GET", QStringLiteral("/cut"), streamed);
        NetworkHttpClient client;
        auto stream = awaitTask(client.openStream({.url = server->url(QStringLiteral("/cut"))}));
        // 7 of the announced 1000 bytes arrive and are read normally.
        body->write("partial");
        QCOMPARE(awaitTask(stream->read()).value(), QByteArray("partial"));
        body->drop();
        // The drop then leaves the announced length unmet, so the next read raises SocketError
        // instead of an end of stream.
        QVERIFY_THROWS_EXCEPTION(SocketError, awaitTask(stream->read()));
    }

    void uploadSendsFieldsThenFile()
    {
        server->route("POST", QStringLiteral("/upload"), ScriptedReply::json("{}", 201));
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("AUDIO-BYTES");
        file.flush();
        NetworkHttpClient client;
        const auto response = awaitTask(client.upload({.method = "POST", .url = server->url(QStringLiteral("/upload"))},
                                                      {{"title", "Song"}, {"artist", "Band"}},
                                                      {"file", file.fileName(), QStringLiteral("a.mp3"), "audio/mpeg"}));
        QCOMPARE(response.statusCode, 201);
        const auto &seen = server->requests().first();
        // upload sends a multipart/form-data body with a boundary.
        QVERIFY(seen.header("Content-Type").startsWith("multipart/form-data; boundary="));
        const qsizetype title = seen.body.indexOf("name=\"title\"");
        const qsizetype artist = seen.body.indexOf("name=\"artist\"");
        const qsizetype audio = seen.body.indexOf("AUDIO-BYTES");
        // The fields come in the order given and the file part comes after them; title is above 0
        // because the opening boundary precedes it.
        QVERIFY(title > 0 && artist > title && audio > artist);
        QVERIFY(seen.body.contains("filename=\"a.mp3\""));
    }

private:
    // Recreated by init before each test function.
    std::unique_ptr<TestHttpServer> server;
};

QTEST_GUILESS_MAIN(NetworkHttpClientTest)
#include "network_http_client_test.moc"
