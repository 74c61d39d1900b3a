// Memory of the podcast library with 200 subscriptions loaded, above the same process idle
// (account signed in, client made, one request already answered). A loopback server answers
// 200 shows of the size real feeds give (descriptions of about 2 KB). Goal: at most 10 MB.
// Prints the resident set (VmRSS, as the launch footprint bench reads it) and the heap in
// use; run it from a release build for the figure that counts (sanitizers add their own).
//
// Run: podcast_library_memory_bench [subscriptions]   (default 200)

#include "marlowen/providers/providers.h"
#include "providers/app_settings_provider.h"
#include "providers/podcast_providers.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <malloc.h>

#include <cstdio>

using namespace halcyra;
using namespace halcyra::test;

namespace {

QByteArray showsJson(int count)
{
    const QString paragraph = QStringLiteral("Conversations about music, radio and the people who make them, recorded "
                                             "in small studios and kitchens around the world. ");
    QJsonArray shows;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        const QString site = QStringLiteral("https://podcasts.example.org/show-") + n;
        shows.append(QJsonObject{
            {QStringLiteral("show_id"), QString(QStringLiteral("s-") + n.rightJustified(12, u'0'))},
            {QStringLiteral("feed_url"), QString(site + QStringLiteral("/feed.xml"))},
            {QStringLiteral("title"), QString(QStringLiteral("The Listening Room, part ") + n)},
            {QStringLiteral("author"), QStringLiteral("Halcyra Bench Productions")},
            {QStringLiteral("description"), paragraph.repeated(15)},
            {QStringLiteral("image_url"), QString(site + QStringLiteral("/cover-3000x3000.jpg"))},
            {QStringLiteral("homepage"), site},
            {QStringLiteral("categories"), QStringLiteral("Music, Music Commentary, Society & Culture")},
            {QStringLiteral("episode_count"), 120 + i},
            {QStringLiteral("last_published_at"), QStringLiteral("2025-01-31T12:00:05Z")},
        });
    }
    return QJsonDocument(shows).toJson(QJsonDocument::Compact);
}

qint64 residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

qint64 heapInUseBytes()
{
    malloc_trim(0);
    return qint64(mallinfo2().uordblks);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;

    TestHttpServer server;
    if (!server.listen())
        return 1;
    const QByteArray shows = showsJson(count);
    bool loaded = false;
    server.route("GET", QStringLiteral("/api/podcasts/subscriptions"), [&](const RecordedRequest &) {
        return ScriptedReply::json(loaded ? shows : QByteArray("[]"));
    });

    FakePlatform fake;
    Registry registry(fake.platform);
    registry.overrideWith(appSettingsProvider, [url = server.baseUrl()](Ref &) {
        return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
    });
    registry.read(storeProvider)->setOidcTokens(QStringLiteral("bench-token"), std::nullopt, std::nullopt);
    SubscriptionsNotifier &library = *registry.read(subscriptionsProvider);

    // Idle: everything that exists before the first real list, warmed by one empty load.
    awaitTask(library.load());
    const qint64 idleKib = residentKib();
    const qint64 idleHeap = heapInUseBytes();

    loaded = true;
    const auto subscriptions = awaitTask(library.load());
    if (!subscriptions || subscriptions->size() != count) {
        std::fprintf(stderr, "the library did not load %d shows\n", count);
        return 1;
    }
    const qint64 loadedKib = residentKib();
    const qint64 loadedHeap = heapInUseBytes();

    // A sanitizer's allocator reports no heap figures; its quarantine also keeps freed
    // memory resident, so the resident figure of such a build is an upper bound.
    const QByteArray heapAbove = idleHeap > 0 ? QByteArray::number((loadedHeap - idleHeap) / 1024) : QByteArray("n/a");
    std::printf("podcast_library_memory: subscriptions=%d reply_kib=%lld idle_rss_kib=%lld loaded_rss_kib=%lld "
                "rss_above_idle_kib=%lld heap_above_idle_kib=%s (goal: <= 10240 KiB above idle)\n",
                count, qlonglong(shows.size() / 1024), qlonglong(idleKib), qlonglong(loadedKib),
                qlonglong(loadedKib - idleKib), heapAbove.constData());
    return 0;
}
