// The podcast library state against a loopback stand-in for the service: one subscriptions
// request for overlapping loads, nothing sent without a token, every change followed by a
// reload, and the catalogue, discovery, episode and progress holders.
#include "core/errors.h"
#include "marlowen/providers/providers.h"
#include "providers/app_settings_provider.h"
#include "providers/paged_list_families.h"
#include "providers/podcast_providers.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_data.h"
#include "test_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {

// GET on this path is a load and POST on it is a subscribe; unsubscribe appends "/s-9" to it.
const QString subscriptionsPath = QStringLiteral("/api/podcasts/subscriptions");
// A show listed in the served shows.json. isSubscribed reports it only while a successfully loaded
// list is held.
const QString taggedShow = QStringLiteral("s-4f1c2a9e0b7d"); // in podcasts/shows.json

// A catalogue of `total` records for any list, paged by limit and offset.
ScriptedReply page(const RecordedRequest &request, int total, const QString &idKey)
{
    // A missing limit or offset parses to 0 through toInt, which gives an empty page.
    const int limit = request.query.queryItemValue(QStringLiteral("limit")).toInt();
    const int offset = request.query.queryItemValue(QStringLiteral("offset")).toInt();
    QJsonArray records;
    // Yields records offset..min(total, offset+limit)-1, each carrying only idKey set to its
    // index. For example, total 70, limit 50 and offset 50 give records "50" to "69".
    for (int i = offset; i < std::min(total, offset + limit); ++i)
        records.append(QJsonObject{{idKey, QString::number(i)}});
    return ScriptedReply::json(QJsonDocument(records).toJson(QJsonDocument::Compact));
}

// Spins the event loop for up to 10000 ms until the notifier stops loading, and returns false if
// it never does.
template<typename N>
bool settles(const std::shared_ptr<N> &notifier)
{
    return QTest::qWaitFor([&] { return !notifier->state().isLoading(); }, 10000);
}

// Maps a row name to one SubscriptionsNotifier call on fixed arguments. An unknown name aborts the
// run through qFatal. operation is taken by value, so it lives in the coroutine frame across
// suspension.
QCoro::Task<> change(SubscriptionsNotifier *subscriptions, QString operation)
{
    if (operation == u"subscribe")
        co_await subscriptions->subscribe(QStringLiteral("s-9"));
    else if (operation == u"unsubscribe")
        co_await subscriptions->unsubscribe(QStringLiteral("s-9"));
    else if (operation == u"add feed")
        co_await subscriptions->addFeed(QStringLiteral("https://feeds.example.org/a.rss"));
    else if (operation == u"import opml")
        co_await subscriptions->importOpml(QStringLiteral("<opml version=\"2.0\"><body/></opml>"));
    else
        qFatal("unknown change");
}

} // namespace

class PodcastProvidersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;

    SubscriptionsNotifier &subscriptions() { return *registry->read(subscriptionsProvider); }
    void signIn(const QString &token) { registry->read(storeProvider)->setOidcTokens(token, std::nullopt, std::nullopt); }
    // Keeps only the GETs, because subscribe also POSTs to the subscriptions path.
    QList<RecordedRequest> subscriptionLoads() const
    {
        QList<RecordedRequest> loads;
        for (const RecordedRequest &request : server->requestsTo(subscriptionsPath)) {
            if (request.method == "GET")
                loads.append(request);
        }
        return loads;
    }

private Q_SLOTS:
    // Same setup as the other provider tests. By default the subscriptions GET answers with the
    // shows from podcasts/shows.json.
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        server->route("GET", subscriptionsPath, ScriptedReply::json(testData(QStringLiteral("podcasts/shows.json"))));
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
    }
    void cleanup()
    {
        registry.reset();
        platform.reset();
        server.reset();
    }

    // Signed out, the state already holds a value. A load resolves to an empty list, and the
    // server sees no request.
    void signedOutLoadIsEmptyWithoutARequest()
    {
        QVERIFY(subscriptions().state().hasValue());
        const auto loaded = awaitTask(subscriptions().load());
        QCOMPARE(loaded, std::optional<QList<Podcast>>(QList<Podcast>()));
        QVERIFY(subscriptions().state().hasValue());
        QVERIFY(subscriptions().state().value().isEmpty());
        QVERIFY(server->requests().isEmpty());
    }

    // The second load joins the first: one GET, and both results are the same two-show list.
    // isSubscribed stays false until that load has finished.
    void overlappingLoadsShareOneRequest()
    {
        signIn(QStringLiteral("token-1"));
        auto first = startTask(subscriptions().load());
        auto second = startTask(subscriptions().load());
        QVERIFY(subscriptions().state().isLoading());
        QVERIFY(!subscriptions().isSubscribed(taggedShow)); // not while loading
        QVERIFY(waitFor(first) && waitFor(second));
        QCOMPARE(subscriptionLoads().size(), 1);
        QCOMPARE(subscriptionLoads().first().header("Authorization"), QByteArray("Bearer token-1"));
        const std::optional<QList<Podcast>> firstList = first->result();
        QVERIFY(firstList);
        QCOMPARE(firstList->size(), 2);
        QCOMPARE(second->result(), firstList);
        QVERIFY(subscriptions().isSubscribed(taggedShow));
        QVERIFY(!subscriptions().isSubscribed(QStringLiteral("s-unknown")));
        // Once it is over, the next load asks again.
        awaitTask(subscriptions().load());
        QCOMPARE(subscriptionLoads().size(), 2);
    }

    // A successful load followed by a 503 leaves the error in the state. isSubscribed then turns
    // false, so the earlier list no longer counts.
    void aFailedLoadIsKeptInTheState()
    {
        signIn(QStringLiteral("token-1"));
        awaitTask(subscriptions().load());
        QVERIFY(subscriptions().isSubscribed(taggedShow));
        server->route("GET", subscriptionsPath, ScriptedReply::json(R"({"error":"x"})", 503));
        QVERIFY(!awaitTask(subscriptions().load()));
        QVERIFY(subscriptions().state().hasError());
        QCOMPARE(subscriptions().state().errorText(), QStringLiteral("Exception: HTTP 503"));
        QVERIFY(!subscriptions().isSubscribed(taggedShow));
    }

    void changesAreSentThenTheListIsReloaded_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("subscribe") << "subscribe" << QByteArray("POST") << subscriptionsPath
                                   << QByteArray(R"({"show_id":"s-9"})");
        QTest::addRow("unsubscribe") << "unsubscribe" << QByteArray("DELETE") << subscriptionsPath + u"/s-9" << QByteArray();
        // The caller gives only the feed url; the request adds "source":"user" by default.
        QTest::addRow("add feed, source user by default")
            << "add feed" << QByteArray("POST") << QStringLiteral("/api/podcasts/feeds")
            << QByteArray("{\"feed_url\":\"https://feeds.example.org/a.rss\",\"source\":\"user\"}");
        // The OPML quotes appear escaped inside the JSON string value.
        QTest::addRow("import opml") << "import opml" << QByteArray("POST") << QStringLiteral("/api/podcasts/import-opml")
                                     << QByteArray("{\"opml\":\"<opml version=\\\"2.0\\\"><body/></opml>\"}");
    }
    void changesAreSentThenTheListIsReloaded()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        signIn(QStringLiteral("token-1"));
        // A single JSON object serves as the reply for all four changes.
        server->route(method, path, ScriptedReply::json(R"({"show_id":"s-9","added":1,"failed":0})"));
        awaitTask(change(&subscriptions(), operation));
        // Exactly two requests: the change, then a GET of the subscriptions list. After the
        // reload, the tagged show counts as subscribed.
        QCOMPARE(server->requests().size(), 2);
        const RecordedRequest sent = server->requests().at(0);
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path);
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer token-1"));
        QCOMPARE(server->requests().at(1).method, QByteArray("GET"));
        QCOMPARE(server->requests().at(1).path, subscriptionsPath);
        QVERIFY(subscriptions().isSubscribed(taggedShow));
    }

    void aRefusedChangeFailsWithoutAReload_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addRow("subscribe") << "subscribe";
        QTest::addRow("unsubscribe") << "unsubscribe";
        QTest::addRow("add feed") << "add feed";
        QTest::addRow("import opml") << "import opml";
    }
    void aRefusedChangeFailsWithoutAReload()
    {
        QFETCH(QString, operation);
        signIn(QStringLiteral("token-1"));
        // Both methods are refused under any /api/podcasts path, which covers all four changes.
        server->route("POST", QStringLiteral("/api/podcasts/*"), ScriptedReply::json(R"({"error":"no"})", 422));
        server->route("DELETE", QStringLiteral("/api/podcasts/*"), ScriptedReply::json(R"({"error":"no"})", 422));
        // Awaiting the change rethrows the HttpStatusError with the message "HTTP 422"; QFAIL
        // catches the case where nothing is thrown.
        try {
            awaitTask(change(&subscriptions(), operation));
            QFAIL("no error");
        } catch (const HttpStatusError &error) {
            QCOMPARE(error.message(), QStringLiteral("HTTP 422"));
        }
        QVERIFY(subscriptionLoads().isEmpty());
    }

    void signedOutChanges_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("fails");
        QTest::addRow("subscribe does nothing") << "subscribe" << false;
        QTest::addRow("unsubscribe does nothing") << "unsubscribe" << false;
        QTest::addRow("add feed fails") << "add feed" << true;
        QTest::addRow("import fails") << "import opml" << true;
    }
    // Signed out, subscribe and unsubscribe finish quietly. Adding a feed and importing OPML fail
    // with an AppError reading "Exception: not signed in". No request is sent in any row.
    void signedOutChanges()
    {
        QFETCH(QString, operation);
        QFETCH(bool, fails);
        auto probe = startTask(change(&subscriptions(), operation));
        QVERIFY(waitFor(probe));
        QCOMPARE(probe->failed(), fails);
        if (fails) {
            try {
                probe->result();
            } catch (const AppError &error) {
                QCOMPARE(error.toString(), QStringLiteral("Exception: not signed in"));
            }
        }
        QVERIFY(server->requests().isEmpty());
    }

    void catalogueAsksForTheSearchText_data()
    {
        QTest::addColumn<QString>("text");
        // A null string means the request carries no "q" item at all, which is different from an
        // empty value.
        QTest::addColumn<QString>("q"); // null: no "q" at all
        QTest::addRow("empty text: no q") << QString() << QString();
        QTest::addRow("text") << QStringLiteral("jazz & blues") << QStringLiteral("jazz & blues");
    }
    // 70 shows in pages of 50: the first page gives 50 with more to come, and requestMore brings
    // the count to 70 and ends the list. Item 69 has showId "69" because page() uses indices as
    // ids. The fully decoded q must equal the text, so "&" does not split the query.
    void catalogueAsksForTheSearchText()
    {
        QFETCH(QString, text);
        QFETCH(QString, q);
        server->route("GET", QStringLiteral("/api/podcasts/shows"),
                      [](const RecordedRequest &request) { return page(request, 70, QStringLiteral("show_id")); });
        auto list = watchPagedList(*registry, QStringLiteral("podcastShows"), text);
        QVERIFY(list);
        QTRY_VERIFY(!list->current()->summary().loading);
        QCOMPARE(list->current()->summary().itemCount, 50);
        QVERIFY(list->current()->summary().hasMore);
        list->current()->requestMore();
        QTRY_COMPARE(list->current()->summary().itemCount, 70);
        QVERIFY(!list->current()->summary().hasMore);
        QCOMPARE(list->current()->itemAt(69).value<Podcast>().showId, QStringLiteral("69"));
        const QList<RecordedRequest> requests = server->requestsTo(QStringLiteral("/api/podcasts/shows"));
        QCOMPARE(requests.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QUrlQuery &query = requests.at(i).query;
            QCOMPARE(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
            QCOMPARE(query.queryItemValue(QStringLiteral("offset")), QString::number(i * 50));
            QCOMPARE(query.hasQueryItem(QStringLiteral("q")), !q.isNull());
            QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), q);
        }
    }

    // The show id "s 1" appears in the target as s%201. The 50 episodes fill the first page
    // exactly, so a second request at offset 50 returns nothing, ends the list and leaves the
    // count at 50.
    void episodesComeAPageAtATime()
    {
        server->route("GET", QStringLiteral("/api/podcasts/shows/*"),
                      [](const RecordedRequest &request) { return page(request, 50, QStringLiteral("episode_id")); });
        auto list = watchPagedList(*registry, QStringLiteral("podcastEpisodes"), QStringLiteral("s 1"));
        QVERIFY(list);
        QTRY_VERIFY(!list->current()->summary().loading);
        QCOMPARE(list->current()->summary().itemCount, 50);
        QCOMPARE(list->current()->itemAt(0).value<PodcastEpisode>().episodeId, QStringLiteral("0"));
        QCOMPARE(server->requests().first().target, QByteArray("/api/podcasts/shows/s%201/episodes?limit=50&offset=0"));
        // A full page may be the last: one more request finds nothing and ends the list.
        list->current()->requestMore();
        QTRY_VERIFY(!list->current()->summary().hasMore);
        QCOMPARE(list->current()->summary().itemCount, 50);
        QCOMPARE(server->requests().last().query.queryItemValue(QStringLiteral("offset")), QStringLiteral("50"));
    }

    void discoveryFollowsTheSearchTextAndNeverFails()
    {
        server->route("GET", QStringLiteral("/api/podcasts/discover"), [](const RecordedRequest &request) {
            if (request.query.queryItemValue(QStringLiteral("q")) == u"broken")
                return ScriptedReply::json(R"({"error":"upstream"})", 502);
            return ScriptedReply::json(testData(QStringLiteral("podcasts/shows.json")));
        });
        // With empty search text, discovery settles on an empty list without sending any request.
        Watch<PodcastListNotifier> discovery(*registry, podcastDiscoverProvider);
        QVERIFY(settles(discovery.get()));
        QVERIFY(discovery->state().value().isEmpty());
        QVERIFY(server->requests().isEmpty());

        // A new text makes a new holder; the view moves to it, as PagedListModel does.
        registry->read(podcastSearchProvider)->set(QStringLiteral("night"));
        // Setting the search text replaces the holder: the watched one is no longer current, and
        // refresh() moves to the new one.
        QVERIFY(!discovery.isCurrent());
        QVERIFY(settles(discovery.refresh()));
        QCOMPARE(discovery->state().value().size(), 2);
        QCOMPARE(server->requests().last().query.queryItemValue(QStringLiteral("q")), QStringLiteral("night"));

        registry->read(podcastSearchProvider)->set(QStringLiteral("broken"));
        QVERIFY(settles(discovery.refresh()));
        QVERIFY(discovery->state().hasValue());
        QVERIFY(discovery->state().value().isEmpty());
        // The 502 for "broken" is turned into an empty value, not an error. Only two requests
        // exist, because the empty text sent none.
        QCOMPARE(server->requests().size(), 2);
    }

    // Signed out, progress settles empty without a request. Signing in makes the holder stale, and
    // the refreshed one loads a map with 2 entries keyed by episode id.
    void progressIsMappedByEpisodeTheLaterRecordWinning()
    {
        server->route("GET", QStringLiteral("/api/podcasts/shows/s-1/progress"),
                      ScriptedReply::json(testData(QStringLiteral("podcasts/progress.json"))));
        Watch<EpisodeProgressNotifier> progress(*registry, episodeProgressProvider, QStringLiteral("s-1"));
        QVERIFY(settles(progress.get()));
        QVERIFY(progress->state().value().isEmpty()); // signed out: nothing asked
        QVERIFY(server->requests().isEmpty());

        signIn(QStringLiteral("token-1"));
        QVERIFY(!progress.isCurrent());
        QVERIFY(settles(progress.refresh()));
        const EpisodeProgressMap byEpisode = progress->state().value();
        QCOMPARE(byEpisode.size(), 2);
        QCOMPARE(byEpisode.value(QStringLiteral("e-77d2c0a41f9b")).positionSeconds, 2400);
        QVERIFY(byEpisode.value(QStringLiteral("e-0c5e19b2aa31")).completed);
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests().first().header("Authorization"), QByteArray("Bearer token-1"));
    }

    // A 500 on the progress route leaves the error in the state, with the text "Exception: HTTP
    // 500".
    void failedProgressIsAnError()
    {
        signIn(QStringLiteral("token-1"));
        server->route("GET", QStringLiteral("/api/podcasts/shows/s-1/progress"), ScriptedReply::json("{}", 500));
        Watch<EpisodeProgressNotifier> progress(*registry, episodeProgressProvider, QStringLiteral("s-1"));
        QVERIFY(settles(progress.get()));
        QCOMPARE(progress->state().errorText(), QStringLiteral("Exception: HTTP 500"));
    }

    // The signed-out client has no token and uses requestTimeLimit as its timeout. Signing in
    // yields a different client instance that carries the token and the server's base URL.
    void aNewTokenMakesANewClient()
    {
        const std::shared_ptr<PodcastApi> signedOut = registry->read(podcastApiProvider);
        QVERIFY(!signedOut->bearerToken());
        QCOMPARE(signedOut->timeout(), PodcastApi::Timeout(PodcastApi::requestTimeLimit));
        signIn(QStringLiteral("token-1"));
        const std::shared_ptr<PodcastApi> signedIn = registry->read(podcastApiProvider);
        QVERIFY(signedIn != signedOut);
        QCOMPARE(signedIn->bearerToken(), std::optional<QString>(QStringLiteral("token-1")));
        QCOMPARE(signedIn->baseAddress(), server->baseUrl());
    }
};

QTEST_GUILESS_MAIN(PodcastProvidersTest)
#include "podcast_providers_test.moc"
