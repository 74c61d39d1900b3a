/*
 * Tests the base of the service client. It covers building addresses from a path, a query and a
 * session; composing headers from Accept, a bearer token and extras; accepting only 2xx statuses;
 * real requests to a local test server; time limits on virtual time; decoding JSON lists;
 * transport failures; and the service address taken from the environment. Before each test, init
 * gives a fresh listening server and a network HTTP client, and each test builds its own ApiBase
 * over them. Token is an optional string, so a row can have no token at all.
 */
#include "core/errors.h"
#include "core/virtual_scheduler.h"
#include "platform/network_http_client.h"
#include "services/api_base.h"
#include "services/app_settings.h"

#include "await_task.h"
#include "test_http_server.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

using Token = std::optional<QString>;
// These metatype declarations let both types serve as QTest data columns and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(HttpHeaders)
Q_DECLARE_METATYPE(QueryParameters)

namespace {
// The service's keys are easier to read in tests with single quotes.
QByteArray quoted(const char *singleQuoted)
{
    // Replaces every single quote with a double quote, so "{'name':'a'}" becomes the JSON
    // {"name":"a"}.
    return QByteArray(singleQuoted).replace('\'', '"');
}
// Passed to decodeList as the element converter, so each decoded element comes back as its raw
// JSON object.
QJsonObject identity(const QJsonObject &object)
{
    return object;
}
} // namespace

class ApiBaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // There is no cleanup slot; the next init replaces both members, which destroys the previous
    // server.
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        http = std::make_shared<NetworkHttpClient>();
    }

    // The rows give the rules. An explicit query replaces any query in the path. A session is
    // added as a query item only when no bearer token is set. When there is neither a query nor a
    // session that counts, the path's own query stays.
    void uriBuildsAddressAndQuery_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QueryParameters>("query");
        QTest::addColumn<Token>("session");
        QTest::addColumn<Token>("bearer");
        QTest::addColumn<QByteArray>("expected");
        const QString base = QStringLiteral("http://svc.test");
        const QueryParameters page{{QStringLiteral("limit"), QStringLiteral("50")}, {QStringLiteral("offset"), QStringLiteral("0")}};
        const Token session = QStringLiteral("s-1");
        // With no query and no session, the path's "x=1" survives as it is.
        QTest::addRow("nothing: path query kept") << base << QStringLiteral("/a?x=1") << QueryParameters() << Token() << Token()
                                                  << QByteArray("http://svc.test/a?x=1");
        QTest::addRow("query replaces path query") << base << QStringLiteral("/a?x=1") << page << Token() << Token()
                                                   << QByteArray("http://svc.test/a?limit=50&offset=0");
        // The session goes after the given query items.
        QTest::addRow("session without token") << base << QStringLiteral("/a") << page << session << Token()
                                               << QByteArray("http://svc.test/a?limit=50&offset=0&session=s-1");
        QTest::addRow("session ignored with token") << base << QStringLiteral("/a") << page << session << Token(QStringLiteral("t"))
                                                    << QByteArray("http://svc.test/a?limit=50&offset=0");
        // With a token set, a session counts as none, so this ends like the first row.
        QTest::addRow("only session, token: path query kept") << base << QStringLiteral("/a?x=1") << QueryParameters() << session
                                                              << Token(QStringLiteral("t")) << QByteArray("http://svc.test/a?x=1");
        QTest::addRow("session alone replaces path query") << base << QStringLiteral("/a?x=1") << QueryParameters() << session
                                                           << Token() << QByteArray("http://svc.test/a?session=s-1");
        // Space becomes %20, "+" becomes %2B and "ü" becomes its two UTF-8 bytes in percent form,
        // so none of them can be read as query syntax.
        QTest::addRow("reserved characters encoded")
            << base << QStringLiteral("/a") << QueryParameters{{QStringLiteral("q"), QStringLiteral("c++ & a=b/ü #1")}} << Token()
            << Token() << QByteArray("http://svc.test/a?q=c%2B%2B%20%26%20a%3Db%2F%C3%BC%20%231");
        // A "session" item already in the query is overwritten where it stands, first, instead of
        // being added a second time.
        QTest::addRow("session set twice is replaced, not repeated")
            << base << QStringLiteral("/a") << QueryParameters{{QStringLiteral("session"), QStringLiteral("old")}, {QStringLiteral("limit"), QStringLiteral("5")}}
            << session << Token() << QByteArray("http://svc.test/a?session=s-1&limit=5");
        // The trailing slash of the base and the leading slash of the path join into a single
        // slash.
        QTest::addRow("base with trailing slash") << QStringLiteral("http://svc.test/") << QStringLiteral("/a") << QueryParameters()
                                                  << Token() << Token() << QByteArray("http://svc.test/a");
    }
    void uriBuildsAddressAndQuery()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QueryParameters, query);
        QFETCH(Token, session);
        QFETCH(Token, bearer);
        QFETCH(QByteArray, expected);
        ApiBase api(base, http);
        api.setBearerToken(bearer);
        // The address is compared in encoded form, so the percent-encoding is checked as well.
        QCOMPARE(api.uri(path, query, session).toEncoded(), expected);
    }

    void headersCarryAcceptTokenAndExtras_data()
    {
        QTest::addColumn<Token>("bearer");
        QTest::addColumn<HttpHeaders>("extra");
        QTest::addColumn<HttpHeaders>("expected");
        const QPair<QByteArray, QByteArray> accept{"Accept", "application/json"};
        QTest::addRow("no token") << Token() << HttpHeaders() << HttpHeaders{accept};
        QTest::addRow("token") << Token(QStringLiteral("abc")) << HttpHeaders()
                               << HttpHeaders{accept, {"Authorization", "Bearer abc"}};
        // Extras are matched to the defaults without regard to case: a lower-case "authorization"
        // replaces the token's header and comes out as "Authorization".
        QTest::addRow("extra Authorization replaces token") << Token(QStringLiteral("abc"))
            << HttpHeaders{{"authorization", "Bearer other"}} << HttpHeaders{accept, {"Authorization", "Bearer other"}};
        // An extra Accept replaces the default one, and the other extras follow it.
        QTest::addRow("extra Accept replaces default") << Token() << HttpHeaders{{"Accept", "text/plain"}, {"X-A", "1"}}
                                                       << HttpHeaders{{"Accept", "text/plain"}, {"X-A", "1"}};
    }
    void headersCarryAcceptTokenAndExtras()
    {
        QFETCH(Token, bearer);
        QFETCH(HttpHeaders, extra);
        QFETCH(HttpHeaders, expected);
        ApiBase api(QStringLiteral("http://svc.test"), http);
        api.setBearerToken(bearer);
        QCOMPARE(api.headers(extra), expected);
    }

    // Statuses 199 and 300 sit just outside 200–299. The body joins the message after a colon only
    // when includeBody is set, so a 404 without it reads "HTTP 404".
    void checkAcceptsOnly2xx_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("includeBody");
        QTest::addColumn<QString>("expectedMessage"); // empty: passes
        QTest::addRow("200") << 200 << false << QString();
        QTest::addRow("204") << 204 << false << QString();
        QTest::addRow("299") << 299 << false << QString();
        QTest::addRow("199") << 199 << false << QStringLiteral("HTTP 199");
        QTest::addRow("300") << 300 << false << QStringLiteral("HTTP 300");
        QTest::addRow("404 without body") << 404 << false << QStringLiteral("HTTP 404");
        QTest::addRow("413 with body") << 413 << true << QStringLiteral("HTTP 413: too big");
    }
    void checkAcceptsOnly2xx()
    {
        QFETCH(int, status);
        QFETCH(bool, includeBody);
        QFETCH(QString, expectedMessage);
        // Every row has the same body; only includeBody decides whether it appears.
        const HttpResponse response{.statusCode = status, .body = "too big"};
        try {
            ApiBase::check(response, includeBody);
            // Reached only when check did not throw, so the row must expect no error; a non-empty
            // expected message fails here.
            QVERIFY2(expectedMessage.isEmpty(), "no error raised");
        } catch (const HttpStatusError &error) {
            QCOMPARE(error.message(), expectedMessage);
            // toString puts "Exception: " in front of the message.
            QCOMPARE(error.toString(), QStringLiteral("Exception: ") + expectedMessage);
        }
    }

    void getSendsHeadersToServer_data()
    {
        QTest::addColumn<Token>("bearer");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addRow("without token") << Token() << QByteArray();
        QTest::addRow("with token") << Token(QStringLiteral("tok")) << QByteArray("Bearer tok");
    }
    void getSendsHeadersToServer()
    {
        QFETCH(Token, bearer);
        QFETCH(QByteArray, authorization);
        server->route("GET", QStringLiteral("/api/x"), ScriptedReply::json("[]"));
        ApiBase api(server->baseUrl(), http);
        api.setBearerToken(bearer);
        // A session "s" is passed every time; the server should see it only when no token is set,
        // as the address rules require.
        const auto response = awaitTask(api.get(api.uri(QStringLiteral("/api/x"), {}, QStringLiteral("s"))));
        QCOMPARE(response.statusCode, 200);
        const auto seen = server->requests().first();
        QCOMPARE(seen.header("Accept"), QByteArray("application/json"));
        // header gives an empty array when the header is absent, which is the expected value
        // without a token.
        QCOMPARE(seen.header("Authorization"), authorization);
        QCOMPARE(seen.query.hasQueryItem(QStringLiteral("session")), !bearer.has_value());
    }

    void sendCarriesMethodBodyAndContentType_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<std::optional<QString>>("body");
        QTest::addRow("POST with body") << QByteArray("POST") << std::optional<QString>(QStringLiteral("{\"name\":\"Ö1\"}"));
        QTest::addRow("PUT with body") << QByteArray("PUT") << std::optional<QString>(QStringLiteral("{}"));
        QTest::addRow("PATCH with body") << QByteArray("PATCH") << std::optional<QString>(QStringLiteral("[1]"));
        QTest::addRow("DELETE without body") << QByteArray("DELETE") << std::optional<QString>();
        QTest::addRow("POST without body") << QByteArray("POST") << std::optional<QString>();
    }
    void sendCarriesMethodBodyAndContentType()
    {
        QFETCH(QByteArray, method);
        QFETCH(std::optional<QString>, body);
        // The route "*" answers every method, and status 201 checks that a non-200 success reaches
        // the caller unchanged.
        server->route("*", QStringLiteral("/api/y"), ScriptedReply::json("{}", 201));
        ApiBase api(server->baseUrl(), http);
        const auto response = awaitTask(api.send(method, api.uri(QStringLiteral("/api/y")), body));
        QCOMPARE(response.statusCode, 201);
        const auto seen = server->requests().first();
        QCOMPARE(seen.method, method);
        QCOMPARE(seen.header("Accept"), QByteArray("application/json"));
        // Content-Type is sent only together with a body, so DELETE and POST without a body send
        // neither it nor any bytes.
        QCOMPARE(seen.header("Content-Type"), body ? QByteArray("application/json") : QByteArray());
        QCOMPARE(seen.body, body ? body->toUtf8() : QByteArray());
    }

    // A per-call limit overrides the client's default, and with neither there is no limit at all.
    void timeLimits_data()
    {
        QTest::addColumn<std::optional<std::chrono::milliseconds>>("clientDefault");
        QTest::addColumn<std::optional<std::chrono::milliseconds>>("perCall");
        QTest::addColumn<std::optional<std::chrono::milliseconds>>("expectedLimit");
        using Limit = std::optional<std::chrono::milliseconds>;
        QTest::addRow("client default") << Limit(12s) << Limit() << Limit(12s);
        QTest::addRow("per call wins") << Limit(12s) << Limit(40s) << Limit(40s);
        QTest::addRow("per call without default") << Limit() << Limit(180s) << Limit(180s);
        QTest::addRow("none: no limit") << Limit() << Limit() << Limit();
    }
    void timeLimits()
    {
        QFETCH(std::optional<std::chrono::milliseconds>, clientDefault);
        QFETCH(std::optional<std::chrono::milliseconds>, perCall);
        QFETCH(std::optional<std::chrono::milliseconds>, expectedLimit);
        // Virtual time lets the limit elapse by advancing the scheduler instead of waiting on the
        // clock.
        ScopedVirtualTime time;
        ScriptedReply silent;
        // The server never answers, so only the time limit can end the request.
        silent.neverAnswer = true;
        server->route("*", QStringLiteral("/slow"), silent);
        ApiBase api(server->baseUrl(), http, clientDefault);
        auto probe = startTask(api.send("POST", api.uri(QStringLiteral("/slow")), QStringLiteral("{}"), perCall));
        // Waiting until the request reaches the server means the timer is running before the clock
        // is advanced.
        QTRY_COMPARE(server->requests().size(), 1);
        if (!expectedLimit) {
            // With no limit, no timer is pending, and a full day of virtual time leaves the task
            // still running.
            QCOMPARE(time.scheduler.pendingTimers(), 0);
            time.scheduler.advance(24h);
            QVERIFY(!probe->done);
            return;
        }
        // One millisecond short of the limit the task still runs, and the last millisecond makes
        // it throw TimeoutError; in the 40 s row that means 39.999 s, then 40 s.
        time.scheduler.advance(*expectedLimit - 1ms);
        QVERIFY(!probe->done);
        time.scheduler.advance(1ms);
        QVERIFY(waitFor(probe));
        QVERIFY_THROWS_EXCEPTION(TimeoutError, probe->result());
    }

    // get takes the client's 12 s default when the call gives no limit of its own.
    void getUsesClientTimeLimit()
    {
        ScopedVirtualTime time;
        ScriptedReply silent;
        silent.neverAnswer = true;
        server->route("GET", QStringLiteral("/slow"), silent);
        ApiBase api(server->baseUrl(), http, 12s);
        auto probe = startTask(api.get(api.uri(QStringLiteral("/slow"))));
        QTRY_COMPARE(server->requests().size(), 1);
        time.scheduler.advance(12s);
        QVERIFY(waitFor(probe));
        QVERIFY_THROWS_EXCEPTION(TimeoutError, probe->result());
    }

    // Status 500 fails in the status check before any decoding, with no body in the message. "[{"
    // and an empty body both count as malformed, and an element that is not an object, such as 3,
    // is refused by name.
    void decodeListFromServer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expectedNames"); // when it decodes
        QTest::addColumn<QString>("expectedError");     // when it fails
        QTest::addRow("empty array") << 200 << QByteArray("[]") << QStringList() << QString();
        QTest::addRow("order kept") << 200 << quoted("[{'name':'b'},{'name':'a'}]")
                                    << QStringList{QStringLiteral("b"), QStringLiteral("a")} << QString();
        QTest::addRow("object instead of array") << 200 << quoted("{'name':'a'}") << QStringList()
                                                 << QStringLiteral("FormatException: Expected a JSON array");
        QTest::addRow("element not an object") << 200 << quoted("[{'name':'a'},3]") << QStringList()
                                               << QStringLiteral("FormatException: Expected an object for \"list element\"");
        QTest::addRow("malformed JSON") << 200 << QByteArray("[{") << QStringList() << QStringLiteral("FormatException: Malformed");
        QTest::addRow("empty body") << 200 << QByteArray() << QStringList() << QStringLiteral("FormatException: Malformed");
        QTest::addRow("error status without body") << 500 << quoted("{'error':'x'}") << QStringList()
                                                   << QStringLiteral("Exception: HTTP 500");
    }
    void decodeListFromServer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expectedNames);
        QFETCH(QString, expectedError);
        server->route("GET", QStringLiteral("/list"), ScriptedReply::json(body, status));
        ApiBase api(server->baseUrl(), http);
        const auto response = awaitTask(api.get(api.uri(QStringLiteral("/list"))));
        try {
            const auto objects = ApiBase::decodeList<QJsonObject>(response, &identity);
            QStringList names;
            for (const auto &object : objects)
                names.append(object.value(u"name").toString());
            // Reached only when decoding succeeded, which the row must allow.
            QVERIFY2(expectedError.isEmpty(), "decoded although it should fail");
            QCOMPARE(names, expectedNames);
        } catch (const AppError &error) {
            // Errors are matched by prefix, so the detail after "Malformed" may vary; the full
            // text is printed on failure.
            QVERIFY2(error.toString().startsWith(expectedError), qPrintable(error.toString()));
            // An error is a pass only when the row expected one.
            QVERIFY(!expectedError.isEmpty());
        }
    }

    void transportFailurePropagates()
    {
        // The test listens on a free local port and closes it again, so the address most likely
        // has no listener; the refused connection must surface from the task as SocketError.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QString address = QStringLiteral("http://127.0.0.1:") + QString::number(probe.serverPort());
        probe.close();
        ApiBase api(address, http);
        QVERIFY_THROWS_EXCEPTION(SocketError, awaitTask(api.get(api.uri(QStringLiteral("/x")))));
    }

    void baseAddressFromEnvironment_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::addRow("as given") << QStringLiteral("http://127.0.0.1:9000") << QStringLiteral("http://127.0.0.1:9000");
        // Surrounding blanks are trimmed and every trailing slash is dropped, here two of them.
        QTest::addRow("trailing slashes dropped") << QStringLiteral(" http://127.0.0.1:9000// ") << QStringLiteral("http://127.0.0.1:9000");
    }
    void baseAddressFromEnvironment()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HALCYRA_SERVICE_URL"), value);
        QCOMPARE(AppSettings::fromBuildAndEnvironment(environment).serviceUrl, expected);
        // With an empty environment the built-in address is used, and only its shape is checked.
        const AppSettings builtIn = AppSettings::fromBuildAndEnvironment(QProcessEnvironment());
        QVERIFY(builtIn.serviceUrl.startsWith(QStringLiteral("http")));
        QVERIFY(!builtIn.serviceUrl.endsWith(u'/'));
    }

private:
    std::unique_ptr<TestHttpServer> server;
    // A single client is shared by every ApiBase the test builds.
    std::shared_ptr<HttpClient> http;
};

QTEST_GUILESS_MAIN(ApiBaseTest)
#include "api_base_test.moc"
