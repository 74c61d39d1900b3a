// Feed, OPML, duration and date parsing over fixture files, and the address
// policy that guards every fetch made on a user's behalf.
#include "net/address_policy.h"
#include "net/guarded_fetch.h"
#include "podcasts/feed_parser.h"
#include "podcasts/feed_values.h"
#include "storage/podcast_store.h"

#include "await_task.h"
#include "generated_feed.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QTest>

using namespace halcyra::server;

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(HALCYRA_SERVER_TEST_DATA "/feeds/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A name server under an attacker's control: the first look-up of a name gets the first
// answer, every later one the second.
class RebindingResolver : public HostResolver {
public:
    explicit RebindingResolver(QList<QHostAddress> answers)
        : m_answers(std::move(answers))
    {
    }
    QCoro::Task<QList<QHostAddress>> lookup(QString) override
    {
        const QHostAddress answer = m_answers.at(qMin<qsizetype>(m_lookups++, m_answers.size() - 1));
        co_return QList<QHostAddress>{answer};
    }
    qsizetype lookups() const { return m_lookups; }

private:
    QList<QHostAddress> m_answers;
    qsizetype m_lookups = 0;
};

} // namespace

class ServerFeedParserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void durations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds"); // -1: none
        QTest::newRow("seconds") << QStringLiteral("3600") << 3600LL;
        QTest::newRow("minutes:seconds") << QStringLiteral("60:00") << 3600LL;
        QTest::newRow("h:mm:ss") << QStringLiteral("1:00:00") << 3600LL;
        QTest::newRow("hh:mm:ss.fraction") << QStringLiteral("01:00:00.5") << 3600LL;
        QTest::newRow("spaces around") << QStringLiteral(" 1:02:03 ") << 3723LL;
        QTest::newRow("seconds with fraction") << QStringLiteral("59.9") << 59LL;
        QTest::newRow("minutes out of range") << QStringLiteral("1:75:00") << -1LL;
        QTest::newRow("words") << QStringLiteral("one hour") << -1LL;
        QTest::newRow("empty") << QString() << -1LL;
        QTest::newRow("negative") << QStringLiteral("-5") << -1LL;
    }
    void durations()
    {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        const std::optional<qint64> parsed = parseDuration(text);
        QCOMPARE(parsed.value_or(-1), seconds);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");
        QTest::newRow("RFC 822") << QStringLiteral("Wed, 02 Oct 2024 13:00:00 GMT") << QStringLiteral("2024-10-02T13:00:00Z");
        QTest::newRow("numeric zone") << QStringLiteral("Mon, 14 Oct 2024 08:30:00 +0200") << QStringLiteral("2024-10-14T06:30:00Z");
        QTest::newRow("zone name") << QStringLiteral("Wed, 2 Oct 2024 09:00:00 EDT") << QStringLiteral("2024-10-02T13:00:00Z");
        QTest::newRow("wrong weekday") << QStringLiteral("Fri, 02 Oct 2024 13:00:00 GMT") << QStringLiteral("2024-10-02T13:00:00Z");
        QTest::newRow("no weekday") << QStringLiteral("02 Oct 2024 13:00:00 GMT") << QStringLiteral("2024-10-02T13:00:00Z");
        QTest::newRow("two-digit year, no seconds") << QStringLiteral("Wed, 02 Oct 24 13:00 +0000") << QStringLiteral("2024-10-02T13:00:00Z");
        QTest::newRow("Sept") << QStringLiteral("Mon, 30 Sept 2024 13:00:00 GMT") << QStringLiteral("2024-09-30T13:00:00Z");
        QTest::newRow("no zone") << QStringLiteral("Wed, 02 Oct 2024 13:00:00") << QStringLiteral("2024-10-02T13:00:00Z");
        QTest::newRow("ISO 8601 Z") << QStringLiteral("2024-10-02T13:00:00Z") << QStringLiteral("2024-10-02T13:00:00Z");
        QTest::newRow("ISO 8601 offset") << QStringLiteral("2024-10-02T10:00:00+01:00") << QStringLiteral("2024-10-02T09:00:00Z");
        QTest::newRow("day 31 of a short month") << QStringLiteral("31 Sep 2024 13:00:00 GMT") << QString();
        QTest::newRow("garbage") << QStringLiteral("sometime last week") << QString();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        QCOMPARE(parseFeedDate(text), utc);
    }

    void feeds_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("categories");
        QTest::addColumn<int>("episodes");
        QTest::addColumn<QString>("firstAudio");
        QTest::addColumn<qint64>("firstDuration");
        QTest::addColumn<QString>("firstPublished");
        QTest::newRow("minimal RSS") << "minimal.rss" << "Minimal Show" << "" << "" << 1 << "https://minimal.example/1.mp3"
                                     << -1LL << "2024-10-02T13:00:00Z";
        QTest::newRow("iTunes-rich") << "itunes_rich.rss" << "Late Night Jazz Talk" << "Ada Lovelace & Friends"
                                     << "Music, Music History, Arts" << 2 << "https://cdn.jazz.example/65.mp3?token=a%2Fb"
                                     << 3723LL << "2024-10-14T06:30:00Z";
        QTest::newRow("Atom") << "atom.xml" << "Atom Radio Hour" << "Grace Hopper" << "Technology" << 2
                              << "https://atom.example/2.ogg" << -1LL << "2024-10-09T10:00:00Z";
        QTest::newRow("broken dates") << "broken_dates.rss" << "Broken Dates" << "" << "" << 6 << "https://d.example/1.mp3"
                                      << -1LL << "2024-10-02T13:00:00Z";
        QTest::newRow("missing enclosures") << "missing_enclosures.rss" << "Mostly Text" << "" << "" << 1
                                            << "https://t.example/2.mp3" << -1LL << "";
        QTest::newRow("duplicate GUIDs kept for the store to merge") << "duplicate_guids.rss" << "Copy Paste" << "" << ""
                                                                      << 3 << "https://c.example/1.mp3" << -1LL << "";
    }
    void feeds()
    {
        QFETCH(QString, file);
        const ParsedFeed feed = parseFeed(fixture(file));
        QTEST(feed.title, "title");
        QTEST(feed.author, "author");
        QTEST(feed.categories, "categories");
        QTEST(int(feed.episodes.size()), "episodes");
        QTEST(feed.episodes.first().audioUrl, "firstAudio");
        QTEST(feed.episodes.first().durationSeconds.value_or(-1), "firstDuration");
        QTEST(feed.episodes.first().publishedAt, "firstPublished");
    }

    void feedTexts()
    {
        const ParsedFeed jazz = parseFeed(fixture(QStringLiteral("itunes_rich.rss")));
        QCOMPARE(jazz.imageUrl, QStringLiteral("https://jazz.example/cover.jpg"));
        QCOMPARE(jazz.description, QStringLiteral("Conversations about records."));
        QCOMPARE(jazz.episodes.at(0).description, QStringLiteral("<p>Miles &amp; Coltrane</p>")); // kept as text
        QCOMPARE(jazz.episodes.at(1).description, QStringLiteral("Plain description wins over content."));
        QCOMPARE(jazz.episodes.at(0).imageUrl, QStringLiteral("https://jazz.example/65.jpg"));
        const ParsedFeed dates = parseFeed(fixture(QStringLiteral("broken_dates.rss")));
        QCOMPARE(dates.episodes.at(5).publishedAt, QString()); // unreadable: no date, the episode stays
    }

    // Players and image loaders open these addresses as given: only web ones are kept.
    void onlyWebAddressesAreKept()
    {
        const QByteArray document
            = "<rss version=\"2.0\" xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"><channel>"
              "<title>Addresses</title><link>javascript:alert(1)</link><itunes:image href=\"file:///etc/passwd\"/>"
              "<item><title>relative</title><enclosure url=\"media/one.mp3\"/><itunes:image href=\"covers/one.jpg\"/></item>"
              "<item><title>local file</title><enclosure url=\"file:///etc/passwd\"/></item>"
              "<item><title>absolute</title><enclosure url=\"https://cdn.example/three.mp3\"/>"
              "<itunes:image href=\"data:image/png;base64,AA\"/></item></channel></rss>";
        const ParsedFeed feed = withWebAddressesOnly(parseFeed(document), QUrl(QStringLiteral("https://feeds.example/show/feed.rss")));
        QCOMPARE(feed.homepage, QString());
        QCOMPARE(feed.imageUrl, QString());
        QCOMPARE(feed.episodes.size(), 2);
        QCOMPARE(feed.episodes.at(0).audioUrl, QStringLiteral("https://feeds.example/show/media/one.mp3"));
        QCOMPARE(feed.episodes.at(0).imageUrl, QStringLiteral("https://feeds.example/show/covers/one.jpg"));
        QCOMPARE(feed.episodes.at(1).audioUrl, QStringLiteral("https://cdn.example/three.mp3"));
        QCOMPARE(feed.episodes.at(1).imageUrl, QString());
    }

    void refusedDocuments_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("entity expansion") << fixture(QStringLiteral("entity_expansion.rss"));
        QTest::newRow("HTML page") << fixture(QStringLiteral("html_page.html"));
        QTest::newRow("malformed XML") << fixture(QStringLiteral("malformed.rss"));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << fixture(QStringLiteral("itunes_rich.rss")).left(700);
        QTest::newRow("OPML is not a feed") << fixture(QStringLiteral("nested.opml"));
        QTest::newRow("300,000 nested iTunes categories") << nestedFeed("itunes:category", 300000);
        QTest::newRow("300,000 nested elements in a title") << nestedFeed("b", 300000, "title");
        QTest::newRow("300,000 nested unknown elements") << nestedFeed("x", 300000);
    }
    void refusedDocuments()
    {
        QFETCH(QByteArray, document);
        QVERIFY_THROWS_EXCEPTION(FeedError, parseFeed(document));
    }

    void aStopEndsTheReading()
    {
        const QByteArray feed = fixture(QStringLiteral("itunes_rich.rss"));
        std::atomic_bool stop = false;
        QVERIFY(!parseFeed(feed, &stop).episodes.isEmpty());
        stop = true;
        QVERIFY_THROWS_EXCEPTION(FeedError, parseFeed(feed, &stop));
    }

    void episodeIdsArePathSafeAndStable()
    {
        const ParsedFeed jazz = parseFeed(fixture(QStringLiteral("itunes_rich.rss")));
        const QString show = showIdFor(QStringLiteral("https://jazz.example/feed"));
        const QString id = episodeIdFor(show, jazz.episodes.first()); // its GUID holds '/', '?' and '#'
        QCOMPARE(id, episodeIdFor(show, parseFeed(fixture(QStringLiteral("itunes_rich.rss"))).episodes.first()));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$")).match(id).hasMatch());
        QVERIFY(id != episodeIdFor(showIdFor(QStringLiteral("https://other.example/feed")), jazz.episodes.first()));
        const ParsedFeed copies = parseFeed(fixture(QStringLiteral("duplicate_guids.rss")));
        QCOMPARE(episodeIdFor(show, copies.episodes.at(0)), episodeIdFor(show, copies.episodes.at(1)));
    }

    void opml_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("feeds");
        QTest::newRow("OPML 2, nested, repeated") << "nested.opml"
            << QStringList{QStringLiteral("FEED_BASE/itunes_rich.rss"), QStringLiteral("FEED_BASE/atom.xml"),
                           QStringLiteral("FEED_BASE/minimal.rss"), QStringLiteral("FEED_BASE/missing.rss"),
                           QStringLiteral("FEED_BASE/html_page.html")};
        QTest::newRow("OPML 1, flat") << "flat_v1.opml"
            << QStringList{QStringLiteral("https://one.example/feed"), QStringLiteral("https://two.example/feed")};
    }
    void opml()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, feeds);
        QCOMPARE(QStringList(parseOpml(fixture(file))), feeds);
    }
    void opmlRefused()
    {
        QVERIFY_THROWS_EXCEPTION(FeedError, parseOpml(fixture(QStringLiteral("minimal.rss"))));
        QVERIFY_THROWS_EXCEPTION(FeedError, parseOpml("<opml><body><outline xmlUrl=\"x\">"));
        QVERIFY_THROWS_EXCEPTION(FeedError, parseOpml(fixture(QStringLiteral("entity_expansion.rss")).replace("rss", "opml")));
    }

    void fiveThousandEpisodes()
    {
        const QByteArray document = generatedFeed(5000);
        QElapsedTimer clock;
        clock.start();
        const ParsedFeed feed = parseFeed(document);
        qInfo("parsed %d episodes (%lld KiB) in %.1f ms", int(feed.episodes.size()), document.size() / 1024,
              clock.nsecsElapsed() / 1e6);
        QCOMPARE(feed.episodes.size(), 5000);
        QCOMPARE(feed.episodes.last().durationSeconds.value_or(-1), 2700);
    }

    void addressPolicy_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("allowedWithLoopback");
        const QList<std::tuple<const char *, bool, bool>> cases{
            {"93.184.216.34", true, true},      {"2606:4700::1111", true, true},
            {"127.0.0.1", false, true},         {"127.10.0.1", false, true},
            {"::1", false, true},               {"::ffff:127.0.0.1", false, true},
            {"10.1.2.3", false, false},         {"172.16.0.1", false, false},
            {"172.31.255.255", false, false},   {"172.32.0.1", true, true},
            {"192.168.1.1", false, false},      {"100.64.0.1", false, false},
            {"169.254.169.254", false, false},  {"0.0.0.0", false, false},
            {"224.0.0.251", false, false},      {"255.255.255.255", false, false},
            {"::", false, false},               {"fe80::1", false, false},
            {"fc00::1", false, false},          {"fd12:3456::1", false, false},
            {"ff02::1", false, false},          {"::ffff:10.0.0.1", false, false},
            {"::ffff:169.254.169.254", false, false}, {"64:ff9b::a00:1", false, false},
            {"2002:a00:1::", false, false},     {"::10.0.0.1", false, false},
            {"192.0.0.8", false, false},        {"198.18.0.1", false, false},
            {"240.0.0.1", false, false},        {"fec0::1", false, false},
            {"100::1", false, false},           {"::ffff:0.0.0.0", false, false},
        };
        for (const auto &[address, allowed, withLoopback] : cases)
            QTest::newRow(address) << QString::fromLatin1(address) << allowed << withLoopback;
    }
    void addressPolicy()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QFETCH(bool, allowedWithLoopback);
        const QHostAddress host(address);
        QVERIFY(!host.isNull());
        QCOMPARE(AddressPolicy{.allowLoopback = false}.allows(host), allowed);
        QCOMPARE(AddressPolicy{.allowLoopback = true}.allows(host), allowedWithLoopback);
    }

    // DNS rebinding: the name passes the check with one address, then answers another. The fetch
    // must go to the address that was checked. Both stand on loopback: 127.0.0.2 plays the public
    // host, 127.0.0.1 (where the system resolves "localhost") the internal one.
    void fetchConnectsToTheCheckedAddress()
    {
        QHttpServer internal, checked;
        QStringList internalHosts, checkedHosts;
        internal.route(QStringLiteral("/feed"), [&internalHosts](const QHttpServerRequest &request) {
            internalHosts << QString::fromLatin1(request.value("Host"));
            return QByteArray("internal");
        });
        checked.route(QStringLiteral("/feed"), [&checkedHosts](const QHttpServerRequest &request) {
            checkedHosts << QString::fromLatin1(request.value("Host"));
            return QByteArray("checked");
        });
        const quint16 port = internal.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
        QVERIFY(checked.listen(QHostAddress(QStringLiteral("127.0.0.2")), port) == port);

        RebindingResolver resolver({QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress::LocalHost});
        GuardedFetcher fetcher(AddressPolicy{.allowLoopback = true}, nullptr, &resolver);
        const QString host = QStringLiteral("localhost:") + QString::number(port);
        const FetchResult fetched = awaitTask(fetcher.get(FetchRequest{.url = QUrl(u"http://" + host + u"/feed")}, FetchLimits{}));
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.body, QByteArray("checked"));
        QCOMPARE(internalHosts, QStringList());
        QCOMPARE(checkedHosts, QStringList{host}); // the name, not the address, as Host
        QCOMPARE(resolver.lookups(), 1);
    }

    void fetchableUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetchable");
        QTest::newRow("http") << "http://feeds.example/podcast.rss" << true;
        QTest::newRow("https with port") << "https://feeds.example:8443/p" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://feeds.example/p.rss" << false;
        QTest::newRow("gopher") << "gopher://feeds.example/" << false;
        QTest::newRow("no host") << "http:///p.rss" << false;
        QTest::newRow("user info") << "http://user:secret@feeds.example/" << false;
        QTest::newRow("no scheme") << "feeds.example/p.rss" << false;
    }
    void fetchableUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, fetchable);
        QCOMPARE(AddressPolicy::isFetchableUrl(QUrl(url, QUrl::StrictMode)), fetchable);
    }
};

QTEST_GUILESS_MAIN(ServerFeedParserTest)
#include "server_feed_parser_test.moc"
