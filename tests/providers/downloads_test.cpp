// Downloading episodes through the registry: the queue (two at a time), the entries' states on
// the way, cancel, delete, failures with their message, and a download continued after a
// restart. Real downloads from a loopback server of the test's own.
#include "providers/download_providers.h"
#include "services/download_file_names.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include "core/json_read.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {

PodcastEpisode episode(const QString &id, const QUrl &address, const QString &title = {})
{
    PodcastEpisode episode;
    episode.episodeId = id;
    episode.showId = u"s1"_qs;
    episode.title = title.isEmpty() ? u"Episode "_qs + id : title;
    episode.audioUrl = address.toString();
    return episode;
}

Podcast show()
{
    Podcast show;
    show.showId = u"s1"_qs;
    show.title = u"The Show"_qs;
    return show;
}

} // namespace

class DownloadsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<QTemporaryDir> root;
    // One held-open body per path: the test decides when it ends.
    QHash<QString, std::shared_ptr<ResponseStream>> streams;

    std::unique_ptr<DownloadsNotifier> makeNotifier()
    {
        DownloadOptions options;
        options.freeBytes = [](const QString &) { return qint64(1) << 40; };
        return std::make_unique<DownloadsNotifier>(*fake->preferences, fake->platform.http(),
                                                   DownloadStorage{.root = root->path(), .options = options});
    }
    void serveHeld(const QString &path, qint64 length)
    {
        auto stream = std::make_shared<ResponseStream>();
        streams.insert(path, stream);
        ScriptedReply reply;
        reply.headers = {{"Content-Type", "audio/mpeg"}, {"Content-Length", QByteArray::number(length)}};
        reply.stream = stream;
        server->route("GET", path, reply);
    }
    static DownloadStatus statusOf(const DownloadsNotifier &downloads, const QString &id)
    {
        return downloads.entry(id).value_or(PodcastDownload{.status = DownloadStatus::queued}).status;
    }
    // The registry as written, without the repair that loading does.
    QMap<QString, PodcastDownload> stored() const
    {
        const QJsonObject object = json::parseObject(fake->preferences->value(DownloadsNotifier::registryKey, {}).toString().toUtf8());
        QMap<QString, PodcastDownload> downloads;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            downloads.insert(it.key(), PodcastDownload::fromJson(it.value().toObject()));
        return downloads;
    }

private Q_SLOTS:
    void init()
    {
        fake = std::make_unique<FakePlatform>();
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        root = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        for (const auto &stream : std::as_const(streams))
            stream->drop();
        streams.clear();
        QVERIFY(fake->http->waitUntilIdle());
        // Downloads stopped with their registry end on the next events; let them, so that no
        // coroutine is left waiting when the process ends.
        QTest::qWait(50);
        server.reset();
        fake.reset();
    }

    // queued → downloading (progress, bytes) → downloaded, with the file under the show's
    // folder, written to the preferences at every step, and playable only once finished.
    void downloadsToTheShowFolder()
    {
        serveHeld(u"/a.mp3"_qs, 200000);
        auto downloads = makeNotifier();
        QList<DownloadStatus> seen;
        QObject::connect(downloads.get(), &NotifierBase::stateChanged, [&] {
            const auto status = statusOf(*downloads, u"a"_qs);
            if (seen.isEmpty() || seen.last() != status)
                seen << status;
        });
        downloads->download(episode(u"a"_qs, server->url(u"/a.mp3"_qs), u"Pilot / Part 1"_qs), show());
        QTRY_VERIFY(streams[u"/a.mp3"_qs]->isConnected());
        QCOMPARE(stored().value(u"a"_qs).status, DownloadStatus::downloading);
        streams[u"/a.mp3"_qs]->write(QByteArray(100000, 'x'));
        // Progress is published in steps of a percent, so the last few bytes may not show yet.
        QTRY_VERIFY(downloads->entry(u"a"_qs)->progress >= 0.49);
        const qint64 received = downloads->state().activity.value(u"a"_qs).receivedBytes;
        QVERIFY(received <= 100000);
        QCOMPARE(downloads->entry(u"a"_qs)->progress, double(received) / 200000.0);
        QCOMPARE(downloads->entry(u"a"_qs)->bytesTotal, qint64(200000));
        QVERIFY(!downloads->playableFile(u"a"_qs));
        streams[u"/a.mp3"_qs]->write(QByteArray(100000, 'y'));
        QTRY_COMPARE(statusOf(*downloads, u"a"_qs), DownloadStatus::downloaded);
        const QString path = root->filePath(u"The Show/Pilot Part 1.mp3"_qs);
        QCOMPARE(downloads->entry(u"a"_qs)->filePath, std::optional(path));
        QCOMPARE(QFileInfo(path).size(), qint64(200000));
        QCOMPARE(downloads->playableFile(u"a"_qs), std::optional(path));
        QCOMPARE(seen, (QList<DownloadStatus>{DownloadStatus::queued, DownloadStatus::downloading, DownloadStatus::downloaded}));
        QCOMPARE(stored(), downloads->state().downloads);
    }

    // Never more than two at a time; the third starts when one ends.
    void twoAtATime()
    {
        for (const QString &id : {u"a"_qs, u"b"_qs, u"c"_qs})
            serveHeld(u"/"_qs + id + u".mp3"_qs, 10);
        auto downloads = makeNotifier();
        for (const QString &id : {u"a"_qs, u"b"_qs, u"c"_qs})
            downloads->download(episode(id, server->url(u"/"_qs + id + u".mp3"_qs)), show());
        QTRY_COMPARE(server->requests().size(), 2);
        QCOMPARE(statusOf(*downloads, u"a"_qs), DownloadStatus::downloading);
        QCOMPARE(statusOf(*downloads, u"b"_qs), DownloadStatus::downloading);
        QCOMPARE(statusOf(*downloads, u"c"_qs), DownloadStatus::queued);
        QTest::qWait(100);
        QCOMPARE(server->requests().size(), 2);
        streams[u"/a.mp3"_qs]->write("0123456789");
        QTRY_COMPARE(statusOf(*downloads, u"a"_qs), DownloadStatus::downloaded);
        QTRY_COMPARE(statusOf(*downloads, u"c"_qs), DownloadStatus::downloading);
        QCOMPARE(server->requests().last().path, u"/c.mp3"_qs);
    }

    // Cancel forgets the episode and its partial file, whether it was waiting or running.
    void cancel()
    {
        for (const QString &id : {u"a"_qs, u"b"_qs, u"c"_qs})
            serveHeld(u"/"_qs + id + u".mp3"_qs, 100);
        auto downloads = makeNotifier();
        for (const QString &id : {u"a"_qs, u"b"_qs, u"c"_qs})
            downloads->download(episode(id, server->url(u"/"_qs + id + u".mp3"_qs)), show());
        streams[u"/a.mp3"_qs]->write(QByteArray(40, 'x'));
        QTRY_COMPARE(downloads->state().activity.value(u"a"_qs).receivedBytes, qint64(40));
        const QString partial = partialPathFor(*downloads->entry(u"a"_qs)->filePath);
        QVERIFY(QFile::exists(partial));
        downloads->cancel(u"c"_qs);
        downloads->cancel(u"a"_qs);
        QVERIFY(!downloads->entry(u"a"_qs));
        QVERIFY(!downloads->entry(u"c"_qs));
        QVERIFY(!stored().contains(u"a"_qs));
        QTRY_VERIFY(!QFile::exists(partial));
        // The freed place goes to nobody: c was cancelled while waiting.
        QTest::qWait(100);
        QCOMPARE(server->requestsTo(u"/c.mp3"_qs).size(), 0);
        QCOMPARE(statusOf(*downloads, u"b"_qs), DownloadStatus::downloading);
    }

    // Delete removes the finished file; a stored path outside the downloads folder is never
    // deleted (the preferences file is outside input).
    void deleteDownloaded()
    {
        server->route("GET", u"/a.mp3"_qs, ScriptedReply::text("audio"));
        auto downloads = makeNotifier();
        downloads->download(episode(u"a"_qs, server->url(u"/a.mp3"_qs)), show());
        QTRY_COMPARE(statusOf(*downloads, u"a"_qs), DownloadStatus::downloaded);
        const QString path = *downloads->entry(u"a"_qs)->filePath;
        downloads->remove(u"a"_qs);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!downloads->entry(u"a"_qs));
        QVERIFY(stored().isEmpty());

        QTemporaryDir elsewhere;
        const QString precious = elsewhere.filePath(u"precious.txt"_qs);
        QFile(precious).open(QIODevice::WriteOnly);
        PodcastDownload planted{.episode = episode(u"p"_qs, server->url(u"/p.mp3"_qs)), .show = show(),
                                .status = DownloadStatus::downloaded, .filePath = precious};
        fake->preferences->setValue(DownloadsNotifier::registryKey,
                                    QString::fromUtf8(downloadsRegistryJson({{u"p"_qs, planted}})));
        auto reloaded = makeNotifier();
        awaitTask(reloaded->load());
        QCOMPARE(statusOf(*reloaded, u"p"_qs), DownloadStatus::downloaded);
        reloaded->remove(u"p"_qs);
        QVERIFY(QFile::exists(precious));
        QVERIFY(!reloaded->entry(u"p"_qs));
    }

    // A failure is a failed entry with the reason; retrying downloads it again.
    void failureAndRetry()
    {
        server->route("GET", u"/a.mp3"_qs, ScriptedReply::text("missing", 404));
        auto downloads = makeNotifier();
        downloads->download(episode(u"a"_qs, server->url(u"/a.mp3"_qs)), show());
        QTRY_COMPARE(statusOf(*downloads, u"a"_qs), DownloadStatus::failed);
        QCOMPARE(downloads->state().activity.value(u"a"_qs).failureMessage,
                 u"The episode's file is not on the server (HTTP 404)"_qs);
        QVERIFY(!downloads->playableFile(u"a"_qs));
        server->route("GET", u"/a.mp3"_qs, ScriptedReply::text("audio"));
        downloads->download(downloads->entry(u"a"_qs)->episode, show());
        QTRY_COMPARE(statusOf(*downloads, u"a"_qs), DownloadStatus::downloaded);
        QVERIFY(downloads->state().activity.value(u"a"_qs).failureMessage.isEmpty());
    }

    void episodeWithoutAddress()
    {
        auto downloads = makeNotifier();
        downloads->download(episode(u"a"_qs, QUrl(u"file:///etc/passwd"_qs)), show());
        QCOMPARE(statusOf(*downloads, u"a"_qs), DownloadStatus::failed);
        QCOMPARE(downloads->state().activity.value(u"a"_qs).failureMessage,
                 u"This episode has no web address to download from"_qs);
        QCOMPARE(server->requests().size(), 0);
    }

    // The app closes mid-download: the next start finds the entry failed, and a retry
    // continues the partial file with a range request.
    void resumesAfterRestart()
    {
        const QByteArray content = QByteArray(60000, 'a') + QByteArray(40000, 'b');
        serveHeld(u"/a.mp3"_qs, content.size());
        auto first = makeNotifier();
        first->download(episode(u"a"_qs, server->url(u"/a.mp3"_qs)), show());
        QTRY_VERIFY(streams[u"/a.mp3"_qs]->isConnected());
        const QString path = *first->entry(u"a"_qs)->filePath;
        streams[u"/a.mp3"_qs]->write(content.left(60000));
        QTRY_COMPARE(QFileInfo(partialPathFor(path)).size(), qint64(60000));
        first.reset();
        // The stopped writer lets go of its file before the server sees the connection close.
        QTRY_VERIFY(!streams[u"/a.mp3"_qs]->isConnected());
        QCOMPARE(QFileInfo(partialPathFor(path)).size(), qint64(60000));
        QVERIFY(!QFile::exists(path));

        auto second = makeNotifier();
        awaitTask(second->load());
        QCOMPARE(statusOf(*second, u"a"_qs), DownloadStatus::failed);
        QVERIFY(!second->playableFile(u"a"_qs));
        ScriptedReply rest;
        rest.status = 206;
        rest.headers = {{"Content-Type", "audio/mpeg"}, {"Content-Range", "bytes 60000-99999/100000"}};
        rest.body = content.mid(60000);
        server->route("GET", u"/a.mp3"_qs, rest);
        second->download(second->entry(u"a"_qs)->episode, show());
        QTRY_COMPARE(statusOf(*second, u"a"_qs), DownloadStatus::downloaded);
        QCOMPARE(server->requests().last().header("Range"), QByteArray("bytes=60000-"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    // Two episodes with the same title do not share a file.
    void sameTitleTwice()
    {
        server->route("GET", u"/a.mp3"_qs, ScriptedReply::text("first"));
        server->route("GET", u"/b.mp3"_qs, ScriptedReply::text("second"));
        auto downloads = makeNotifier();
        downloads->download(episode(u"a"_qs, server->url(u"/a.mp3"_qs), u"Trailer"_qs), show());
        downloads->download(episode(u"b"_qs, server->url(u"/b.mp3"_qs), u"Trailer"_qs), show());
        QTRY_COMPARE(statusOf(*downloads, u"b"_qs), DownloadStatus::downloaded);
        QTRY_COMPARE(statusOf(*downloads, u"a"_qs), DownloadStatus::downloaded);
        QCOMPARE(*downloads->entry(u"a"_qs)->filePath, root->filePath(u"The Show/Trailer.mp3"_qs));
        QCOMPARE(*downloads->entry(u"b"_qs)->filePath, root->filePath(u"The Show/Trailer (2).mp3"_qs));
    }
};

QTEST_GUILESS_MAIN(DownloadsTest)
#include "downloads_test.moc"
