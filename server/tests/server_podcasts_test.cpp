// Podcasts against the real server on SQLite and PostgreSQL, with feeds served
// by a loopback site: adding feeds, the catalogue and episodes, subscriptions,
// positions and progress kept per user, OPML import, discovery, bad feeds, and
// the fetch guard refusing internal addresses.
#include "feed_site.h"
#include "server_backends.h"
#include "test_http.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Adds one data row per backend name under the "backend" column that url() reads with QFETCH, so
// any test function that calls url() needs a data function that declares this column.
void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : ServerBackends::names())
        QTest::newRow(qPrintable(backend)) << backend;
}

// Body for POST /api/podcasts/feeds; every call in these tests keeps the default source "user".
QJsonObject feedBody(const QString &url, const QString &source = QStringLiteral("user"))
{
    return QJsonObject{{QStringLiteral("feed_url"), url}, {QStringLiteral("source"), source}};
}

// Body for a PUT on an episode position; clientTime is an ISO 8601 timestamp, and the server keeps
// whichever write carries the later instant, as subscriptionsAndPositionsPerUser checks.
QJsonObject positionBody(qint64 position, const QString &clientTime, bool completed = false)
{
    return QJsonObject{{QStringLiteral("position_seconds"), position},
                       {QStringLiteral("completed"), completed},
                       {QStringLiteral("client_updated_at"), clientTime}};
}

} // namespace

// Each test function runs once per backend through its data rows, against servers that stay up for
// the whole run, so database state carries over from one test function to the next. One FeedSite
// serves the feed files to every backend, and its per-file request counts show whether a server
// actually fetched a feed.
class ServerPodcastsTest : public QObject {
    Q_OBJECT

private:
    // Loopback web server for the feed files. It is started before the backends because the
    // catalogue index handed to them contains its base address.
    FeedSite m_site;
    ServerBackends m_backends;
    // Holds index.json, the podcast index with the site's base address filled in; as a member it
    // stays on disk for as long as the servers run.
    QTemporaryDir m_dir;

    // Resolves path against the server of the current row's backend. QFETCH works only inside a
    // test function whose data has a "backend" column, so guardRefusesLoopbackByDefault, which has
    // no data function, starts and addresses its own process instead.
    QUrl url(const QString &path)
    {
        QFETCH(QString, backend);
        return m_backends.server(backend).url(path);
    }
    // Full address of a file on the feed site, for example base() + "/atom.xml".
    QString feed(const char *name) const { return m_site.base() + u'/' + QString::fromLatin1(name); }
    // Posts the feed as the given user (alice by default) and returns the reply object, empty if
    // the reply was not JSON. On any status other than 200 it logs the status, the body and how
    // many requests the site saw for that file, so a failure shows whether the server ever reached
    // the site.
    QJsonObject addFeed(const char *name, const QByteArray &token = ServerBackends::alice)
    {
        const HttpResult added = TestHttp::sendJson("POST", url(QStringLiteral("/api/podcasts/feeds")), feedBody(feed(name)), token);
        if (added.status != 200)
            qWarning("adding %s: %d %s; site saw %d", name, added.status, added.body.constData(),
                     m_site.requestsFor(QString::fromLatin1(name)));
        // Status 0 means no HTTP reply at all, so the server log is the only clue left.
        if (added.status == 0)
            qWarning("%s", qPrintable(m_backends.server(QStringLiteral("sqlite")).log().right(3000)));
        return added.object();
    }

private Q_SLOTS:
    // The site is probed with minimal.rss before the servers start, so a broken site fails here
    // rather than as puzzling feed errors later. Loopback fetching has to be allowed because the
    // site itself is on loopback, and the refresh interval is passed as 0 minutes.
    void initTestCase()
    {
        QVERIFY(m_site.start());
        QCOMPARE(TestHttp::get(QUrl(m_site.base() + QStringLiteral("/minimal.rss"))).status, 200);
        QFile source(QStringLiteral(HALCYRA_SERVER_TEST_DATA "/podcast_index.json"));
        QFile index(m_dir.filePath(QStringLiteral("index.json")));
        QVERIFY(source.open(QIODevice::ReadOnly) && index.open(QIODevice::WriteOnly));
        // withBase fills the site's address into the test index so that its entries point at the
        // loopback site.
        index.write(m_site.withBase(source.readAll()));
        index.close();
        QVERIFY2(m_backends.start({}, {QStringLiteral("--allow-loopback-fetch"), QStringLiteral("--podcast-index-file"),
                                       index.fileName(), QStringLiteral("--podcast-refresh-minutes"), QStringLiteral("0")}),
                 qPrintable(m_backends.error()));
    }
    void cleanupTestCase() { QVERIFY(m_backends.stop()); }

    void addFeedAndBrowse_data() { addBackendRows(); }
    void addFeedAndBrowse()
    {
        const QJsonObject show = addFeed("itunes_rich.rss");
        const QString showId = show.value(QStringLiteral("show_id")).toString();
        // Show ids are exactly 24 lowercase hexadecimal characters.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$")).match(showId).hasMatch());
        QCOMPARE(show.value(QStringLiteral("title")).toString(), QStringLiteral("Late Night Jazz Talk"));
        // Categories come back as one comma-separated string, not as an array.
        QCOMPARE(show.value(QStringLiteral("categories")).toString(), QStringLiteral("Music, Music History, Arts"));
        QCOMPARE(show.value(QStringLiteral("episode_count")).toInt(), 2);
        QCOMPARE(show.value(QStringLiteral("last_published_at")).toString(), QStringLiteral("2024-10-14T06:30:00Z"));
        // Known feed: the same show, not fetched again.
        const int fetches = m_site.requestsFor(QStringLiteral("itunes_rich.rss"));
        QCOMPARE(addFeed("itunes_rich.rss").value(QStringLiteral("show_id")).toString(), showId);
        QCOMPARE(m_site.requestsFor(QStringLiteral("itunes_rich.rss")), fetches);

        const HttpResult episodes = TestHttp::get(url(QStringLiteral("/api/podcasts/shows/") + showId + QStringLiteral("/episodes?limit=50&offset=0")));
        QCOMPARE(episodes.status, 200);
        QCOMPARE(episodes.array().size(), 2);
        const QJsonObject newest = episodes.array().first().toObject();
        QCOMPARE(newest.value(QStringLiteral("title")).toString(), QStringLiteral("Kind of Blue at 65"));
        // The percent-encoded %2F in the query has to come back unchanged, not decoded to a slash.
        QCOMPARE(newest.value(QStringLiteral("audio_url")).toString(), QStringLiteral("https://cdn.jazz.example/65.mp3?token=a%2Fb"));
        // 3723 s is 1 h 2 min 3 s.
        QCOMPARE(newest.value(QStringLiteral("duration_seconds")).toInt(), 3723);
        QCOMPARE(newest.value(QStringLiteral("show_id")).toString(), showId);
        // With two episodes, limit=1&offset=1 skips the first and returns the other one.
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/podcasts/shows/") + showId + QStringLiteral("/episodes?limit=1&offset=1"))).array().size(), 1);
        // An unknown show id gives 404 rather than an empty list.
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/podcasts/shows/nope/episodes"))).status, 404);

        // The query is upper case while the titles say "Jazz", so a match has to ignore case;
        // every hit is then checked to contain the word.
        const HttpResult found = TestHttp::get(url(QStringLiteral("/api/podcasts/shows?limit=50&offset=0&q=JAZZ")));
        QCOMPARE(found.status, 200);
        QVERIFY(!found.array().isEmpty());
        for (const QJsonValue &entry : found.array())
            QVERIFY(entry.toObject().value(QStringLiteral("title")).toString().contains(u"Jazz"));
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/podcasts/shows?q=no-such-show-anywhere"))).array().size(), 0);
        // A negative limit is refused with 400, not clamped.
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/podcasts/shows?limit=-1"))).status, 400);
    }

    // Only http(s) addresses of a feed are kept: others would reach players and pages as given.
    void feedAddressesAreWebOnly_data() { addBackendRows(); }
    void feedAddressesAreWebOnly()
    {
        // The show's image and homepage in this feed are not http(s), so they come back as empty
        // strings.
        const QJsonObject show = addFeed("other_schemes.rss");
        QCOMPARE(show.value(QStringLiteral("image_url")).toString(), QString());
        QCOMPARE(show.value(QStringLiteral("homepage")).toString(), QString());
        const QJsonArray episodes = TestHttp::get(url(QStringLiteral("/api/podcasts/shows/") + show.value(QStringLiteral("show_id")).toString()
                                                      + QStringLiteral("/episodes"))).array();
        QCOMPARE(episodes.size(), 1);
        // Only the https audio address of the single episode survives; the episode image is
        // emptied like the show's.
        QCOMPARE(episodes.first()[QStringLiteral("audio_url")].toString(), QStringLiteral("https://schemes.example/1.mp3"));
        QCOMPARE(episodes.first()[QStringLiteral("image_url")].toString(), QString());
    }

    void subscriptionsAndPositionsPerUser_data() { addBackendRows(); }
    void subscriptionsAndPositionsPerUser()
    {
        const QJsonObject show = addFeed("atom.xml"); // adding subscribes alice
        const QString showId = show.value(QStringLiteral("show_id")).toString();
        // The first episode's id is used for all of the position checks below.
        const QString episodeId = TestHttp::get(url(QStringLiteral("/api/podcasts/shows/") + showId + QStringLiteral("/episodes")))
                                      .array().first().toObject().value(QStringLiteral("episode_id")).toString();
        // Lists the show ids in the subscriptions of the user whose token is given.
        const auto subscribedIds = [this](const QByteArray &token) {
            QStringList ids;
            for (const QJsonValue &entry : TestHttp::get(url(QStringLiteral("/api/podcasts/subscriptions")), token).array())
                ids << entry.toObject().value(QStringLiteral("show_id")).toString();
            return ids;
        };
        QVERIFY(subscribedIds(ServerBackends::alice).contains(showId));
        // Alice's subscription from adding the feed is hers alone.
        QVERIFY(!subscribedIds(ServerBackends::bob).contains(showId));
        QCOMPARE(TestHttp::sendJson("POST", url(QStringLiteral("/api/podcasts/subscriptions")),
                                    {{QStringLiteral("show_id"), showId}}, ServerBackends::bob).status, 200);
        QVERIFY(subscribedIds(ServerBackends::bob).contains(showId));
        // Unsubscribing takes the show id in the path and answers 204; alice's subscription is
        // untouched afterwards.
        QCOMPARE(TestHttp::send("DELETE", url(QStringLiteral("/api/podcasts/subscriptions/") + showId), {},
                                {{"Authorization", QByteArray("Bearer ") + ServerBackends::bob}}).status, 204);
        QVERIFY(!subscribedIds(ServerBackends::bob).contains(showId));
        QVERIFY(subscribedIds(ServerBackends::alice).contains(showId));
        // Subscribing to a show id the catalogue does not know gives 404.
        QCOMPARE(TestHttp::sendJson("POST", url(QStringLiteral("/api/podcasts/subscriptions")),
                                    {{QStringLiteral("show_id"), QStringLiteral("unknown")}}, ServerBackends::bob).status, 404);

        const QUrl position = url(QStringLiteral("/api/podcasts/episodes/") + episodeId + QStringLiteral("/position"));
        QCOMPARE(TestHttp::get(position, ServerBackends::alice).status, 404); // never played
        // Client times may carry fractional seconds, here half a second.
        QCOMPARE(TestHttp::sendJson("PUT", position, positionBody(125, QStringLiteral("2026-12-16T10:00:10.500Z")), ServerBackends::alice).status, 200);
        // An older write (a device that was offline) loses; a newer one wins.
        const HttpResult stale = TestHttp::sendJson("PUT", position, positionBody(30, QStringLiteral("2026-12-16T10:00:05Z")), ServerBackends::alice);
        QCOMPARE(stale.status, 200);
        // The stale write still answers 200 but carries the stored 125, so a client learns the
        // winning position from the reply itself.
        QCOMPARE(stale.object().value(QStringLiteral("position_seconds")).toInt(), 125);
        QCOMPARE(TestHttp::get(position, ServerBackends::alice).object().value(QStringLiteral("position_seconds")).toInt(), 125);
        // 11:00:11+01:00 is 10:00:11Z, half a second after the stored 10:00:10.5Z, so 140 wins:
        // times are compared as instants, not as text.
        QCOMPARE(TestHttp::sendJson("PUT", position, positionBody(140, QStringLiteral("2026-12-16T11:00:11+01:00")), ServerBackends::alice)
                     .object().value(QStringLiteral("position_seconds")).toInt(), 140);
        QCOMPARE(TestHttp::get(position, ServerBackends::bob).status, 404); // alice's position is hers
        // Bob's write is earlier than any of alice's, yet it is accepted, because each user has a
        // separate position for the episode.
        QCOMPARE(TestHttp::sendJson("PUT", position, positionBody(7, QStringLiteral("2026-12-16T10:00:00Z"), true), ServerBackends::bob).status, 200);

        // Progress lists the caller's positions for the show's episodes: alice has one entry, at
        // 140 and not completed.
        const HttpResult progress = TestHttp::get(url(QStringLiteral("/api/podcasts/shows/") + showId + QStringLiteral("/progress")),
                                                  ServerBackends::alice);
        QCOMPARE(progress.status, 200);
        QCOMPARE(progress.array().size(), 1);
        QCOMPARE(progress.array().first().toObject().value(QStringLiteral("position_seconds")).toInt(), 140);
        QCOMPARE(progress.array().first().toObject().value(QStringLiteral("completed")), QJsonValue(false));
        const HttpResult bobs = TestHttp::get(url(QStringLiteral("/api/podcasts/shows/") + showId + QStringLiteral("/progress")), ServerBackends::bob);
        // Bob's entry keeps the completed flag he sent.
        QCOMPARE(bobs.array().first().toObject().value(QStringLiteral("completed")), QJsonValue(true));

        QCOMPARE(TestHttp::sendJson("PUT", url(QStringLiteral("/api/podcasts/episodes/unknown/position")),
                                    positionBody(1, QStringLiteral("2026-12-16T10:00:00Z")), ServerBackends::alice).status, 404);
        // A client time that is not a date is refused with 422.
        QCOMPARE(TestHttp::sendJson("PUT", position, positionBody(1, QStringLiteral("yesterday")), ServerBackends::alice).status, 422);
        // Without a token the subscriptions list answers 401.
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/podcasts/subscriptions"))).status, 401);
    }

    // Each case runs once per backend and is named "backend: case". Feeds that fail to parse give
    // invalid_feed; oversized, missing and redirected-to-private feeds give feed_unavailable, and
    // both kinds answer 422.
    void badFeeds_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        const QList<std::tuple<const char *, const char *, int, const char *>> cases{
            {"HTML page", "html_page.html", 422, "invalid_feed"},
            {"malformed XML", "malformed.rss", 422, "invalid_feed"},
            {"entity expansion", "entity_expansion.rss", 422, "invalid_feed"},
            {"300,000 nested categories", "nested-categories.rss", 422, "invalid_feed"},
            {"20 MB feed", "huge.rss", 422, "feed_unavailable"},
            {"not found", "missing.rss", 422, "feed_unavailable"},
            {"redirect to a private address", "redirect-internal", 422, "feed_unavailable"},
        };
        for (const QString &backend : ServerBackends::names()) {
            for (const auto &[row, name, status, error] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), row) << backend << QString::fromLatin1(name) << status << QString::fromLatin1(error);
        }
    }
    // The address is built inline rather than with feed() because the name comes from the data as
    // a QString. Besides the error code, every error reply must carry a non-empty message.
    void badFeeds()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(QString, error);
        const HttpResult reply = TestHttp::sendJson("POST", url(QStringLiteral("/api/podcasts/feeds")),
                                                    feedBody(m_site.base() + u'/' + name), ServerBackends::alice);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.object().value(QStringLiteral("error")).toString(), error);
        QVERIFY(!reply.object().value(QStringLiteral("message")).toString().isEmpty());
    }

    void badFeedAddresses_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("address");
        for (const QString &backend : ServerBackends::names()) {
            for (const char *address : {"file:///etc/passwd", "ftp://example.org/feed", "not an address", "http://169.254.169.254/latest/meta-data/", "http://[::ffff:10.0.0.1]/feed"})
                QTest::addRow("%s: %s", qPrintable(backend), address) << backend << QString::fromLatin1(address);
        }
    }
    void badFeedAddresses()
    {
        QFETCH(QString, address);
        const HttpResult reply = TestHttp::sendJson("POST", url(QStringLiteral("/api/podcasts/feeds")), feedBody(address), ServerBackends::alice);
        QVERIFY2(reply.status == 422, reply.body.constData());
        QVERIFY(reply.isJsonError());
    }

    void opmlImport_data() { addBackendRows(); }
    void opmlImport()
    {
        // The site's base address is filled into the OPML so that its outlines point at the
        // loopback site.
        QFile file(QStringLiteral(HALCYRA_SERVER_TEST_DATA "/feeds/nested.opml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString opml = QString::fromUtf8(m_site.withBase(file.readAll()));
        // Imported as newcomer, a user that no other test here uses, so the subscription count
        // below is three only because of this import.
        const HttpResult imported = TestHttp::sendJson("POST", url(QStringLiteral("/api/podcasts/import-opml")),
                                                       {{QStringLiteral("opml"), opml}}, ServerBackends::newcomer);
        QCOMPARE(imported.status, 200);
        QCOMPARE(imported.object().value(QStringLiteral("added")), QJsonValue(3)); // jazz, atom, minimal (once)
        QCOMPARE(imported.object().value(QStringLiteral("failed")), QJsonValue(2)); // missing, HTML
        // Every feed the import added is now one of newcomer's subscriptions.
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/podcasts/subscriptions")), ServerBackends::newcomer).array().size(), 3);
        // An OPML document that does not parse is refused as a whole with a JSON error.
        const HttpResult broken = TestHttp::sendJson("POST", url(QStringLiteral("/api/podcasts/import-opml")),
                                                     {{QStringLiteral("opml"), QStringLiteral("<opml><body>")}}, ServerBackends::newcomer);
        QCOMPARE(broken.status, 422);
        QVERIFY(broken.isJsonError());
        // A document well above the usual 64 KiB body limit is accepted.
        const QString padded = opml + QString(200 * 1024, u' ');
        // For this second import of the same feeds, only the status is checked.
        QCOMPARE(TestHttp::sendJson("POST", url(QStringLiteral("/api/podcasts/import-opml")),
                                    {{QStringLiteral("opml"), padded}}, ServerBackends::newcomer).status, 200);
    }

    void discovery_data() { addBackendRows(); }
    void discovery()
    {
        addFeed("itunes_rich.rss"); // now in the catalogue: no longer discovered
        const HttpResult found = TestHttp::get(url(QStringLiteral("/api/podcasts/discover?q=jazz&limit=50")));
        QCOMPARE(found.status, 200);
        QCOMPARE(found.array().size(), 1);
        const QJsonObject cooking = found.array().first().toObject();
        QCOMPARE(cooking.value(QStringLiteral("title")).toString(), QStringLiteral("Cooking with Jazz"));
        // An index entry that is not in the catalogue has no show id; its feed_url is the address
        // a client would add.
        QCOMPARE(cooking.value(QStringLiteral("show_id")).toString(), QString());
        QCOMPARE(cooking.value(QStringLiteral("feed_url")).toString(), QStringLiteral("https://cooking.invalid/feed.rss"));
        const QJsonArray radio = TestHttp::get(url(QStringLiteral("/api/podcasts/discover?q=radio&limit=50"))).array();
        // The radio query may find nothing; when it does find entries, categories are a string, as
        // in the catalogue.
        QVERIFY(radio.isEmpty() || radio.first().toObject().value(QStringLiteral("categories")).isString());
        // An empty query returns nothing rather than the whole index.
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/podcasts/discover?q=&limit=50"))).array().size(), 0);
    }

    // Without --allow-loopback-fetch the guard refuses the loopback site itself.
    void guardRefusesLoopbackByDefault()
    {
        // Started by hand on SQLite with its own scratch database and data directory and the
        // shared identity provider, but without --allow-loopback-fetch.
        ServerProcess guarded;
        QVERIFY(guarded.start({QStringLiteral("--database"), QStringLiteral("sqlite:") + guarded.scratchDir() + QStringLiteral("/db.sqlite"),
                               QStringLiteral("--data-dir"), guarded.dataDir(), QStringLiteral("--idp"), m_backends.idp().issuer()}));
        // The count is read before the request so that any fetch would show up as a difference.
        const int before = m_site.requestsFor(QStringLiteral("minimal.rss"));
        const HttpResult reply = TestHttp::sendJson("POST", guarded.url(QStringLiteral("/api/podcasts/feeds")),
                                                    feedBody(feed("minimal.rss")), ServerBackends::alice);
        // The refusal is reported like any other unreachable feed.
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.object().value(QStringLiteral("error")).toString(), QStringLiteral("feed_unavailable"));
        QCOMPARE(m_site.requestsFor(QStringLiteral("minimal.rss")), before); // nothing was sent there
        QVERIFY(guarded.stop());
    }
};

QTEST_GUILESS_MAIN(ServerPodcastsTest)
#include "server_podcasts_test.moc"
