// The service's relay and mirror client against a scripted service on loopback.
#include "core/errors.h"
#include "core/virtual_scheduler.h"
#include "services/proxy_api.h"

#include "await_task.h"
#include "test_http_server.h"

#include <QTest>
#include <QUrlQuery>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

class ProxyApiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<ProxyApi> api;

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        api = std::make_unique<ProxyApi>(server->baseUrl() + QStringLiteral("/"));
    }
    void cleanup()
    {
        api.reset();
        server.reset();
    }

    void relayAddressCarriesTheStationAndTokenEncoded()
    {
        // The station address has its own query, a space and a fragment, all of which must survive
        // inside the url parameter.
        const QString station = QStringLiteral("http://radio.example/live?x=1&y=a b#f");
        const QUrl relay = api->relayUrl(QStringLiteral("tok+en/="), station);
        QCOMPARE(relay.path(), QStringLiteral("/api/radio/relay"));
        const QUrlQuery query(relay);
        QCOMPARE(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded), station);
        QCOMPARE(query.queryItemValue(QStringLiteral("session"), QUrl::FullyDecoded), QStringLiteral("tok+en/="));
        // Exactly two items: the & and # in the station address neither split off an extra
        // parameter nor cut the query short.
        QCOMPARE(query.queryItems().size(), 2);
    }

    void hlsStartRefusalReadsWithItsBody()
    {
        // A 503 reply that carries a JSON error body.
        server->route("POST", QStringLiteral("/api/radio/hls/start"), ScriptedReply::json(R"({"error":"too many mirrors"})", 503));
        try {
            awaitTask(api->hlsStart(QStringLiteral("t"), QStringLiteral("http://s/a")));
            QFAIL("no error");
        } catch (const HttpStatusError &error) {
            // Unlike the podcast client's status errors, this message carries the reply body after
            // the status.
            QCOMPARE(error.message(), QStringLiteral("HTTP 503: {\"error\":\"too many mirrors\"}"));
        }
    }

    void hlsStartGivesUpAfterFortySeconds()
    {
        ScopedVirtualTime time;
        server->route("POST", QStringLiteral("/api/radio/hls/start"), ScriptedReply{.neverAnswer = true});
        auto probe = startTask(api->hlsStart(QStringLiteral("t"), QStringLiteral("http://s/a")));
        QTRY_COMPARE(server->requests().size(), 1);
        // At 39 s the task must still be waiting; one more second ends it with TimeoutError, so
        // the limit is 40 s.
        time.scheduler.advance(39s);
        QCoreApplication::processEvents();
        QVERIFY(!probe->done);
        time.scheduler.advance(1s);
        QVERIFY(waitFor(probe));
        QVERIFY_THROWS_EXCEPTION(TimeoutError, probe->result());
    }

    void keepaliveChecksTheStatusOnly_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fails");
        QTest::addRow("204") << 204 << false;
        QTest::addRow("200 with a body") << 200 << false;
        QTest::addRow("404") << 404 << true;
    }
    void keepaliveChecksTheStatusOnly()
    {
        QFETCH(int, status);
        QFETCH(bool, fails);
        // A text body with any status code, for any keepalive path.
        server->route("POST", QStringLiteral("/api/radio/hls/*"), ScriptedReply::text("whatever", status));
        auto probe = startTask(api->hlsKeepalive(QStringLiteral("token-1"), QStringLiteral("k/1")));
        QVERIFY(waitFor(probe));
        // 204, and 200 with a body, both succeed, while 404 fails; the reply body is not read.
        QCOMPARE(probe->failed(), fails);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(HttpStatusError, probe->result());
        const RecordedRequest request = server->requests().first();
        // The slash in the key is encoded as %2F, and the token goes in the Authorization header
        // as a bearer token, not in the query.
        QCOMPARE(request.target, QByteArray("/api/radio/hls/k%2F1/keepalive"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer token-1"));
    }

    void aKeyThatWouldLeaveItsPathIsRefused()
    {
        // A key of .. is refused with ArgumentError before any request reaches the server.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(api->hlsKeepalive(QStringLiteral("t"), QStringLiteral(".."))));
        QVERIFY(server->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ProxyApiTest)
#include "proxy_api_test.moc"
