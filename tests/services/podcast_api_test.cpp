// The podcast client against a scripted service on loopback: addresses, bodies, failures, time limits.
#include "core/errors.h"
#include "core/virtual_scheduler.h"
#include "services/podcast_api.h"

#include "await_task.h"
#include "test_data.h"
#include "test_http_server.h"

#include <QJsonDocument>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// Holds +, / and =, each of which the session parameter must percent-encode; the expected targets
// show it as tok%2Ben%2F%3D.
const QString token = QStringLiteral("tok+en/=");
// A fixed time, so client_updated_at in the body can be compared as text.
const QDateTime clientTime = QDateTime::fromString(QStringLiteral("2025-02-01T08:15:00Z"), Qt::ISODate);

// Every operation by name, its result dropped, so that one table can drive them all.
QCoro::Task<> call(const PodcastApi *api, QString name)
{
    // Names match the operation columns of the tables below. An unknown name stops the run with
    // qFatal instead of passing without making a call.
    if (name == u"subscriptions")
        co_await api->subscriptions(token);
    else if (name == u"subscribe")
        co_await api->subscribe(QStringLiteral("s-1"), token);
    else if (name == u"unsubscribe")
        co_await api->unsubscribe(QStringLiteral("s-1"), token);
    else if (name == u"shows")
        co_await api->shows(50, 0, QString());
    else if (name == u"shows jazz")
        co_await api->shows(50, 100, QStringLiteral("jazz"));
    else if (name == u"shows without text")
        co_await api->shows(20, 40, std::nullopt);
    else if (name == u"episodes")
        co_await api->episodes(QStringLiteral("s-1"), 50, 100);
    else if (name == u"episodes from the start")
        co_await api->episodes(QStringLiteral("s-1"), 50);
    else if (name == u"progress")
        co_await api->progress(QStringLiteral("s-1"), token);
    else if (name == u"discover")
        co_await api->discover(QStringLiteral("night & day"));
    else if (name == u"add feed")
        co_await api->addFeed(QStringLiteral("https://feeds.example.org/a.rss"), token);
    else if (name == u"add feed from the index")
        co_await api->addFeed(QStringLiteral("https://feeds.example.org/a.rss"), token, QStringLiteral("index"));
    else if (name == u"import opml")
        co_await api->importOpml(QStringLiteral("<opml version=\"2.0\"/>"), token);
    // The updates are temporaries inside the co_await, as callers write them.
    else if (name == u"put position")
        co_await api->putPosition(QStringLiteral("e-1"), token,
                                  {.positionSeconds = 1830, .durationSeconds = 3660, .completed = false,
                                   .clientUpdatedAt = clientTime});
    else if (name == u"put position, no duration")
        co_await api->putPosition(QStringLiteral("e-1"), token,
                                  {.positionSeconds = 12, .completed = true, .clientUpdatedAt = clientTime});
    else if (name == u"get position")
        co_await api->getPosition(QStringLiteral("e-1"), token);
    else if (name == u"put now playing") {
        // Named first: GCC 12 destroys the nested temporaries of such an initialiser twice
        // when it is written inside the co_await expression.
        const NowPlayingReport report{
            .item = podcastNowPlayingItem(PodcastEpisode{.episodeId = QStringLiteral("e-1")},
                                          Podcast{.showId = QStringLiteral("s-1")}),
            .positionSeconds = 61, .isPlaying = true, .deviceId = QStringLiteral("d-1"), .deviceName = QStringLiteral("Mac")};
        co_await api->putNowPlaying(report, token);
    }
    else if (name == u"get now playing")
        co_await api->getNowPlaying(token);
    else
        qFatal("unknown operation");
}
} // namespace

// init gives each test a new server and client, so requests() only ever holds the current test's
// traffic.
class PodcastApiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    // Built on the loopback server's base address in init.
    std::unique_ptr<PodcastApi> api;

    // Gives every podcast path an answer so that any operation can complete. Because the route
    // added last wins, the specific routes come after the general ones: GET
    // /api/podcasts/episodes/e-1/position gets objects, not lists, because its route was added
    // after the general GET route.
    void answerEverything(const QByteArray &lists, const QByteArray &objects, int status = 200)
    {
        // The route added last wins.
        server->route("*", QStringLiteral("/api/podcasts/*"), ScriptedReply::json("", status));
        server->route("POST", QStringLiteral("/api/podcasts/*"), ScriptedReply::json(objects, status));
        server->route("GET", QStringLiteral("/api/podcasts/*"), ScriptedReply::json(lists, status));
        server->route("GET", QStringLiteral("/api/podcasts/now-playing"), ScriptedReply::json(objects, status));
        server->route("GET", QStringLiteral("/api/podcasts/episodes/*"), ScriptedReply::json(objects, status));
    }

private Q_SLOTS:
    // listen must succeed before the client is built from the server's base address.
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        api = std::make_unique<PodcastApi>(server->baseUrl() + QStringLiteral("/"));
    }
    // Destroys the client before the server it was built on, the reverse of the order in init.
    void cleanup()
    {
        api.reset();
        server.reset();
    }

    void requestsAsTheServiceExpects_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body"); // empty: none, and no Content-Type
        // The percent-encoded form of token, which every session-bearing row expects at the end of
        // its target.
        const QByteArray session = "session=tok%2Ben%2F%3D";
        QTest::addRow("subscriptions") << "subscriptions" << QByteArray("GET")
                                       << "/api/podcasts/subscriptions?" + session << QByteArray();
        QTest::addRow("subscribe") << "subscribe" << QByteArray("POST") << "/api/podcasts/subscriptions?" + session
                                   << QByteArray(R"({"show_id":"s-1"})");
        QTest::addRow("unsubscribe") << "unsubscribe" << QByteArray("DELETE")
                                     << "/api/podcasts/subscriptions/s-1?" + session << QByteArray();
        // An empty string and nullopt both leave q out, and limit always comes before offset.
        QTest::addRow("catalogue, empty text: no q") << "shows" << QByteArray("GET")
                                                     << QByteArray("/api/podcasts/shows?limit=50&offset=0") << QByteArray();
        QTest::addRow("catalogue, with text") << "shows jazz" << QByteArray("GET")
                                              << QByteArray("/api/podcasts/shows?limit=50&offset=100&q=jazz") << QByteArray();
        QTest::addRow("catalogue, no text") << "shows without text" << QByteArray("GET")
                                            << QByteArray("/api/podcasts/shows?limit=20&offset=40") << QByteArray();
        QTest::addRow("episodes") << "episodes" << QByteArray("GET")
                                  << QByteArray("/api/podcasts/shows/s-1/episodes?limit=50&offset=100") << QByteArray();
        // Calling episodes without an offset still sends offset=0.
        QTest::addRow("episodes, default offset") << "episodes from the start" << QByteArray("GET")
                                                  << QByteArray("/api/podcasts/shows/s-1/episodes?limit=50&offset=0")
                                                  << QByteArray();
        QTest::addRow("progress") << "progress" << QByteArray("GET") << "/api/podcasts/shows/s-1/progress?" + session
                                  << QByteArray();
        // The space becomes %20 and & becomes %26, so the text stays one q value. Here q comes
        // before limit, unlike the catalogue.
        QTest::addRow("discover: q, then limit 50") << "discover" << QByteArray("GET")
                                                    << QByteArray("/api/podcasts/discover?q=night%20%26%20day&limit=50")
                                                    << QByteArray();
        // Without a third argument, addFeed sends "user" as the source.
        QTest::addRow("add feed: source user by default")
            << "add feed" << QByteArray("POST") << "/api/podcasts/feeds?" + session
            << QByteArray("{\"feed_url\":\"https://feeds.example.org/a.rss\",\"source\":\"user\"}");
        QTest::addRow("add feed from discovery")
            << "add feed from the index" << QByteArray("POST") << "/api/podcasts/feeds?" + session
            << QByteArray("{\"feed_url\":\"https://feeds.example.org/a.rss\",\"source\":\"index\"}");
        // The OPML text is a JSON string value, so its quotes arrive escaped.
        QTest::addRow("import opml") << "import opml" << QByteArray("POST") << "/api/podcasts/import-opml?" + session
                                     << QByteArray("{\"opml\":\"<opml version=\\\"2.0\\\"/>\"}");
        // Bodies are compared byte for byte, so key order and compact formatting are part of what
        // is expected.
        QTest::addRow("put position") << "put position" << QByteArray("PUT")
                                      << "/api/podcasts/episodes/e-1/position?" + session
                                      << QByteArray(R"({"position_seconds":1830,"duration_seconds":3660,)"
                                                    R"("completed":false,"client_updated_at":"2025-02-01T08:15:00Z"})");
        // Without a duration, the duration_seconds key is left out entirely rather than sent as
        // null or 0.
        QTest::addRow("put position without a duration")
            << "put position, no duration" << QByteArray("PUT") << "/api/podcasts/episodes/e-1/position?" + session
            << QByteArray(R"({"position_seconds":12,"completed":true,"client_updated_at":"2025-02-01T08:15:00Z"})");
        QTest::addRow("get position") << "get position" << QByteArray("GET")
                                      << "/api/podcasts/episodes/e-1/position?" + session << QByteArray();
        // The item is built from the episode's and show's own toJson, so this row checks the
        // wrapping fields around them.
        QTest::addRow("put now playing")
            << "put now playing" << QByteArray("PUT") << "/api/podcasts/now-playing?" + session
            << "{\"item\":{\"type\":\"podcast\",\"episode\":" + PodcastEpisode{.episodeId = QStringLiteral("e-1")}.toJson()
                   + ",\"show\":" + Podcast{.showId = QStringLiteral("s-1")}.toJson()
                   + R"(},"position_seconds":61,"is_playing":true,"device_id":"d-1","device_name":"Mac"})";
        QTest::addRow("get now playing") << "get now playing" << QByteArray("GET") << "/api/podcasts/now-playing?" + session
                                         << QByteArray();
    }
    void requestsAsTheServiceExpects()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        // Lists answer [] and objects answer a small object that every operation in the table
        // accepts. That way each call completes, and only the request it sent is checked.
        answerEverything("[]", "{\"added\":1,\"failed\":0}");
        awaitTask(call(api.get(), operation));
        // Exactly one request: no retry and no extra call per operation.
        QCOMPARE(server->requests().size(), 1);
        const RecordedRequest request = server->requests().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(request.body, body);
        // Content-Type is sent only with a body, as application/json.
        QCOMPARE(request.header("Content-Type"), body.isEmpty() ? QByteArray() : QByteArray("application/json"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // A body must also parse as a JSON object, not only match the expected text.
        if (!body.isEmpty())
            QVERIFY(QJsonDocument::fromJson(request.body).isObject());
    }

    void aBearerTokenReplacesTheSessionParameter()
    {
        // Once a bearer token is set, the session query parameter is dropped even though
        // subscriptions is still given token. The bearer token goes in the Authorization header
        // instead.
        api->setBearerToken(QStringLiteral("bearer-1"));
        answerEverything("[]", "{}");
        awaitTask(api->subscriptions(token));
        const RecordedRequest request = server->requests().first();
        QCOMPARE(request.target, QByteArray("/api/podcasts/subscriptions"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer bearer-1"));
    }

    void listsAndObjectsAreRead()
    {
        // The counts and values checked below come from these fixture files.
        server->route("GET", QStringLiteral("/api/podcasts/subscriptions"), ScriptedReply::json(testData(QStringLiteral("podcasts/shows.json"))));
        server->route("GET", QStringLiteral("/api/podcasts/shows/s-1/episodes"), ScriptedReply::json(testData(QStringLiteral("podcasts/episodes.json"))));
        server->route("GET", QStringLiteral("/api/podcasts/shows/s-1/progress"), ScriptedReply::json(testData(QStringLiteral("podcasts/progress.json"))));
        // A 201 reply is accepted as success for adding a feed.
        server->route("POST", QStringLiteral("/api/podcasts/feeds"), ScriptedReply::json(R"({"show_id":"s-new","title":"New"})", 201));
        server->route("POST", QStringLiteral("/api/podcasts/import-opml"), ScriptedReply::json(R"({"added":3,"failed":1})"));

        const QList<Podcast> shows = awaitTask(api->subscriptions(token));
        QCOMPARE(shows.size(), 2);
        QCOMPARE(shows.at(1).title, QStringLiteral("Night Shift"));
        const QList<PodcastEpisode> episodes = awaitTask(api->episodes(QStringLiteral("s-1"), 50));
        QCOMPARE(episodes.size(), 2);
        // Checks the hours-and-zero-padded-minutes label of the first fixture episode.
        QCOMPARE(episodes.at(0).durationLabel(), QStringLiteral("1h 01m"));
        const QList<EpisodeProgress> progress = awaitTask(api->progress(QStringLiteral("s-1"), token));
        QCOMPARE(progress.size(), 3); // in the service's order, duplicates kept for the caller
        QCOMPARE(progress.at(2).positionSeconds, 2400);
        const Podcast added = awaitTask(api->addFeed(QStringLiteral("https://a/b.rss"), token));
        QCOMPARE(added.showId, QStringLiteral("s-new"));
        const QJsonObject imported = awaitTask(api->importOpml(QStringLiteral("<opml/>"), token));
        QCOMPARE(imported.value(u"failed").toInt(), 1);
    }

    // Discovery with empty text returns an empty list without sending any request.
    void discoveryWithoutTextAsksNothing()
    {
        QVERIFY(awaitTask(api->discover(QString())).isEmpty());
        QVERIFY(server->requests().isEmpty());
    }

    void idsStayInTheirSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target");
        // An id is percent-encoded as a single path segment: / and ? become %2F and %3F, so ..
        // cannot climb a level and no query can start.
        QTest::addRow("slash and query") << QStringLiteral("a/../b?c") << QByteArray("/api/podcasts/subscriptions/a%2F..%2Fb%3Fc");
        QTest::addRow("space and hash") << QStringLiteral("x y#z") << QByteArray("/api/podcasts/subscriptions/x%20y%23z");
    }
    void idsStayInTheirSegment()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        // A bearer token leaves the session parameter out, so the target can be compared whole.
        api->setBearerToken(QStringLiteral("b"));
        answerEverything("[]", "{}");
        awaitTask(api->unsubscribe(id, token));
        QCOMPARE(server->requests().first().target, target);
    }

    // Dots are not changed by percent-encoding, so . and .. would still be read as path steps.
    // They are refused with ArgumentError before any request is sent.
    void aDotIdIsRefusedBeforeAnyRequest()
    {
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(api->unsubscribe(QStringLiteral(".."), token)));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(api->getPosition(QStringLiteral("."), token)));
        QVERIFY(server->requests().isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error"); // "format" for a decoding failure
        // For a status failure, the message is only "HTTP" and the status code; the JSON error in
        // this reply does not appear in it.
        QTest::addRow("list, 500") << "subscriptions" << 500 << QByteArray(R"({"error":"boom"})") << "HTTP 500";
        QTest::addRow("change, 404") << "subscribe" << 404 << QByteArray(R"({"error":"no such show"})") << "HTTP 404";
        QTest::addRow("delete, 401") << "unsubscribe" << 401 << QByteArray() << "HTTP 401";
        QTest::addRow("position, 422") << "put position" << 422 << QByteArray() << "HTTP 422";
        QTest::addRow("import, 413") << "import opml" << 413 << QByteArray() << "HTTP 413";
        QTest::addRow("list answered with an object") << "shows" << 200 << QByteArray(R"({"shows":[]})") << "format";
        // One non-object element fails the whole list.
        QTest::addRow("list with a non-object element") << "episodes" << 200 << QByteArray(R"([{}, 7])") << "format";
        QTest::addRow("list element of the wrong shape") << "progress" << 200
                                                         << QByteArray(R"([{"episode_id": 12}])") << "format";
        // A body cut off before the list closes is a FormatError, not an empty result.
        QTest::addRow("list cut short") << "discover" << 200 << QByteArray(R"([{"show_id": "a"})") << "format";
        QTest::addRow("added feed answered with a list") << "add feed" << 200 << QByteArray("[]") << "format";
        // A 204 with no body, for an operation that needs an object back, is a FormatError rather
        // than success.
        QTest::addRow("added feed answered with nothing") << "add feed" << 204 << QByteArray() << "format";
        QTest::addRow("position that is not an object") << "get position" << 200 << QByteArray("12") << "format";
    }
    void failures()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        // A single wildcard route answers every method and path with the row's reply.
        server->route("*", QStringLiteral("/api/podcasts/*"), ScriptedReply::json(reply, status));
        // startTask and waitFor let the task finish first, so its exception can then be checked
        // through probe->result().
        auto probe = startTask(call(api.get(), operation));
        QVERIFY(waitFor(probe));
        if (error == u"format") {
            QVERIFY_THROWS_EXCEPTION(FormatError, probe->result());
        } else {
            try {
                probe->result();
                QFAIL("no error");
            } catch (const HttpStatusError &failure) {
                QCOMPARE(failure.message(), error); // the body is never part of it
            }
        }
    }

    void timeLimits_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("limitSeconds");
        QTest::addRow("list") << "shows" << 12;
        QTest::addRow("position") << "put position" << 12;
        QTest::addRow("now playing") << "get now playing" << 12;
        // OPML import gets 180 seconds; the other operations get 12.
        QTest::addRow("opml import") << "import opml" << 180;
    }
    void timeLimits()
    {
        QFETCH(QString, operation);
        QFETCH(int, limitSeconds);
        // Virtual time: timers only move when the scheduler is advanced by hand.
        ScopedVirtualTime time;
        server->route("*", QStringLiteral("/api/podcasts/*"), ScriptedReply{.neverAnswer = true});
        auto probe = startTask(call(api.get(), operation));
        // Advancing only after the server has seen the request means the time limit is measured
        // from the request being sent.
        QTRY_COMPARE(server->requests().size(), 1);
        // One millisecond short of the limit the task must still be pending, and the final 1 ms
        // must end it with TimeoutError. For a 12-second limit that is 11,999 ms, then 12,000 ms.
        time.scheduler.advance(std::chrono::seconds(limitSeconds) - 1ms);
        // Lets any timer that was already due fire before done is checked.
        QCoreApplication::processEvents();
        QVERIFY(!probe->done);
        time.scheduler.advance(1ms);
        QVERIFY(waitFor(probe));
        QVERIFY_THROWS_EXCEPTION(TimeoutError, probe->result());
    }
};

QTEST_GUILESS_MAIN(PodcastApiTest)
#include "podcast_api_test.moc"
