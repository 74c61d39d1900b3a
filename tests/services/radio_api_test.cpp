/*
 * Drives RadioApi against a loopback TestHttpServer and checks several things: the exact request
 * each call sends, how path arguments are percent-encoded, that dot segments are refused locally,
 * and how JSON replies and error statuses become results or exceptions. init builds a fresh server
 * and client for every test function. Its wildcard GET route answers a two-element array, so list
 * calls can be checked by their count alone. Individual tests register further routes for the
 * paths they exercise. Each coroutine is driven to completion with awaitTask, and the server's
 * recorded requests are inspected afterwards.
 */
#include "core/errors.h"
#include "platform/network_http_client.h"
#include "services/radio_api.h"

#include "await_task.h"
#include "test_http_server.h"

#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {
// Lets JSON be written inside C++ literals with single quotes. Every apostrophe becomes a double
// quote, so [{'name':'a'}] turns into [{"name":"a"}]; a payload written this way can never contain
// a real apostrophe.
QByteArray quoted(const char *singleQuoted)
{
    return QByteArray(singleQuoted).replace('\'', '"');
}

// Awaits a list-returning task and yields only its element count, so operations that return
// different record types all fit callList's single return type. An exception thrown by the inner
// task propagates out of the co_await unchanged.
template<typename T>
QCoro::Task<qsizetype> countOf(QCoro::Task<QList<T>> task)
{
    const QList<T> records = co_await std::move(task);
    co_return records.size();
}

// One list operation named by a table row.
QCoro::Task<qsizetype> callList(const RadioApi &api, const QString &operation, const QString &argument,
                                RadioApi::Token token, int limit, int offset)
{
    // Any name not matched by the earlier checks ends at similarStations, which takes the argument
    // as its first parameter.
    if (operation == u"stationsByTag")
        return countOf(api.stationsByTag(argument, limit, offset));
    if (operation == u"stationsByCountry")
        return countOf(api.stationsByCountry(argument, limit, offset));
    // tags, countries, topClicked and topVoted take no parameters, so the row's argument, token,
    // limit and offset are ignored for them; their rows pass empty text and zeros.
    if (operation == u"tags")
        return countOf(api.tags());
    if (operation == u"countries")
        return countOf(api.countries());
    if (operation == u"topClicked")
        return countOf(api.topClicked());
    if (operation == u"topVoted")
        return countOf(api.topVoted());
    if (operation == u"searchStations")
        return countOf(api.searchStations(token, limit, offset, argument));
    return countOf(api.similarStations(argument, token, limit, offset));
}
} // namespace

// Each data-driven test function pairs with a _data table whose rows QTest runs one by one, with
// init running before each function.
class RadioApiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Recreated before every test function, so requests() holds only what the current test
        // sent.
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        // Any GET under /api/radio answers this two-element array, which is why every list row
        // expects a count of 2.
        server->route("GET", QStringLiteral("/api/radio/*"), ScriptedReply::json(quoted("[{'name':'a'},{'name':'b'}]")));
        api = std::make_unique<RadioApi>(server->baseUrl(), std::make_shared<NetworkHttpClient>());
    }

    void listOperationsAskTheRightAddress_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<RadioApi::Token>("token");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("expectedTarget");
        QTest::addColumn<QByteArray>("expectedAuthorization");
        using T = RadioApi::Token;
        // A default-constructed Token means no token; the row using T(QString()) checks that an
        // empty token is treated the same, sending no Authorization header.
        const T none;
        const T token = QStringLiteral("tok");
        QTest::addRow("by tag") << "stationsByTag" << "jazz" << none << 100 << 0
                                << QByteArray("/api/radio/stations/bytag/jazz?limit=100&offset=0") << QByteArray();
        // Each path argument stays one segment: '/' becomes %2F and a space %20, so "rock/pop
        // live" cannot add a path level.
        QTest::addRow("by tag: slash and space encoded") << "stationsByTag" << "rock/pop live" << none << 100 << 200
            << QByteArray("/api/radio/stations/bytag/rock%2Fpop%20live?limit=100&offset=200") << QByteArray();
        QTest::addRow("by country") << "stationsByCountry" << "United Kingdom" << none << 100 << 100
            << QByteArray("/api/radio/stations/bycountry/United%20Kingdom?limit=100&offset=100") << QByteArray();
        // Non-ASCII text is UTF-8 encoded and then percent-escaped, so ü travels as the two bytes
        // %C3%BC.
        QTest::addRow("by country: non-ASCII") << "stationsByCountry" << "Türkiye" << none << 100 << 0
            << QByteArray("/api/radio/stations/bycountry/T%C3%BCrkiye?limit=100&offset=0") << QByteArray();
        QTest::addRow("tags") << "tags" << "" << none << 0 << 0 << QByteArray("/api/radio/tags") << QByteArray();
        QTest::addRow("countries") << "countries" << "" << none << 0 << 0 << QByteArray("/api/radio/countries") << QByteArray();
        // The top lists ignore limit and offset and always ask for a fixed 50 entries in the path.
        QTest::addRow("top clicked") << "topClicked" << "" << none << 0 << 0
                                     << QByteArray("/api/radio/stations/topclick/50") << QByteArray();
        QTest::addRow("top voted") << "topVoted" << "" << none << 0 << 0
                                   << QByteArray("/api/radio/stations/topvote/50") << QByteArray();
        // Search puts the text into q after limit and offset. A bearer token becomes "Bearer tok".
        // The later rows show that '&' is escaped to %26 so it cannot start a new query item, and
        // that empty text omits q entirely.
        QTest::addRow("search: second page with token") << "searchStations" << "jazz fm" << token << 50 << 50
            << QByteArray("/api/radio/stations/search?limit=50&offset=50&q=jazz%20fm") << QByteArray("Bearer tok");
        QTest::addRow("search: empty text sends no q, no token no header") << "searchStations" << "" << none << 50 << 0
            << QByteArray("/api/radio/stations/search?limit=50&offset=0") << QByteArray();
        QTest::addRow("search: empty token sends no header") << "searchStations" << "a&b" << T(QString()) << 50 << 0
            << QByteArray("/api/radio/stations/search?limit=50&offset=0&q=a%26b") << QByteArray();
        // The station identifier is the segment before /similar, and limit and offset follow as
        // query items.
        QTest::addRow("similar with token") << "similarStations" << "u-1" << token << 20 << 20
            << QByteArray("/api/radio/stations/u-1/similar?limit=20&offset=20") << QByteArray("Bearer tok");
        QTest::addRow("similar without token") << "similarStations" << "a b" << none << 20 << 0
            << QByteArray("/api/radio/stations/a%20b/similar?limit=20&offset=0") << QByteArray();
    }
    void listOperationsAskTheRightAddress()
    {
        QFETCH(QString, operation);
        QFETCH(QString, argument);
        QFETCH(RadioApi::Token, token);
        QFETCH(int, limit);
        QFETCH(int, offset);
        QFETCH(QByteArray, expectedTarget);
        QFETCH(QByteArray, expectedAuthorization);
        // The count of 2 shows the reply was decoded, and exactly one recorded request shows each
        // call makes a single request.
        QCOMPARE(awaitTask(callList(*api, operation, argument, token, limit, offset)), qsizetype(2));
        QCOMPARE(server->requests().size(), 1);
        const auto seen = server->requests().first();
        QCOMPARE(seen.method, QByteArray("GET"));
        QCOMPARE(seen.target, expectedTarget);
        // Rows without a usable token expect an empty value here.
        QCOMPARE(seen.header("Authorization"), expectedAuthorization);
        QCOMPARE(seen.header("Accept"), QByteArray("application/json"));
    }

    void dotSegmentsAreRefusedBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("argument");
        // A segment that is only "." or ".." would be collapsed by URL path normalisation into a
        // different address, so these arguments have to be rejected.
        QTest::addRow("tag ..") << "stationsByTag" << "..";
        QTest::addRow("country .") << "stationsByCountry" << ".";
        QTest::addRow("similar to ..") << "similarStations" << "..";
    }
    void dotSegmentsAreRefusedBeforeAnyRequest()
    {
        QFETCH(QString, operation);
        QFETCH(QString, argument);
        // Both a list call and registerClick must throw ArgumentError, and the empty request log
        // proves the check happens before any network traffic.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(callList(*api, operation, argument, {}, 20, 0)));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(api->registerClick(argument)));
        QVERIFY(server->requests().isEmpty());
    }

    void stationListDecodesOrFailsWhole_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expectedCount"); // -1: FormatError
        // A null bitrate and missing fields fall back to defaults, so both records survive; the
        // second one, which has only url, returns it through playUrl.
        QTest::addRow("partial records use defaults") << quoted("[{'name':'A','bitrate':null},{'url':'u'}]") << 2;
        // One record holding a string where a number is expected fails the whole list with
        // FormatError; the valid first record is not returned on its own.
        QTest::addRow("bitrate as text fails the list") << quoted("[{'name':'A','bitrate':128},{'name':'B','bitrate':'128'}]") << -1;
        QTest::addRow("element that is a string") << quoted("['station']") << -1;
        QTest::addRow("truncated JSON") << quoted("[{'name':'A'") << -1;
    }
    void stationListDecodesOrFailsWhole()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, expectedCount);
        // Serves the row's body to topVoted's fixed path for this test.
        server->route("GET", QStringLiteral("/api/radio/stations/topvote/50"), ScriptedReply::json(body));
        if (expectedCount < 0) {
            QVERIFY_THROWS_EXCEPTION(FormatError, awaitTask(api->topVoted()));
            return;
        }
        const auto stations = awaitTask(api->topVoted());
        QCOMPARE(stations.size(), expectedCount);
        // Only reached for rows that decode; both positive rows begin with a station named A and
        // end with one whose url is u.
        QCOMPARE(stations.first().name, QStringLiteral("A"));
        QCOMPARE(stations.last().playUrl(), QStringLiteral("u"));
    }

    void tagsDecodeCounts()
    {
        server->route("GET", QStringLiteral("/api/radio/tags"),
                      ScriptedReply::json(quoted("[{'name':'jazz','stationcount':17},{'name':'pop','stationcount':'17'},"
                                               "{'name':'x','stationcount':null}]")));
        const auto tags = awaitTask(api->tags());
        // stationcount is accepted both as a number and as a numeric string, and null becomes 0.
        // This differs from a station's bitrate, where a string fails the list.
        QCOMPARE(tags, (QList<RadioTag>{{QStringLiteral("jazz"), 17}, {QStringLiteral("pop"), 17}, {QStringLiteral("x"), 0}}));
    }

    void errorStatusBecomesHttpError()
    {
        // A 502 with a plain-text body becomes HttpStatusError whose message holds only the
        // status; the body text is not included.
        server->route("GET", QStringLiteral("/api/radio/countries"), ScriptedReply::text("upstream down", 502));
        try {
            awaitTask(api->countries());
            QFAIL("no error");
        } catch (const HttpStatusError &error) {
            QCOMPARE(error.message(), QStringLiteral("HTTP 502"));
        }
    }

    void registerClickPostsWithoutBodyAndIgnoresReply_data()
    {
        QTest::addColumn<QString>("stationuuid");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("expectedTarget");
        QTest::addRow("accepted") << "9617a958-0601-11e8-ae97-52543be04c81" << 200
                                  << QByteArray("/api/radio/station/9617a958-0601-11e8-ae97-52543be04c81/click");
        // A 500 reply still completes normally: the click's outcome is never checked.
        QTest::addRow("failure status is not an error") << "u-1" << 500 << QByteArray("/api/radio/station/u-1/click");
        // Each '/' inside the identifier becomes %2F, so the target stays under station/…/click.
        // The identifier is not a bare dot segment, so it is not refused.
        QTest::addRow("identifier cannot leave its segment") << "../../my-stations/x" << 200
                                                             << QByteArray("/api/radio/station/..%2F..%2Fmy-stations%2Fx/click");
    }
    void registerClickPostsWithoutBodyAndIgnoresReply()
    {
        QFETCH(QString, stationuuid);
        QFETCH(int, status);
        QFETCH(QByteArray, expectedTarget);
        // Clicks use the singular "station" path, unlike the list calls; this route answers every
        // click with the row's status and an empty body.
        server->route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply::text("", status));
        awaitTask(api->registerClick(stationuuid));
        const auto seen = server->requests().first();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.target, expectedTarget);
        // The click carries no body, no Content-Type and no Authorization, whatever the status.
        QVERIFY(seen.body.isEmpty());
        QVERIFY(!hasHeader(seen.headers, "Content-Type"));
        QVERIFY(!hasHeader(seen.headers, "Authorization"));
    }

private:
    // Both pointers are replaced on every init, so no state carries from one test function to the
    // next.
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<RadioApi> api;
};

QTEST_GUILESS_MAIN(RadioApiTest)
#include "radio_api_test.moc"
