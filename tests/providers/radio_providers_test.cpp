#include "core/errors.h"
#include "providers/app_settings_provider.h"
#include "providers/paged_list_families.h"
#include "providers/radio_providers.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {

// A directory with `total` stations for every list, paged by limit and offset.
ScriptedReply stationPage(const RecordedRequest &request, int total)
{
    // A missing limit or offset reads as 0, which makes an empty page; with total 80, limit 50 and
    // offset 50 the loop yields ids 50 to 79, thirty stations.
    const int limit = request.query.queryItemValue(QStringLiteral("limit")).toInt();
    const int offset = request.query.queryItemValue(QStringLiteral("offset")).toInt();
    QJsonArray stations;
    for (int i = offset; i < std::min(total, offset + limit); ++i)
        stations.append(QJsonObject{{QStringLiteral("stationuuid"), QString::number(i)}, {QStringLiteral("bitrate"), 128}});
    return ScriptedReply::json(QJsonDocument(stations).toJson(QJsonDocument::Compact));
}

template<typename T>
QString settled(Registry &registry, const Provider<AsyncValueNotifier<QList<T>>> &provider)
{
    auto notifier = registry.read(provider);
    // Returning a string instead of failing lets the caller's QCOMPARE print "still loading" when
    // the notifier never settles within ten seconds.
    if (!QTest::qWaitFor([&] { return !notifier->state().isLoading(); }, 10000))
        return QStringLiteral("still loading");
    const auto &state = notifier->state();
    // Gives e.g. "data:2" for a two-element list or "error:Exception: HTTP 503" for a failed load.
    return state.hasValue() ? QStringLiteral("data:") + QString::number(state.value().size())
                            : QStringLiteral("error:") + state.errorText();
}

} // namespace

class RadioProvidersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        // Tests that route a specific path afterwards get that route's answer instead, as the
        // two-item counts in `keptListsLoadOnceFromTheirAddress` show.
        server->route("GET", QStringLiteral("/api/radio/*"), [](const RecordedRequest &r) { return stationPage(r, 3); });
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        // The server URL is captured by value, so the overridden settings point every provider
        // built from this registry at the loopback server.
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
    }
    void cleanup()
    {
        // The registry was built from `platform->platform`, so it goes first; the server lives on
        // until the next `init` replaces it.
        registry.reset();
        platform.reset();
    }

    void radioApiIsBuiltOnceForTheServiceAddress()
    {
        auto api = registry->read(radioApiProvider);
        QCOMPARE(api->baseAddress(), server->baseUrl());
        // Nobody has signed in, so the client carries no bearer token.
        QVERIFY(!api->bearerToken());
        // The second read returns the same shared client, so it is built once per registry.
        QCOMPARE(registry->read(radioApiProvider), api);
    }

    void keptListsLoadOnceFromTheirAddress_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("path");
        QTest::addRow("top voted") << "topVoted" << "/api/radio/stations/topvote/50";
        QTest::addRow("top clicked") << "topClicked" << "/api/radio/stations/topclick/50";
        QTest::addRow("tags") << "tags" << "/api/radio/tags";
        QTest::addRow("countries") << "countries" << "/api/radio/countries";
    }
    void keptListsLoadOnceFromTheirAddress()
    {
        QFETCH(QString, provider);
        QFETCH(QString, path);
        // The second item lacks `stationcount`, and "data:2" shows it is still kept.
        server->route("GET", path, ScriptedReply::json("[{\"name\":\"a\",\"stationcount\":\"2\"},{\"name\":\"b\"}]"));
        const auto read = [&] {
            if (provider == u"topVoted")
                return settled(*registry, topVotedProvider);
            if (provider == u"topClicked")
                return settled(*registry, topClickedProvider);
            if (provider == u"tags")
                return settled(*registry, tagsProvider);
            return settled(*registry, countriesProvider);
        };
        QCOMPARE(read(), QStringLiteral("data:2"));
        // The second read is served from the kept value, so the server sees exactly one request.
        QCOMPARE(read(), QStringLiteral("data:2"));
        QCOMPARE(server->requestsTo(path).size(), 1);
    }

    void keptListHoldsTheError()
    {
        server->route("GET", QStringLiteral("/api/radio/stations/topvote/50"), ScriptedReply::text("down", 503));
        QCOMPARE(settled(*registry, topVotedProvider), QStringLiteral("error:Exception: HTTP 503"));
    }

    void pagedFamiliesAskTheirFirstPage_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("expectedTarget");
        // Tag and country pages ask 100 at a time, search 50 and similar 20; with empty search
        // text the `q` item is left out entirely.
        QTest::addRow("by tag") << "stationsByTag" << "jazz" << QByteArray("/api/radio/stations/bytag/jazz?limit=100&offset=0");
        QTest::addRow("by country") << "stationsByCountry" << "Austria"
                                    << QByteArray("/api/radio/stations/bycountry/Austria?limit=100&offset=0");
        QTest::addRow("search") << "searchResults" << "jazz" << QByteArray("/api/radio/stations/search?limit=50&offset=0&q=jazz");
        QTest::addRow("search, empty text") << "searchResults" << "" << QByteArray("/api/radio/stations/search?limit=50&offset=0");
        QTest::addRow("similar") << "similarStations" << "u-1" << QByteArray("/api/radio/stations/u-1/similar?limit=20&offset=0");
    }
    void pagedFamiliesAskTheirFirstPage()
    {
        QFETCH(QString, family);
        QFETCH(QString, key);
        QFETCH(QByteArray, expectedTarget);
        // The family is chosen by name; an unknown name yields a null watch, as
        // `unknownFamilyGivesNoList` checks.
        auto watch = watchPagedList(*registry, family, key);
        QVERIFY(watch);
        QTRY_VERIFY(!watch->current()->summary().loading);
        // Three items because the catch-all route serves a directory of three stations.
        QCOMPARE(watch->current()->summary().itemCount, 3);
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests().first().target, expectedTarget);
        QVERIFY(!hasHeader(server->requests().first().headers, "Authorization")); // nobody signed in
    }

    void unknownFamilyGivesNoList()
    {
        QVERIFY(!watchPagedList(*registry, QStringLiteral("nope"), QStringLiteral("x")));
    }

    void secondSearchPageAsksLimitAndOffset()
    {
        // With 80 stations the first page holds 50; `loadMore` then asks for offset 50, gets the
        // remaining 30, and afterwards `hasMore` is false.
        server->route("GET", QStringLiteral("/api/radio/stations/search"), [](const RecordedRequest &r) { return stationPage(r, 80); });
        Watch<StationPages> results(*registry, searchResultsProvider, QStringLiteral("rock"));
        QTRY_COMPARE(results->state().items.size(), 50);
        results->loadMore();
        QTRY_COMPARE(results->state().items.size(), 80);
        QVERIFY(!results->state().hasMore);
        const auto second = server->requests().last();
        QCOMPARE(second.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
        QCOMPARE(second.query.queryItemValue(QStringLiteral("offset")), QStringLiteral("50"));
        QCOMPARE(second.query.queryItemValue(QStringLiteral("q")), QStringLiteral("rock"));
    }

    void unwatchedListIsDroppedAndStartsAgain()
    {
        auto watch = std::make_unique<Watch<StationPages>>(*registry, stationsByTagProvider, QStringLiteral("jazz"));
        // The key is taken before the watch goes, so the entry can still be looked up once it is
        // dropped.
        const EntryKey key = watch->key();
        QTRY_VERIFY(!(*watch)->state().loading);
        QVERIFY(registry->contains(key));
        watch.reset();
        // Releasing the only watch removes the entry from the registry at once.
        QVERIFY(!registry->contains(key));
        Watch<StationPages> again(*registry, stationsByTagProvider, QStringLiteral("jazz"));
        // A new watch on the same key starts loading from nothing and asks offset 0 again, making
        // the second request.
        QVERIFY(again->state().loading);
        QTRY_COMPARE(server->requests().size(), 2);
        QCOMPARE(server->requests().last().query.queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
    }

    void listDroppedWhileItsPageIsInFlight()
    {
        ScriptedReply silent;
        silent.neverAnswer = true;
        // The bycountry route never answers, so the first page stays in flight.
        server->route("GET", QStringLiteral("/api/radio/stations/bycountry/*"), silent);
        const auto api = registry->read(radioApiProvider);
        auto watch = std::make_unique<Watch<StationPages>>(*registry, stationsByCountryProvider, QStringLiteral("Peru"));
        QTRY_COMPARE(server->requests().size(), 1);
        watch.reset();
        // The entry is gone even though its request has not been answered.
        QVERIFY(!registry->contains(stationsByCountryProvider.keyFor(QStringLiteral("Peru"))));
        QVERIFY(api.use_count() > 2); // the request in flight still holds the client
        // Qt sends an unanswered GET again once its connection drops; now it gets its page,
        // after the list is gone.
        server->route("GET", QStringLiteral("/api/radio/stations/bycountry/*"),
                      [](const RecordedRequest &r) { return stationPage(r, 3); });
        server->dropAllConnections();
        QTRY_COMPARE(api.use_count(), 2); // the registry's and ours: the request ended cleanly
    }

    void searchQueryStartsEmptyAndIsKept()
    {
        auto query = registry->read(searchQueryProvider);
        QCOMPARE(query->state(), QString());
        query->set(QStringLiteral("jazz"));
        // The value set on the notifier is what a later read of the provider returns.
        QCOMPARE(registry->read(searchQueryProvider)->state(), QStringLiteral("jazz"));
    }

private:
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
};

// Runs the tests with a non-GUI application object, enough for the event loop and networking.
QTEST_GUILESS_MAIN(RadioProvidersTest)
#include "radio_providers_test.moc"
