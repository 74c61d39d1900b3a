// Station icons: fetched once from a loopback server and kept on disk; whatever is not a
// small readable image gives the fallback, and an address nobody wants any more is not fetched.

#include "core/registry.h"
#include "widgets/station/favicon_cache.h"
#include "widgets/station/favicon_source.h"

#include "fake_platform.h"
#include "test_http_server.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

// Lets ScriptedReply be used as a QTest data column.
Q_DECLARE_METATYPE(ScriptedReply)

namespace {
// Reads a file from the test data's favicons directory; a file that cannot be opened gives an
// empty body.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(HALCYRA_TEST_DATA "/favicons/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A reply with the fixture as its body and the given Content-Type, which defaults to image/png.
ScriptedReply image(const QString &name, QByteArray type = "image/png")
{
    ScriptedReply reply{.body = fixture(name)};
    reply.headers.append({"Content-Type", type});
    return reply;
}
} // namespace

// Each test function gets a fresh server, platform and registry from init, so no cache state
// carries over.
class FaviconCacheTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;

    // Reads the provider on every call, so after the registry entry is invalidated this returns a
    // new cache.
    std::shared_ptr<FaviconCache> cache() { return registry->read(faviconCacheProvider); }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
    }
    // Tears down in reverse order of construction, because the registry was built on the
    // platform's services.
    void cleanup()
    {
        registry.reset();
        platform.reset();
        server.reset();
    }

    void aSmallImageIsFetchedOnceAndKeptOnDisk()
    {
        server->route("GET", QStringLiteral("/icon.png"), image(QStringLiteral("station_64.png")));
        const QUrl address = server->url(QStringLiteral("/icon.png"));
        // The spy is made before the request so it cannot miss the ready signal, which carries the
        // requested URL.
        QSignalSpy ready(cache().get(), &FaviconCache::ready);
        QCOMPARE(cache()->request(address), FaviconCache::Status::Pending);
        QVERIFY(ready.wait());
        QCOMPARE(ready.first().first().toUrl(), address);
        const QString path = cache()->localUrl(address).toLocalFile();
        QVERIFY(path.startsWith(platform->directories->cacheDir() + QStringLiteral("/favicons/")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fixture(QStringLiteral("station_64.png")));

        // A later view, even in a later run, reads the file: no second request.
        registry->invalidate(faviconCacheProvider.keyFor());
        // The new cache instance finds the file on disk and answers Ready at once; the server
        // still saw only one request.
        QCOMPARE(cache()->request(address), FaviconCache::Status::Ready);
        QCOMPARE(server->requestsTo(QStringLiteral("/icon.png")).size(), 1);
    }

    // Each row fails in a different way: an HTTP error, a page that is not an image, dimensions
    // far too large, a body one byte over maxBytes, an empty body and a dropped connection.
    void whatIsNotASmallReadableImageGivesTheFallback_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addRow("not found") << ScriptedReply{.status = 404, .body = "nope"};
        QTest::addRow("a web page") << image(QStringLiteral("not_an_image.html"), "text/html");
        QTest::addRow("6000 x 6000 pixels") << image(QStringLiteral("giant_6000.png"));
        QTest::addRow("over the byte cap") << ScriptedReply{.body = QByteArray(FaviconCache::maxBytes + 1, 'x')};
        QTest::addRow("empty body") << ScriptedReply{};
        QTest::addRow("connection dropped") << ScriptedReply{.dropConnection = true};
    }
    void whatIsNotASmallReadableImageGivesTheFallback()
    {
        QFETCH(ScriptedReply, reply);
        server->route("GET", QStringLiteral("/icon"), reply);
        const QUrl address = server->url(QStringLiteral("/icon"));
        QSignalSpy failed(cache().get(), &FaviconCache::failed);
        QCOMPARE(cache()->request(address), FaviconCache::Status::Pending);
        QVERIFY(failed.wait());
        // A failed fetch leaves no file at the address's local path.
        QVERIFY(!QFile::exists(cache()->localUrl(address).toLocalFile()));
        // Not asked again in this run.
        QCOMPARE(cache()->request(address), FaviconCache::Status::Failed);
        // Failure leaves no work queued or running.
        QCOMPARE(cache()->queuedCount() + cache()->runningCount(), 0);
    }

    void addressesThatAreNotWebAddressesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addRow("local file") << "file:///etc/passwd";
        QTest::addRow("data") << "data:image/png;base64,AAAA";
        QTest::addRow("no host") << "http://";
        QTest::addRow("words") << "not an address";
    }
    // These are refused synchronously: Failed is returned and the server never sees a request.
    void addressesThatAreNotWebAddressesAreRefusedAtOnce()
    {
        QFETCH(QString, address);
        QCOMPARE(cache()->request(QUrl(address)), FaviconCache::Status::Failed);
        QCOMPARE(server->requests().size(), 0);
    }

    // Ten requests against a limit of maxRunning: the first maxRunning start at once and the rest
    // wait in the queue.
    void onlyAFewDownloadsRunAndOnesNobodyWantsAreDropped()
    {
        // The wildcard route answers every /gone/ address with 404, so each running fetch fails.
        server->route("GET", QStringLiteral("/gone/*"), ScriptedReply{.status = 404});
        for (int i = 0; i < 10; ++i)
            cache()->request(server->url(QStringLiteral("/gone/%1").arg(i)));
        QCOMPARE(cache()->runningCount(), FaviconCache::maxRunning);
        QCOMPARE(cache()->queuedCount(), 10 - FaviconCache::maxRunning);
        // Scrolled away before their turn.
        for (int i = FaviconCache::maxRunning; i < 10; ++i)
            cache()->release(server->url(QStringLiteral("/gone/%1").arg(i)));
        QCOMPARE(cache()->queuedCount(), 0);
        QSignalSpy failed(cache().get(), &FaviconCache::failed);
        // Exactly the running fetches fail, and the server saw only those requests.
        QTRY_COMPARE(failed.size(), FaviconCache::maxRunning);
        QCOMPARE(cache()->runningCount(), 0);
        QCOMPARE(server->requests().size(), FaviconCache::maxRunning);
    }

    // FaviconSource reports fallback and an empty source until the cache has the file, then gives
    // the file's local URL.
    void sourceShowsTheFallbackUntilTheIconIsOnDisk()
    {
        server->route("GET", QStringLiteral("/icon.png"), image(QStringLiteral("station_64.png")));
        FaviconSource source;
        source.setRegistry(registry.get());
        QCOMPARE(source.fallback(), true);
        source.setAddress(server->url(QStringLiteral("/icon.png")).toString());
        // The fetch is still pending right after setAddress, so the fallback stays.
        QCOMPARE(source.fallback(), true);
        QCOMPARE(source.source(), QUrl());
        QTRY_COMPARE(source.fallback(), false);
        QCOMPARE(source.source(), cache()->localUrl(server->url(QStringLiteral("/icon.png"))));

        source.imageFailed(); // the view could not decode it after all
        // A decode failure in the view brings the fallback back even though the file exists.
        QCOMPARE(source.fallback(), true);
        // An address of only spaces counts as no address: fallback, and an empty source.
        source.setAddress(QStringLiteral("  "));
        QCOMPARE(source.fallback(), true);
        QCOMPARE(source.source(), QUrl());
    }
};

QTEST_MAIN(FaviconCacheTest)
#include "favicon_cache_test.moc"
