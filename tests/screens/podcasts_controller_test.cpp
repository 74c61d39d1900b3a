// The podcasts screen's controller against a loopback stand-in for the service: the search
// pause, leaving search, the sign-in and address checks before adding, discovery without the
// catalogue's feeds, the subscribed section, and the OPML import through the file picker.
#include "app/navigation_requests.h"
#include "app/notice_controller.h"
#include "core/virtual_scheduler.h"
#include "marlowen/providers/providers.h"
#include "providers/app_settings_provider.h"
#include "providers/podcast_providers.h"
#include "screens/podcasts/podcasts_controller.h"
#include "widgets/paged_list_model.h"

#include "fake_platform.h"
#include "test_data.h"
#include "test_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// Builds a catalogue-shaped show object with show_id, feed_url and the title "Show <id>".
QJsonObject show(const QString &id, const QString &feed)
{
    return {{QStringLiteral("show_id"), id}, {QStringLiteral("feed_url"), feed}, {QStringLiteral("title"), QString(QStringLiteral("Show ") + id)}};
}
// Serialises the objects as a compact JSON array to use as a reply body.
QByteArray array(const QList<QJsonObject> &objects)
{
    QJsonArray list;
    for (const auto &object : objects)
        list.append(object);
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}
} // namespace

// Each test gets a new clock, server, platform and registry. cleanup first waits until the
// platform's HTTP client is idle, so no request is still in flight when the server is destroyed.
class PodcastsControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;

    void signIn() { registry->read(storeProvider)->setOidcTokens(QStringLiteral("token-1"), std::nullopt, std::nullopt); }
    // An empty string means no notice was raised.
    QString notice() const { return registry->read(noticeControllerProvider)->snackBarText(); }
    // This is the search text after the typing pause, which becomes the catalogue's list key.
    QString searchText() const { return registry->read(podcastSearchProvider)->state(); }
    // Lets replies from the loopback server arrive while time stands still.
    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 10000); }

private Q_SLOTS:
    // The catalogue holds c1 on one.rss. Discovery returns d1 on that same feed and d2 on two.rss.
    // Adding a feed answers with show "new", and the OPML import answers 12 added and 2 failed.
    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        server->route("GET", QStringLiteral("/api/podcasts/subscriptions"), ScriptedReply::json(testData(QStringLiteral("podcasts/shows.json"))));
        server->route("GET", QStringLiteral("/api/podcasts/shows"),
                      ScriptedReply::json(array({show(QStringLiteral("c1"), QStringLiteral("https://feeds.example.org/one.rss"))})));
        server->route("GET", QStringLiteral("/api/podcasts/discover"),
                      ScriptedReply::json(array({show(QStringLiteral("d1"), QStringLiteral("https://feeds.example.org/one.rss")),
                                                 show(QStringLiteral("d2"), QStringLiteral("https://feeds.example.org/two.rss"))})));
        server->route("POST", QStringLiteral("/api/podcasts/feeds"),
                      ScriptedReply::json(QJsonDocument(show(QStringLiteral("new"), QStringLiteral("https://feeds.example.org/two.rss"))).toJson()));
        server->route("POST", QStringLiteral("/api/podcasts/import-opml"), ScriptedReply::json(R"({"added": 12, "failed": 2})"));
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
    }
    void cleanup()
    {
        // Waiting for idle HTTP before the teardown keeps late replies from reaching a destroyed
        // registry.
        QVERIFY(platform->http->waitUntilIdle());
        registry.reset();
        platform.reset();
        server.reset();
        time.reset();
    }

    // "jazz" is typed at 0 ms and "jazz " at 100 ms, which restarts the pause. At 279 ms, which is
    // 179 ms after the last edit, no search has run. At 280 ms one search runs with the trimmed
    // text "jazz", and the list key follows it. The pause is therefore 180 ms, counted from the
    // last edit.
    void searchRunsOnceTypingRests()
    {
        PodcastsController podcasts;
        podcasts.setRegistry(registry.get());
        podcasts.toggleSearch();
        QVERIFY(podcasts.searchMode());
        int searches = 0;
        connect(registry->read(podcastSearchProvider).get(), &NotifierBase::stateChanged, this, [&] { ++searches; });
        podcasts.setFieldText(QStringLiteral("jazz"));
        time->scheduler.advance(100ms);
        podcasts.setFieldText(QStringLiteral("jazz "));
        time->scheduler.advance(179ms);
        QCOMPARE(searches, 0);
        QCOMPARE(podcasts.listKey(), QString());
        time->scheduler.advance(1ms);
        QCOMPARE(searches, 1);
        QCOMPARE(searchText(), QStringLiteral("jazz"));
        QCOMPARE(podcasts.listKey(), QStringLiteral("jazz"));
        QCOMPARE(podcasts.emptyText(), QStringLiteral("No matches"));
        QCOMPARE(podcasts.itemsHeading(), QStringLiteral("In catalog"));

        // Leaving search empties the field and the search text: the default list returns.
        podcasts.toggleSearch();
        QVERIFY(!podcasts.searchMode());
        QCOMPARE(podcasts.fieldText(), QString());
        QCOMPARE(searchText(), QString());
        QCOMPARE(podcasts.listKey(), QString());
        QCOMPARE(podcasts.emptyText(), QStringLiteral("No podcasts yet \u2014 add one with +"));
        // A pause started before leaving does not search afterwards.
        podcasts.toggleSearch();
        podcasts.setFieldText(QStringLiteral("rock"));
        podcasts.toggleSearch();
        time->scheduler.advance(1s);
        QCOMPARE(searchText(), QString());
    }

    // Signed out, each action asks the user to sign in. A non-http scheme or a missing scheme asks
    // for a valid URL, and blank text does nothing. In every row the picker is never opened and no
    // feed is posted.
    void addingAsksForSignInAndAWebAddress_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("noticeText");
        QTest::addRow("add by address, signed out") << false << "address" << "https://x.example/feed" << "Sign in to add podcasts";
        QTest::addRow("import, signed out") << false << "import" << "" << "Sign in to import podcasts";
        QTest::addRow("ftp address") << true << "address" << "ftp://x.example/feed.xml" << "Enter a valid http(s) URL";
        QTest::addRow("no scheme") << true << "address" << "x.example/feed.xml" << "Enter a valid http(s) URL";
        QTest::addRow("blank: nothing") << true << "address" << "   " << "";
    }
    void addingAsksForSignInAndAWebAddress()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QString, noticeText);
        if (signedIn)
            signIn();
        PodcastsController podcasts;
        podcasts.setRegistry(registry.get());
        // The action column chooses between the OPML import and adding by address.
        if (action == u"import")
            podcasts.importOpml();
        else
            podcasts.addByAddress(text);
        QCOMPARE(notice(), noticeText);
        QCOMPARE(platform->filePicker->calls, 0);
        QVERIFY(server->requestsTo(QStringLiteral("/api/podcasts/feeds")).isEmpty());
    }

    // The address is trimmed but keeps its capitals in the request body, which is sent with source
    // "user". On success the detail screen opens with the new show as its "show" argument, and the
    // "Adding podcast…" notice is gone.
    void anAddressInCapitalsIsAddedAndItsShowOpened()
    {
        signIn();
        PodcastsController podcasts;
        podcasts.setRegistry(registry.get());
        QSignalSpy opened(registry->read(navigationRequestsProvider).get(), &NavigationRequests::screenRequested);
        podcasts.addByAddress(QStringLiteral("  HTTPS://FEEDS.EXAMPLE.ORG/TWO.RSS "));
        QCOMPARE(notice(), QStringLiteral("Adding podcast\u2026"));
        // waitFor processes events without moving virtual time, so the server's reply can arrive.
        QVERIFY(waitFor([&] { return opened.size() == 1; }));
        const auto sent = server->requestsTo(QStringLiteral("/api/podcasts/feeds"));
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
        QCOMPARE(body.value(QStringLiteral("feed_url")).toString(), QStringLiteral("HTTPS://FEEDS.EXAMPLE.ORG/TWO.RSS"));
        QCOMPARE(body.value(QStringLiteral("source")).toString(), QStringLiteral("user"));
        QCOMPARE(opened.first().at(0).toUrl().fileName(), QStringLiteral("PodcastDetailScreen.qml"));
        QCOMPARE(opened.first().at(1).toMap().value(QStringLiteral("show")).value<Podcast>().showId, QStringLiteral("new"));
        QVERIFY(!registry->read(noticeControllerProvider)->snackBarVisible());
    }

    void aRefusedFeedSaysSo()
    {
        // A 422 answer from the feeds endpoint must end as the "Could not add that feed" notice.
        server->route("POST", QStringLiteral("/api/podcasts/feeds"), ScriptedReply::json("{}", 422));
        signIn();
        PodcastsController podcasts;
        podcasts.setRegistry(registry.get());
        podcasts.addByAddress(QStringLiteral("https://feeds.example.org/broken.rss"));
        QVERIFY(waitFor([&] { return notice() == QStringLiteral("Could not add that feed"); }));
    }

    // The catalogue model, with family "podcastShows", is linked to the controller. It gets the
    // controller's list key after exactly searchDelay. The catalogue's c1 is on one.rss, so
    // discovery's d1 on that feed is left out and only d2 shows, under its header. Adding
    // discovered row 0 posts with source "index".
    void discoveryLeavesOutWhatTheCatalogueHolds()
    {
        signIn();
        PodcastsController podcasts;
        podcasts.setRegistry(registry.get());
        PagedListModel catalogue;
        catalogue.setRegistry(registry.get());
        catalogue.setFamily(QStringLiteral("podcastShows"));
        podcasts.setCatalogue(&catalogue);
        podcasts.toggleSearch();
        podcasts.setFieldText(QStringLiteral("one"));
        time->scheduler.advance(PodcastsController::searchDelay);
        catalogue.setKey(podcasts.listKey());
        QVERIFY(waitFor([&] { return catalogue.rowCount() == 1 && !catalogue.loading(); }));
        QVERIFY(waitFor([&] { return !podcasts.discoveryProgressShown() && podcasts.discovered()->count() > 0; }));
        QCOMPARE(podcasts.discovered()->count(), 1);
        QCOMPARE(podcasts.discovered()->shows().first().showId, QStringLiteral("d2"));
        QVERIFY(podcasts.discoveryHeaderShown());

        // Its add button adds the feed as found by discovery.
        QSignalSpy opened(registry->read(navigationRequestsProvider).get(), &NavigationRequests::screenRequested);
        podcasts.addDiscovered(0);
        QVERIFY(waitFor([&] { return opened.size() == 1; }));
        const QJsonObject body = QJsonDocument::fromJson(server->requestsTo(QStringLiteral("/api/podcasts/feeds")).first().body).object();
        QCOMPARE(body.value(QStringLiteral("source")).toString(), QStringLiteral("index"));
    }

    // start() while signed out shows no subscribed section and no heading. After signing in, a
    // second start() loads the subscriptions, and the heading becomes "Browse".
    void subscribedSectionOnlyWhenSignedInWithSubscriptions()
    {
        PodcastsController podcasts;
        podcasts.setRegistry(registry.get());
        podcasts.start();
        QVERIFY(!podcasts.showSubscribed());
        QCOMPARE(podcasts.itemsHeading(), QString());
        signIn();
        podcasts.start();
        QVERIFY(waitFor([&] { return podcasts.showSubscribed(); }));
        QCOMPARE(podcasts.subscriptions()->count(), 2); // as in podcasts/shows.json
        QCOMPARE(podcasts.itemsHeading(), QStringLiteral("Browse"));
    }

    // Each row writes the content to a temporary file and sets the picker to return that path, or
    // nothing when the row is cancelled. Bytes that are not valid UTF-8 are replaced when the file
    // is read, and the import still runs. A cancelled pick or an empty file sends nothing and
    // raises no notice.
    void opmlImportThroughThePicker_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("noticeText");
        QTest::addRow("counts of the answer") << true << QByteArray("<opml version=\"2.0\"><body><outline xmlUrl=\"https://a/\"/></body></opml>")
                                              << "Imported 12 podcast(s), 2 failed";
        QTest::addRow("malformed UTF-8 is replaced, not refused") << true << QByteArray("<opml>\xff\xfe</opml>")
                                                                   << "Imported 12 podcast(s), 2 failed";
        QTest::addRow("cancelled: nothing") << false << QByteArray() << "";
        QTest::addRow("an empty file: nothing sent") << true << QByteArray() << "";
    }
    void opmlImportThroughThePicker()
    {
        QFETCH(bool, picked);
        QFETCH(QByteArray, content);
        QFETCH(QString, noticeText);
        signIn();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("subscriptions.opml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The file picker opens exactly once in every row, whichever path it returns.
        platform->filePicker->nextResult = picked ? std::optional<QString>(path) : std::nullopt;
        PodcastsController podcasts;
        podcasts.setRegistry(registry.get());
        podcasts.importOpml();
        QVERIFY(waitFor([&] { return !podcasts.importing(); }));
        QCOMPARE(platform->filePicker->calls, 1);
        QCOMPARE(notice(), noticeText);
        const auto sent = server->requestsTo(QStringLiteral("/api/podcasts/import-opml"));
        // A request is expected only in the rows whose notice reports an import. Its "opml" field
        // must equal the file content decoded as UTF-8.
        QCOMPARE(sent.size(), noticeText.startsWith(u"Imported") ? 1 : 0);
        if (!sent.isEmpty())
            QCOMPARE(QJsonDocument::fromJson(sent.first().body).object().value(QStringLiteral("opml")).toString(),
                     QString::fromUtf8(content));
    }

    // importing() is already true right after the call returns. A 422 answer then clears it and
    // raises "Import failed".
    void aFailedImportSaysSo()
    {
        server->route("POST", QStringLiteral("/api/podcasts/import-opml"), ScriptedReply::json("{}", 422));
        signIn();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("not.opml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is not XML");
        file.close();
        platform->filePicker->nextResult = path;
        PodcastsController podcasts;
        podcasts.setRegistry(registry.get());
        podcasts.importOpml();
        QVERIFY(podcasts.importing());
        QVERIFY(waitFor([&] { return !podcasts.importing(); }));
        QCOMPARE(notice(), QStringLiteral("Import failed"));
    }
};

// Unlike the other two test files here, this one uses QTEST_MAIN, whose application type depends
// on the Qt modules the test links.
QTEST_MAIN(PodcastsControllerTest)
#include "podcasts_controller_test.moc"
