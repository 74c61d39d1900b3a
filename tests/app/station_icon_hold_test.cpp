/*
 * Tests StationIconHold, which asks the shared FaviconCache for one station icon at a time and
 * lets go of it when it moves on or is destroyed. init fills every download slot of the cache with
 * requests to a local server that answers 404. Any further request then sits in the cache's queue,
 * and queuedCount shows which icons are still wanted. cleanup waits for the fake platform's HTTP
 * to go idle and then tears down in reverse order of creation.
 */
#include "app/station_icon_hold.h"

#include "core/registry.h"
#include "widgets/station/favicon_cache.h"

#include "fake_platform.h"
#include "test_http_server.h"

#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

// The hold's icon waits in the cache's line behind downloads that fill every slot, so the
// line's length shows which icons are still wanted.
class StationIconHoldTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
    std::shared_ptr<FaviconCache> favicons;

    FaviconCache *cache() { return favicons.get(); }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        server->route("GET", QStringLiteral("/*"), ScriptedReply{.status = 404});
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        favicons = registry->read(faviconCacheProvider);
        // maxRunning requests take every running slot, so any later request must queue.
        for (int i = 0; i < FaviconCache::maxRunning; ++i)
            cache()->request(server->url(QStringLiteral("/busy/%1").arg(i)));
    }
    void cleanup()
    {
        // Waiting for idle first lets the busy 404 requests finish before the cache and its
        // registry are destroyed.
        QVERIFY(platform->http->waitUntilIdle());
        favicons.reset();
        registry.reset();
        platform.reset();
        server.reset();
    }

    void holdsOneIconAtATime_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("waitingAfterNext");
        QTest::addRow("the same station again: asked once") << QStringLiteral("/icons/a.png") << 1;
        QTest::addRow("another station: the first icon is let go") << QStringLiteral("/icons/b.png") << 1;
        // An empty address or a non-web scheme requests nothing and also releases the held icon,
        // so the queue drops to 0.
        QTest::addRow("a station without an icon") << QString() << 0;
        QTest::addRow("an icon that is not a web address") << QStringLiteral("file:///etc/passwd") << 0;
    }
    void holdsOneIconAtATime()
    {
        QFETCH(QString, next);
        QFETCH(int, waitingAfterNext);
        const auto address = [this](const QString &path) {
            return path.startsWith(u'/') ? server->url(path).toString() : path;
        };
        {
            StationIconHold hold(favicons);
            hold.localFileFor(address(QStringLiteral("/icons/a.png")));
            QCOMPARE(cache()->queuedCount(), 1);
            hold.localFileFor(address(next));
            // The same address again is not queued twice, and a different one replaces the first,
            // so the count stays at 1 in both cases.
            QCOMPARE(cache()->queuedCount(), waitingAfterNext);
        }
        // Gone with its holder.
        QCOMPARE(cache()->queuedCount(), 0);
    }
};

QTEST_GUILESS_MAIN(StationIconHoldTest)
#include "station_icon_hold_test.moc"
