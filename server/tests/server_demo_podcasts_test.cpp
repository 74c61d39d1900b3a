// The demo podcasts against the real server on SQLite and PostgreSQL: they seed an empty
// catalogue, their episodes are real audio on the answering node's address (with byte
// ranges), their feeds parse, a second node on the same database adds no copies and answers
// with its own address.
#include "podcasts/feed_parser.h"
#include "server_backends.h"
#include "test_http.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra::server;

namespace {

// Adds one data row per backend name, named after it, so each test that uses it runs once on every
// database; server() later reads the row's "backend" with QFETCH.
void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : ServerBackends::names())
        QTest::newRow(qPrintable(backend)) << backend;
}

// The build gives the description's path as HALCYRA_DEMO_PODCASTS_JSON. A file that cannot be
// opened gives an empty array, and initTestCase then fails on its size check.
QJsonArray demoDescription()
{
    QFile file(QStringLiteral(HALCYRA_DEMO_PODCASTS_JSON));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("podcasts")).toArray()
                                          : QJsonArray();
}

// limit=500 keeps the whole seeded catalogue on one page, because the tests compare this list's
// size with the demo description.
QJsonArray allShows(ServerProcess &server)
{
    return TestHttp::get(server.url(QStringLiteral("/api/podcasts/shows?limit=500&offset=0"))).array();
}

// Episodes are addressed by the show's show_id; the same 500 cap keeps every episode of a show on
// one page.
QJsonArray episodesOf(ServerProcess &server, const QJsonObject &show)
{
    return TestHttp::get(server.url(QStringLiteral("/api/podcasts/shows/") + show.value(QStringLiteral("show_id")).toString()
                                    + QStringLiteral("/episodes?limit=500")))
        .array();
}

// Every address a show and its episodes carry, as the server answers them.
QStringList addressesOf(ServerProcess &server)
{
    // Each show adds feed_url, then image_url, then each episode's audio_url, in the server's
    // order. The second-node test compares whole lists, so the order matters as well as the
    // contents.
    QStringList addresses;
    for (const QJsonValue &show : allShows(server)) {
        addresses << show[QLatin1String("feed_url")].toString() << show[QLatin1String("image_url")].toString();
        for (const QJsonValue &episode : episodesOf(server, show.toObject()))
            addresses << episode[QLatin1String("audio_url")].toString();
    }
    return addresses;
}

// The audio's length in seconds as ffprobe reads it after a full decode check; -1 when it does not decode.
double decodedSeconds(const QByteArray &audio)
{
    // The directory and the file written under it are removed when the function returns, on every
    // path.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("episode.mp3")));
    // A short write returns -1, so a truncated copy is never probed.
    if (!file.open(QIODevice::WriteOnly) || file.write(audio) != audio.size())
        return -1;
    // Closing flushes the file, so ffmpeg and ffprobe read every byte.
    file.close();
    // ffmpeg decodes the whole file into its null output. -nostdin keeps it from reading the
    // terminal, and "-v error" keeps stderr empty unless decoding hits an error.
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-i"), file.fileName(), QStringLiteral("-f"), QStringLiteral("null"),
                                            QStringLiteral("-")});
    // Any of these counts as "does not decode": no finish within 30 s, a nonzero exit, or any text
    // on stderr.
    if (!decode.waitForFinished(30000) || decode.exitCode() != 0 || !decode.readAllStandardError().isEmpty())
        return -1;
    // csv=p=0 makes ffprobe print only the bare duration, for example "12.345" and a newline.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("format=duration"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), file.fileName()});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

} // namespace

// Runs against every backend that ServerBackends names. Each data-driven test picks that backend's
// node through server().
class ServerDemoPodcastsTest : public QObject {
    Q_OBJECT

private:
    // Holds one running server per backend, from initTestCase until cleanupTestCase.
    ServerBackends m_backends;
    // Read when the test object is constructed, before initTestCase checks it.
    QJsonArray m_demo = demoDescription();

    // Works only inside a test function whose data has a "backend" column, because QFETCH reads
    // the current row.
    ServerProcess &server()
    {
        QFETCH(QString, backend);
        return m_backends.server(backend);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // An unreadable description gives an empty array, so it fails here once instead of in
        // every test.
        QVERIFY(m_demo.size() >= 2);
        // The first argument is empty, so no catalogue is imported and the demo shows seed an
        // empty catalogue. On failure, error() supplies the message.
        QVERIFY2(m_backends.start({}, {QStringLiteral("--podcast-refresh-minutes"), QStringLiteral("0")}),
                 qPrintable(m_backends.error()));
    }
    // A server that does not stop cleanly fails the run.
    void cleanupTestCase() { QVERIFY(m_backends.stop()); }

    void demoShowsSeedAnEmptyCatalogue_data() { addBackendRows(); }
    void demoShowsSeedAnEmptyCatalogue()
    {
        ServerProcess &node = server();
        const QJsonArray shows = allShows(node);
        // Exact equality: seeding added each demo show once and added nothing else.
        QCOMPARE(shows.size(), m_demo.size());
        for (const QJsonValue &value : m_demo) {
            const QJsonObject demo = value.toObject();
            // Matched by title, because the description carries no server show ids.
            const auto found = std::find_if(shows.begin(), shows.end(), [&](const QJsonValue &show) {
                return show[QLatin1String("title")] == demo.value(QStringLiteral("title"));
            });
            QVERIFY2(found != shows.end(), qPrintable(demo.value(QStringLiteral("title")).toString()));
            const QJsonObject show = found->toObject();
            QCOMPARE(show.value(QStringLiteral("author")), demo.value(QStringLiteral("author")));
            // The feed address is built from the answering node's own base URL and the slug. Slug
            // "field-notes" gives baseUrl + "/demo/podcasts/field-notes/feed.xml".
            QCOMPARE(show.value(QStringLiteral("feed_url")).toString(),
                     node.baseUrl() + QStringLiteral("/demo/podcasts/") + demo.value(QStringLiteral("slug")).toString()
                         + QStringLiteral("/feed.xml"));
            // Cast to qsizetype so both sides of QCOMPARE have the same type as the array's size.
            QCOMPARE(qsizetype(show.value(QStringLiteral("episode_count")).toInt()), demo.value(QStringLiteral("episodes")).toArray().size());
            // The cover is fetched from the absolute image_url and must be served as SVG.
            const HttpResult cover = TestHttp::get(QUrl(show.value(QStringLiteral("image_url")).toString()));
            QCOMPARE(cover.status, 200);
            QCOMPARE(cover.header("Content-Type"), QByteArray("image/svg+xml"));
            // The episode listing must have as many entries as episode_count claims and the
            // description holds.
            QCOMPARE(episodesOf(node, show).size(), demo.value(QStringLiteral("episodes")).toArray().size());
        }
    }

    // Each episode is real audio of its stated length, served whole and in ranges on this node's address.
    void episodesAreAudioOnTheNodesAddress_data() { addBackendRows(); }
    void episodesAreAudioOnTheNodesAddress()
    {
        ServerProcess &node = server();
        // Only the first show is checked; a show with no episodes fails at the next check.
        const QJsonObject show = allShows(node).first().toObject();
        const QJsonArray episodes = episodesOf(node, show);
        QVERIFY(!episodes.isEmpty());
        for (const QJsonValue &value : episodes) {
            const QJsonObject episode = value.toObject();
            const QString audioUrl = episode.value(QStringLiteral("audio_url")).toString();
            // Audio must be served from this node's address, not from a stored base.
            QVERIFY2(audioUrl.startsWith(node.baseUrl() + QStringLiteral("/demo/podcasts/")), qPrintable(audioUrl));
            QVERIFY(!episode.value(QStringLiteral("published_at")).toString().isEmpty());
            const HttpResult whole = TestHttp::get(QUrl(audioUrl));
            QCOMPARE(whole.status, 200);
            QCOMPARE(whole.header("Content-Type"), QByteArray("audio/mpeg"));
            QCOMPARE(whole.header("Accept-Ranges"), QByteArray("bytes"));
            // A failed decode gives -1, which misses any plausible stated length. A stated 30 s
            // passes when the decode gives anything from 28.5 s to 31.5 s, bounds excluded.
            const double seconds = decodedSeconds(whole.body);
            QVERIFY2(qAbs(seconds - episode.value(QStringLiteral("duration_seconds")).toInt()) < 1.5,
                     qPrintable(QString::number(seconds)));
            // The range is inclusive, so 1000-1999 is 1000 bytes, equal to whole.mid(1000, 1000).
            // For a 50000-byte file the header must read "bytes 1000-1999/50000".
            const HttpResult middle = TestHttp::send("GET", QUrl(audioUrl), {}, {{"Range", "bytes=1000-1999"}});
            QCOMPARE(middle.status, 206);
            QCOMPARE(middle.body, whole.body.mid(1000, 1000));
            QCOMPARE(middle.header("Content-Range"), QByteArray("bytes 1000-1999/" + QByteArray::number(whole.body.size())));
            // A start past the end of the file must be answered 416, not with an empty 206.
            const HttpResult past = TestHttp::send("GET", QUrl(audioUrl), {}, {{"Range", "bytes=99999999-"}});
            QCOMPARE(past.status, 416);
        }
    }

    // The feed the catalogue was seeded from is served too, with this node's addresses.
    void feedsAreServedWithTheNodesAddresses_data() { addBackendRows(); }
    void feedsAreServedWithTheNodesAddresses()
    {
        ServerProcess &node = server();
        for (const QJsonValue &show : allShows(node)) {
            const HttpResult feed = TestHttp::get(QUrl(show[QLatin1String("feed_url")].toString()));
            QCOMPARE(feed.status, 200);
            // startsWith, because the header may carry a charset parameter after the media type.
            QVERIFY(feed.header("Content-Type").startsWith("application/rss+xml"));
            // The feed goes through the project's own feed parser; its title and episode count
            // must agree with the catalogue entry.
            const ParsedFeed parsed = parseFeed(feed.body);
            QCOMPARE(parsed.title, show[QLatin1String("title")].toString());
            // Cast to qint64 because toInteger() returns qint64.
            QCOMPARE(qint64(parsed.episodes.size()), show[QLatin1String("episode_count")].toInteger());
            for (const ParsedEpisode &episode : parsed.episodes)
                QVERIFY2(episode.audioUrl.startsWith(node.baseUrl() + u'/'), qPrintable(episode.audioUrl));
        }
        // Each of these must be 404: an unknown show, an episode past the last one, a negative
        // number, a zero-padded "01", and an encoded "../" in the episode name.
        for (const char *path : {"/demo/podcasts/no-such-show/feed.xml", "/demo/podcasts/field-notes/episodes/99.mp3",
                                 "/demo/podcasts/field-notes/episodes/-1.mp3", "/demo/podcasts/field-notes/episodes/01.mp3",
                                 "/demo/podcasts/field-notes/episodes/..%2F0.mp3"})
            QVERIFY2(TestHttp::get(node.url(QString::fromLatin1(path))).status == 404, path);
    }

    // A demo show's address as this node gives it out (an exported OPML, a copied address)
    // names that show when it comes back: no copy fetched from ourselves, the adder subscribed.
    void ownShowAddressGivenBackIsThatShow_data() { addBackendRows(); }
    void ownShowAddressGivenBackIsThatShow()
    {
        ServerProcess &node = server();
        const QJsonArray before = allShows(node);
        const QJsonObject show = before.first().toObject();
        // alice adds the node's own feed address as a user-sourced feed.
        const HttpResult added = TestHttp::sendJson(
            "POST", node.url(QStringLiteral("/api/podcasts/feeds")),
            {{QStringLiteral("feed_url"), show.value(QStringLiteral("feed_url"))}, {QStringLiteral("source"), QStringLiteral("user")}},
            ServerBackends::alice);
        QVERIFY2(added.status == 200, added.body.constData());
        // The answer must name the existing show rather than a new one.
        QCOMPARE(added.object().value(QStringLiteral("show_id")), show.value(QStringLiteral("show_id")));
        // The catalogue size is unchanged, so no copy was created.
        QCOMPARE(allShows(node).size(), before.size());
        const QJsonArray subscribed = TestHttp::get(node.url(QStringLiteral("/api/podcasts/subscriptions")), ServerBackends::alice).array();
        // contains() compares whole objects, so the subscription entry must match the catalogue
        // entry field for field.
        QVERIFY(subscribed.contains(show));
    }

    // Nodes behind one load balancer share the catalogue: a second node starting on it adds no
    // copies, and each node answers the demo shows with its own address.
    void secondNodeAddsNoCopiesAndAnswersItsOwnAddress_data() { addBackendRows(); }
    void secondNodeAddsNoCopiesAndAnswersItsOwnAddress()
    {
        // The backend is needed directly here, to point the second node at the same database.
        QFETCH(QString, backend);
        ServerProcess &first = server();
        // The first node's addresses are recorded before the second node starts.
        const QStringList before = addressesOf(first);
        ServerProcess second;
        // The second node shares the first one's database and identity provider but has its own
        // data directory and public URL.
        QVERIFY(second.start({QStringLiteral("--database"), m_backends.database(backend), QStringLiteral("--idp"),
                              m_backends.idp().issuer(), QStringLiteral("--data-dir"), second.dataDir(),
                              QStringLiteral("--public-url"), QStringLiteral("https://node-b.example"),
                              QStringLiteral("--podcast-refresh-minutes"), QStringLiteral("0")}));
        const QStringList seenBySecond = addressesOf(second);
        // The same count means the second node's start added no shows or episodes.
        QCOMPARE(seenBySecond.size(), before.size());
        for (const QString &address : seenBySecond)
            QVERIFY2(address.startsWith(QStringLiteral("https://node-b.example/demo/podcasts/")), qPrintable(address));
        // The first node's list must be unchanged, in contents and order: starting the second node
        // must not rewrite the addresses the first one hands out.
        QCOMPARE(addressesOf(first), before);
        for (const QString &address : before)
            QVERIFY2(address.startsWith(first.baseUrl() + QStringLiteral("/demo/podcasts/")), qPrintable(address));
        // The second node is stopped here, because it is local to this test.
        QVERIFY(second.stop());
    }
};

// Builds main() around a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ServerDemoPodcastsTest)
#include "server_demo_podcasts_test.moc"
