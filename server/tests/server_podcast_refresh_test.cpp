// The periodic feed refresh against the real server on SQLite and PostgreSQL, with feeds the
// test changes on a loopback site: a changed feed adds its new episode, an unchanged one is
// asked conditionally (If-None-Match / If-Modified-Since) and answered 304 without changes,
// a failing feed keeps its episodes, and the service's own demo feeds are never fetched.
#include "feed_site.h"
#include "server_backends.h"
#include "test_http.h"

#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(FeedSite::Failure)

namespace {

constexpr int refreshWaitMs = 30000; // rounds come every second; this only bounds a broken server

void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : ServerBackends::names())
        QTest::newRow(qPrintable(backend)) << backend;
}

bool answeredAfter(const QList<FeedSite::LiveRequest> &requests, qsizetype from, int status)
{
    for (qsizetype i = from; i < requests.size(); ++i) {
        if (requests.at(i).status == status)
            return true;
    }
    return false;
}

} // namespace

class ServerPodcastRefreshTest : public QObject {
    Q_OBJECT

private:
    FeedSite m_site;
    ServerBackends m_backends;

    ServerProcess &server()
    {
        QFETCH(QString, backend);
        return m_backends.server(backend);
    }
    QString addLiveFeed(const QString &name)
    {
        const HttpResult added = TestHttp::sendJson("POST", server().url(QStringLiteral("/api/podcasts/feeds")),
                                                    {{QStringLiteral("feed_url"), m_site.liveUrl(name)}}, ServerBackends::alice);
        if (added.status != 200)
            qWarning("adding %s: %d %s", qPrintable(name), added.status, added.body.constData());
        return added.object().value(QStringLiteral("show_id")).toString();
    }
    QJsonArray episodes(const QString &showId)
    {
        return TestHttp::get(server().url(QStringLiteral("/api/podcasts/shows/") + showId + QStringLiteral("/episodes?limit=500"))).array();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_site.start());
        QVERIFY2(m_backends.start({}, {QStringLiteral("--allow-loopback-fetch"), QStringLiteral("--podcast-refresh-seconds"),
                                       QStringLiteral("1")}),
                 qPrintable(m_backends.error()));
    }
    void cleanupTestCase() { QVERIFY(m_backends.stop()); }

    void changedFeedAddsItsEpisodeUnchangedIsAskedConditionally_data() { addBackendRows(); }
    void changedFeedAddsItsEpisodeUnchangedIsAskedConditionally()
    {
        QFETCH(QString, backend);
        const QString name = backend + QStringLiteral("-weekly.rss");
        m_site.setLiveFeed(name, QStringLiteral("minimal.rss"));
        const QString showId = addLiveFeed(name);
        QVERIFY(!showId.isEmpty());
        QCOMPARE(episodes(showId).size(), qsizetype(1));
        const QByteArray firstEtag = m_site.liveEtag(name);
        const QByteArray firstDate = m_site.liveLastModified(name);

        // Changed: the refresh asks with what it was given and stores the new episode.
        m_site.setLiveFeed(name, QStringLiteral("minimal_next_week.rss"));
        QTRY_COMPARE_WITH_TIMEOUT(episodes(showId).size(), qsizetype(2), refreshWaitMs);
        const QList<FeedSite::LiveRequest> changed = m_site.liveRequests(name);
        const bool askedWithOldValidators = std::any_of(changed.cbegin(), changed.cend(), [&](const FeedSite::LiveRequest &r) {
            return r.status == 200 && r.ifNoneMatch == firstEtag && r.ifModifiedSince == firstDate;
        });
        QVERIFY(askedWithOldValidators);
        QCOMPARE(episodes(showId).first().toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Episode 2"));

        // Unchanged: asked with the new validators, answered 304, nothing changes.
        const QJsonArray before = episodes(showId);
        const qsizetype from = m_site.liveRequests(name).size();
        QTRY_VERIFY_WITH_TIMEOUT(answeredAfter(m_site.liveRequests(name), from, 304), refreshWaitMs);
        for (const FeedSite::LiveRequest &request : m_site.liveRequests(name).mid(from)) {
            QCOMPARE(request.ifNoneMatch, m_site.liveEtag(name));
            QCOMPARE(request.ifModifiedSince, m_site.liveLastModified(name));
            QCOMPARE(request.status, 304);
        }
        QCOMPARE(episodes(showId), before);
    }

    void failingFeedKeepsItsEpisodes_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<FeedSite::Failure>("failure");
        for (const QString &backend : ServerBackends::names()) {
            QTest::addRow("%s: server error", qPrintable(backend)) << backend << FeedSite::Failure::serverError;
            QTest::addRow("%s: not a feed", qPrintable(backend)) << backend << FeedSite::Failure::notAFeed;
        }
    }
    void failingFeedKeepsItsEpisodes()
    {
        QFETCH(QString, backend);
        QFETCH(FeedSite::Failure, failure);
        const QString name = backend + QStringLiteral("-failing-%1.rss").arg(int(failure));
        m_site.setLiveFeed(name, QStringLiteral("itunes_rich.rss"));
        const QString showId = addLiveFeed(name);
        QVERIFY(!showId.isEmpty());
        const QJsonArray before = episodes(showId);
        QCOMPARE(before.size(), qsizetype(2));
        m_site.failLiveFeed(name, failure);
        // Rounds run one after another: a second failed fetch means the first one has been handled.
        const qsizetype from = m_site.liveRequests(name).size();
        QTRY_VERIFY_WITH_TIMEOUT(m_site.liveRequests(name).size() >= from + 2, refreshWaitMs);
        QCOMPARE(episodes(showId), before);
        QVERIFY(server().log().contains(QStringLiteral("feed refresh of ") + showId + QStringLiteral(" failed")));
    }

    // The demo shows are stored from the service's own files; a refresh never tries to fetch them.
    void demoFeedsAreLeftAlone_data() { addBackendRows(); }
    void demoFeedsAreLeftAlone()
    {
        QFETCH(QString, backend);
        QStringList demoIds;
        for (const QJsonValue &show : TestHttp::get(server().url(QStringLiteral("/api/podcasts/shows?limit=500"))).array()) {
            if (show[QLatin1String("feed_url")].toString().contains(QStringLiteral("/demo/podcasts/")))
                demoIds << show[QLatin1String("show_id")].toString();
        }
        QVERIFY(!demoIds.isEmpty());
        // Wait for a full round after the ones above: the live feed is asked again.
        const QString name = backend + QStringLiteral("-weekly.rss");
        const qsizetype from = m_site.liveRequests(name).size();
        QTRY_VERIFY_WITH_TIMEOUT(m_site.liveRequests(name).size() >= from + 2, refreshWaitMs);
        const QString log = server().log();
        for (const QString &id : demoIds)
            QVERIFY2(!log.contains(QStringLiteral("feed refresh of ") + id), qPrintable(log.right(2000)));
    }
};

QTEST_GUILESS_MAIN(ServerPodcastRefreshTest)
#include "server_podcast_refresh_test.moc"
