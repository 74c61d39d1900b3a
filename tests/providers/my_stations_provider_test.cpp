// The listener's own stations against a loopback stand-in for the service: one list request
// for concurrent loads, nothing sent without a token, every change followed by a reload.
#include "marlowen/providers/providers.h"
#include "providers/app_settings_provider.h"
#include "providers/my_stations_provider.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {

QByteArray storedStation(const QString &uuid, const QString &name)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("stationuuid"), uuid},
                                     {QStringLiteral("name"), name},
                                     {QStringLiteral("url"), QString(QStringLiteral("http://radio.invalid/") + uuid)},
                                     {QStringLiteral("version"), QStringLiteral("v1")}})
            .toJson(QJsonDocument::Compact);
}

// Sets only uuid and name, plus tags, country and url when given; every other RadioStation field
// keeps its default, so toJson and the filter see exactly these values.
RadioStation station(const QString &uuid, const QString &name, const QString &tags = {}, const QString &country = {},
                     const QString &url = {})
{
    return RadioStation{.stationuuid = uuid, .name = name, .url = url, .country = country, .tags = tags};
}

} // namespace

// init builds a fresh server, platform and registry for every test, so request counts start at
// zero and no provider state carries from one test to the next.
class MyStationsProviderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    // Every provider is read through this registry, and the registry is built from the platform
    // above.
    std::unique_ptr<Registry> registry;

    // Dereferences the shared pointer held by the registry, so the reference stays valid only
    // while the registry lives.
    MyStationsNotifier &stations() { return *registry->read(myStationsProvider); }
    // Stores only an access token and leaves the other two token slots empty; the tests expect
    // this alone to produce an "Authorization: Bearer <token>" header.
    void signIn(const QString &token) { registry->read(storeProvider)->setOidcTokens(token, std::nullopt, std::nullopt); }
    QList<RecordedRequest> listRequests() const { return server->requestsTo(QStringLiteral("/api/my-stations")); }

private Q_SLOTS:
    // The server must listen before baseUrl() is captured. The override points every client the
    // registry builds at this server. By default the list route answers with Alpha and Beta.
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        server->route("GET", QStringLiteral("/api/my-stations"),
                      ScriptedReply::json("[" + storedStation(QStringLiteral("a"), QStringLiteral("Alpha")) + ","
                                          + storedStation(QStringLiteral("b"), QStringLiteral("Beta")) + "]"));
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
    }
    // Tears down in reverse order of creation: the registry first, then the platform it was built
    // from, then the server.
    void cleanup()
    {
        registry.reset();
        platform.reset();
        server.reset();
    }

    // With no sign-in and no load, the state already holds a value, and that value is an empty
    // list.
    void startsLoadedAndEmpty()
    {
        QVERIFY(stations().state().hasValue());
        QVERIFY(stations().state().value().isEmpty());
    }

    // The second load starts before the first finishes, so it joins the request already in flight.
    // Only one GET is sent, and both tasks resolve to the same two-entry list.
    void twoLoadsInARowSendOneRequest()
    {
        signIn(QStringLiteral("token-1"));
        auto first = startTask(stations().load());
        auto second = startTask(stations().load());
        // The state reports loading for as long as the shared request is in flight.
        QVERIFY(stations().state().isLoading());
        QVERIFY(waitFor(first) && waitFor(second));
        QCOMPARE(listRequests().size(), 1);
        QCOMPARE(listRequests().first().header("Authorization"), QByteArray("Bearer token-1"));
        const auto firstList = first->result();
        QVERIFY(firstList);
        QCOMPARE(firstList->size(), 2);
        QCOMPARE(second->result(), firstList);
        QCOMPARE(stations().state().value().first().name, QStringLiteral("Alpha"));
        QCOMPARE(stations().find(QStringLiteral("b"))->name, QStringLiteral("Beta"));
        // find returns an empty result for a uuid that is not in the loaded list.
        QVERIFY(!stations().find(QStringLiteral("c")));
        // Once it is over, the next load asks again.
        awaitTask(stations().load());
        // The shared request has finished, so this load sends a new GET and the count goes from 1
        // to 2.
        QCOMPARE(listRequests().size(), 2);
    }

    // The route is switched to a 500 so that any request would fail. Without a token, load still
    // gives an empty list with a value, the three changes finish, and the server records no
    // request at all.
    void withoutTokenNothingIsSent()
    {
        server->route("GET", QStringLiteral("/api/my-stations"), ScriptedReply::json("[]", 500));
        const auto loaded = awaitTask(stations().load());
        QCOMPARE(loaded, std::optional<QList<RadioStation>>(QList<RadioStation>()));
        QVERIFY(stations().state().hasValue());
        awaitTask(stations().add(station(QStringLiteral("n"), QStringLiteral("New"))));
        awaitTask(stations().update(station(QStringLiteral("n"), QStringLiteral("New"))));
        awaitTask(stations().remove(QStringLiteral("n")));
        QVERIFY(server->requests().isEmpty());
    }

    // A 503 makes load yield an empty optional. The state then keeps the error, with the text
    // "Exception: HTTP 503".
    void aFailedLoadIsKeptInTheState()
    {
        signIn(QStringLiteral("token-1"));
        server->route("GET", QStringLiteral("/api/my-stations"), ScriptedReply::json(R"({"error":"x"})", 503));
        const auto loaded = awaitTask(stations().load());
        QVERIFY(!loaded);
        QVERIFY(stations().state().hasError());
        QCOMPARE(stations().state().errorText(), QStringLiteral("Exception: HTTP 503"));
    }

    // Maps each change to its HTTP method: add uses PUT, update uses POST, remove uses DELETE.
    void changesAreSentThenTheListIsReloaded_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addRow("add") << "add" << QByteArray("PUT");
        QTest::addRow("update") << "update" << QByteArray("POST");
        QTest::addRow("remove") << "remove" << QByteArray("DELETE");
    }
    void changesAreSentThenTheListIsReloaded()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        signIn(QStringLiteral("token-1"));
        // The wildcard covers any id under the list path. DELETE is answered with 204 and no body;
        // the other methods get a stored-station JSON body.
        server->route(method, QStringLiteral("/api/my-stations/*"), method == "DELETE" ? ScriptedReply::text({}, 204)
                                                       : ScriptedReply::json(storedStation(QStringLiteral("a/b"), QStringLiteral("Mine"))));
        const RadioStation mine = station(QStringLiteral("a/b"), QStringLiteral("Mine"), {}, {}, QStringLiteral("http://m.invalid/"));
        if (operation == u"add")
            awaitTask(stations().add(mine));
        else if (operation == u"update")
            awaitTask(stations().update(mine));
        else
            awaitTask(stations().remove(mine.stationuuid));

        // Requests arrive in order: first the change, then the reload GET, so there are exactly 2.
        const QList<RecordedRequest> sent = server->requests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.first().method, method);
        QCOMPARE(sent.first().target, QByteArray("/api/my-stations/a%2Fb")); // one segment, whatever the id holds
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer token-1"));
        // Only PUT and POST carry a body, and that body must equal mine.toJson(). DELETE sends
        // none.
        if (method != "DELETE") {
            QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(sent.first().body, mine.toJson());
        }
        QCOMPARE(sent.last().path, QStringLiteral("/api/my-stations"));
        // The reload reads the list route from init again, so the state holds Alpha and Beta, 2
        // entries, rather than the changed station.
        QCOMPARE(stations().state().value().size(), 2);
    }

    // A 422 on the PUT marks the task failed with the text "Exception: HTTP 422", and no reload
    // GET follows.
    void aFailedChangeReachesTheCallerAndDoesNotReload()
    {
        signIn(QStringLiteral("token-1"));
        server->route("PUT", QStringLiteral("/api/my-stations/n"), ScriptedReply::json(R"({"error":"invalid_field"})", 422));
        auto probe = startTask(stations().add(station(QStringLiteral("n"), QStringLiteral("New"))));
        QVERIFY(waitFor(probe));
        QVERIFY(probe->failed());
        QCOMPARE(errorText(probe->error), QStringLiteral("Exception: HTTP 422"));
        QVERIFY(listRequests().isEmpty());
    }

    // Before sign-in the client has no bearer token. After each sign-in, a fresh read returns a
    // client carrying the current token, while myStationsProvider keeps the same notifier object.
    void theClientFollowsTheAccountsToken()
    {
        QVERIFY(!registry->read(myStationsApiProvider)->bearerToken());
        signIn(QStringLiteral("token-1"));
        const auto first = registry->read(myStationsApiProvider);
        QCOMPARE(first->bearerToken(), std::optional<QString>(QStringLiteral("token-1")));
        signIn(QStringLiteral("token-2"));
        QCOMPARE(registry->read(myStationsApiProvider)->bearerToken(), std::optional<QString>(QStringLiteral("token-2")));
        QCOMPARE(registry->read(myStationsProvider).get(), &stations()); // the list itself stays
    }

    // Each row queries one station. Name matches ignore case, tags and country match on part of
    // the text ("germ" finds "Germany"), and the stream url matches. Description and codec are not
    // searched, and an empty query matches everything.
    void filterMatches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        QTest::addRow("empty matches all") << "" << true;
        QTest::addRow("name, other case") << "JAZZ fm" << true;
        QTest::addRow("tags") << "blues" << true;
        QTest::addRow("country") << "germ" << true;
        QTest::addRow("stream address") << "stream.invalid/live" << true;
        QTest::addRow("description is not searched") << "late night" << false;
        QTest::addRow("codec is not searched") << "mp3" << false;
        QTest::addRow("nothing") << "polka" << false;
    }
    // Sets every field that a row probes, including description and codec, so the rows can show
    // which fields stationMatches reads.
    void filterMatches()
    {
        QFETCH(QString, query);
        QFETCH(bool, matches);
        RadioStation s = station(QStringLiteral("s"), QStringLiteral("Jazz FM"), QStringLiteral("jazz,Blues"),
                                 QStringLiteral("Germany"), QStringLiteral("http://stream.invalid/live"));
        s.description = QStringLiteral("Late night");
        s.codec = QStringLiteral("MP3");
        QCOMPARE(stationMatches(s, query), matches);
    }
};

QTEST_GUILESS_MAIN(MyStationsProviderTest)
#include "my_stations_provider_test.moc"
