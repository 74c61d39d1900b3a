// Request handling shared by every endpoint: size limits, content types, the
// request log's redaction, the token cache and an unreachable identity provider.
#include "server_backends.h"
#include "test_http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTest>

#include <memory>
#include <vector>

class ServerHttpFrontTest : public QObject {
    Q_OBJECT

private:
    // Shared by every test, so server logs and the provider's userinfo counter build up across
    // tests and rows; tests compare counts taken before and after rather than absolute values.
    ServerBackends m_backends;

    // Reads the current row's "backend" column, so only tests whose _data function adds that
    // column can call it; the tests without data rows use m_backends.server directly.
    QUrl url(const QString &path)
    {
        QFETCH(QString, backend);
        return m_backends.server(backend).url(path);
    }

    // Adds one row per backend, named after it, for tests that vary only by backend.
    static void addBackendRows()
    {
        QTest::addColumn<QString>("backend");
        for (const QString &backend : ServerBackends::names())
            QTest::newRow(qPrintable(backend)) << backend;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_backends.start(), qPrintable(m_backends.error())); }
    void cleanupTestCase() { QVERIFY(m_backends.stop()); }

    void rejectsBadBodies_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // About 70 KiB of 'x' inside a JSON message: 70 * 1024 = 71680 bytes plus the wrapper.
        // Both endpoints that get it expect 413.
        const QByteArray huge = "{\"message\":\"" + QByteArray(70 * 1024, 'x') + "\"}";
        // Tuple order is row name, method, path, content type, body, expected status. The binary
        // case gives its length of 4 explicitly because the literal starts with a NUL byte. The
        // nested case is 5000 opening brackets.
        const QList<std::tuple<const char *, QByteArray, const char *, QByteArray, QByteArray, int>> cases{
            {"feedback body over the limit", "POST", "/api/feedback", "application/json", huge, 413},
            {"user station body over the limit", "PUT", "/api/my-stations/x", "application/json", huge, 413},
            {"form instead of JSON", "POST", "/api/feedback", "application/x-www-form-urlencoded", "message=hi", 415},
            {"binary garbage", "POST", "/api/feedback", "application/json", QByteArray("\x00\xff\xfe{", 4), 400},
            {"JSON number", "POST", "/api/feedback", "application/json", "42", 400},
            {"deeply nested", "POST", "/api/feedback", "application/json", QByteArray(5000, '[') , 400},
        };
        // Rows are every backend crossed with every case, named "backend: case".
        for (const QString &backend : ServerBackends::names()) {
            for (const auto &[name, method, path, type, body, status] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), name)
                    << backend << method << QString::fromLatin1(path) << type << body << status;
        }
    }
    void rejectsBadBodies()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Every case carries Alice's bearer token along with the row's content type.
        const HttpResult reply = TestHttp::send(method, url(path), body,
                                                {{"Content-Type", contentType},
                                                 {"Authorization", QByteArray("Bearer ") + ServerBackends::alice}});
        QCOMPARE(reply.status, status);
        // The refusal has to come as a JSON error body, not only a status.
        QVERIFY(reply.isJsonError());
        // The server is still there.
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/radio/tags"))).status, 200);
    }

    void cutsOffRequestsWhileTheyArrive_data() { addBackendRows(); }
    void cutsOffRequestsWhileTheyArrive()
    {
        QFETCH(QString, backend);
        // Far above every endpoint's limit: refused before the whole body is read into memory.
        const QByteArray body = "{\"message\":\"" + QByteArray(6 * 1024 * 1024, 'x') + "\"}";
        const HttpResult reply = TestHttp::send("POST", url(QStringLiteral("/api/feedback")), body,
                                                {{"Content-Type", "application/json"}});
        // The refusal may race the client's upload: either it reads the 413, or the connection just ends.
        QVERIFY2(reply.status == 413 || reply.status == 0, qPrintable(QString::number(reply.status)));
        // Whichever way the client saw it, the server has to have logged the 413 for this request.
        QVERIFY(m_backends.server(backend).log().contains(QStringLiteral("method=POST path=/api/feedback status=413")));
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/radio/tags"))).status, 200);
    }

    void logRedactsTokens_data() { addBackendRows(); }
    void logRedactsTokens()
    {
        QFETCH(QString, backend);
        // Bob's token is sent once as the session query parameter and once as a bearer header;
        // both requests have to succeed before the log is checked.
        QCOMPARE(TestHttp::get(url(u"/api/my-stations?session=" + QString::fromLatin1(ServerBackends::bob))).status, 200);
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/my-stations")), ServerBackends::bob).status, 200);
        const QString log = m_backends.server(backend).log();
        // The query value has to be logged as REDACTED, and the token must not show up anywhere in
        // the log, including for the header request.
        QVERIFY2(log.contains(QStringLiteral("method=GET path=/api/my-stations?session=REDACTED status=200")), qPrintable(log));
        QVERIFY(!log.contains(QString::fromLatin1(ServerBackends::bob)));
    }

    void tokenAnswersAreCached_data() { addBackendRows(); }
    void tokenAnswersAreCached()
    {
        const int before = m_backends.idp().userinfoCalls();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(TestHttp::get(url(QStringLiteral("/api/my-stations")), ServerBackends::noUsername).status, 200);
        // Three requests with the same token reach the provider only once, so the later two are
        // answered from the cache.
        QCOMPARE(m_backends.idp().userinfoCalls() - before, 1);
    }

    // Runs once, against the SQLite server only.
    void rejectedTokensDoNotPushOutAcceptedOnes()
    {
        ServerProcess &server = m_backends.server(QStringLiteral("sqlite"));
        // Makes sure Bob's token has an accepted answer in the cache before the flood of rejected
        // tokens.
        QCOMPARE(TestHttp::get(server.url(QStringLiteral("/api/my-stations")), ServerBackends::bob).status, 200);
        const int before = m_backends.idp().userinfoCalls();
        // 1100 distinct unknown tokens, each rejected with 401 and each costing one provider call.
        for (int i = 0; i < 1100; ++i) {
            const QByteArray bogus = "bogus-" + QByteArray::number(i);
            QCOMPARE(TestHttp::get(server.url(QStringLiteral("/api/my-stations")), bogus).status, 401);
        }
        QCOMPARE(TestHttp::get(server.url(QStringLiteral("/api/my-stations")), ServerBackends::bob).status, 200);
        // Exactly 1100 calls means Bob's request made no call of its own, so the rejected tokens
        // did not evict his cached answer.
        QCOMPARE(m_backends.idp().userinfoCalls() - before, 1100); // bob's answer was still cached
    }

    void concurrentChecksOfOneTokenAreMerged()
    {
        // Erin keeps a station, saved with another of her tokens; every merged check must give
        // her identity to its request, not only the first.
        m_backends.idp().addToken(QStringLiteral("token-erin-phone"), {QStringLiteral("sub-erin"), QStringLiteral("erin")});
        // Both tokens map to the same subject. The station is saved with the phone token, and the
        // concurrent reads use the other token, so each reply only lists it if it gets Erin's
        // identity.
        m_backends.idp().addToken(QStringLiteral("token-erin"), {QStringLiteral("sub-erin"), QStringLiteral("erin")});
        ServerProcess &server = m_backends.server(QStringLiteral("sqlite"));
        const QJsonObject station{{QStringLiteral("name"), QStringLiteral("Erin FM")},
                                  {QStringLiteral("url"), QStringLiteral("https://radio.example/erin")}};
        QCOMPARE(TestHttp::sendJson("PUT", server.url(QStringLiteral("/api/my-stations/erin-fm")), station, "token-erin-phone").status,
                 201);
        const int before = m_backends.idp().userinfoCalls();
        // A slow provider: every request arrives while the first check is still out.
        m_backends.idp().setUserinfoDelayMs(500);
        // Resets the delay when the test ends, even if a failed check returns early, so later
        // tests see a fast provider.
        const auto fast = qScopeGuard([&] { m_backends.idp().setUserinfoDelayMs(0); });
        QNetworkAccessManager network;
        // Declared after network, so the replies are destroyed before the manager that made them.
        std::vector<std::unique_ptr<QNetworkReply>> replies;
        // All five requests are queued before the event loop runs, so they are in flight together
        // while the 500 ms check is pending.
        for (int i = 0; i < 5; ++i) {
            QNetworkRequest request(server.url(QStringLiteral("/api/my-stations")));
            request.setRawHeader("Authorization", "Bearer token-erin");
            replies.emplace_back(network.get(request));
        }
        for (auto &reply : replies) {
            // Keeps the event loop spinning for up to 20 s until this reply has finished.
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            const QJsonArray stations = QJsonDocument::fromJson(reply->readAll()).array();
            QCOMPARE(stations.size(), 1);
            QCOMPARE(stations.first()[QStringLiteral("stationuuid")].toString(), QStringLiteral("erin-fm"));
        }
        // One provider call for all five requests shows the concurrent checks were merged.
        QCOMPARE(m_backends.idp().userinfoCalls() - before, 1);
    }

    void unreachableIdentityProvider()
    {
        // A server of its own with a database in its own scratch directory, separate from the
        // shared backends.
        ServerProcess server;
        // Port 1 on loopback: nothing listens there, the connection is refused at once.
        QVERIFY(server.start({QStringLiteral("--database"), QStringLiteral("sqlite:") + server.scratchDir() + QStringLiteral("/db.sqlite"),
                              QStringLiteral("--idp"), QStringLiteral("http://127.0.0.1:1")}));
        const HttpResult reply = TestHttp::get(server.url(QStringLiteral("/api/my-stations")), ServerBackends::alice);
        // With a token, the failed provider check gives 503 and a JSON error.
        QCOMPARE(reply.status, 503);
        QVERIFY(reply.isJsonError());
        // Without a token, the request still gets 401 while the provider is unreachable.
        QCOMPARE(TestHttp::get(server.url(QStringLiteral("/api/my-stations"))).status, 401);
        QVERIFY(server.stop());
    }
};

// Runs the test object with a non-GUI application object.
QTEST_GUILESS_MAIN(ServerHttpFrontTest)
#include "server_http_front_test.moc"
