// The downloaded-episode registry: reading and repairing what is stored under
// "podcast_downloads", the entries' JSON form, and the stored form that the writes produce.
#include "providers/download_providers.h"

#include "await_task.h"
#include "fake_platform.h"
#include "log_capture.h"

#include "core/json_read.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {

// Minimal episode object shared by every stored entry below and by sampleDownload, so entries read
// back from storage compare equal to the episode built in code.
const QString episodeJson = u"{\"episode_id\":\"e1\",\"show_id\":\"s1\",\"title\":\"One\",\"audio_url\":\"http://127.0.0.1:9/1.mp3\"}"_qs;
const QString showJson = u"{\"show_id\":\"s1\",\"title\":\"Show\"}"_qs;

// One stored entry "e1" with the given extra fields.
QString storedEntry(const QString &fields)
{
    // Wraps the episode and show under key "e1" and appends the extra fields after a comma only
    // when there are any; storedEntry(u"\"status\":\"queued\""_qs) gives
    // {"e1":{"episode":{...},"show":{...},"status":"queued"}}, while an empty argument gives an
    // entry with no status key at all.
    return u"{\"e1\":{\"episode\":"_qs + episodeJson + u",\"show\":"_qs + showJson
        + (fields.isEmpty() ? QString() : u","_qs + fields) + u"}}"_qs;
}

// Flattens each entry into "key: status progress bytesTotal path date" so a whole registry
// compares as a string list; QMap iterates in key order, so lines come out sorted by episode id,
// and the path shrinks to path or no-path because the temporary folder differs on every run.
QStringList describe(const QMap<QString, PodcastDownload> &downloads)
{
    QStringList lines;
    for (auto it = downloads.cbegin(); it != downloads.cend(); ++it) {
        const PodcastDownload &d = it.value();
        // QString::number prints 1.0 as "1" and 0.4 as "0.4"; the rows below expect -1 bytes
        // wherever bytes_total is absent or null.
        lines << u"%1: %2 %3 %4 %5 %6"_qs.arg(it.key(), downloadStatusName(d.status), QString::number(d.progress),
                                            QString::number(d.bytesTotal), d.filePath ? u"path"_qs : u"no-path"_qs,
                                            d.downloadedAt ? d.downloadedAt->toString(Qt::ISODate) : u"no-date"_qs);
    }
    return lines;
}

// Parses the same JSON as the stored entries, so status, path, progress, size and date keep their
// defaults; the data-driven tests derive their variants from this with copyWith.
PodcastDownload sampleDownload()
{
    PodcastDownload download;
    download.episode = PodcastEpisode::fromJson(json::parseObject(episodeJson.toUtf8()));
    download.show = Podcast::fromJson(json::parseObject(showJson.toUtf8()));
    return download;
}

} // namespace

class DownloadsRegistryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives what is stored (an empty optional leaves the key unset), the described
    // entries after load, and whether one load failure is logged; an entry stays downloaded only
    // with an existing file, every other one becomes failed keeping its other fields, and one
    // malformed entry rejects the whole registry.
    void load_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<bool>("logged");
        const QString date = u"\"downloaded_at\":\"2026-03-01T10:00:00Z\""_qs;
        QTest::addRow("nothing stored") << std::optional<QString>() << QStringList() << false;
        QTest::addRow("downloaded, file there: unchanged")
                << std::optional<QString>(storedEntry(u"\"status\":\"downloaded\",\"file_path\":\"%FILE%\",\"progress\":1,\"bytes_total\":5,"_qs + date))
                << QStringList{u"e1: downloaded 1 5 path 2026-03-01T10:00:00Z"_qs} << false;
        // %GONE% is replaced by gone.mp3, which is never created, so the entry turns failed while
        // progress, size, path and date survive.
        QTest::addRow("downloaded, file deleted: failed, the rest kept")
                << std::optional<QString>(storedEntry(u"\"status\":\"downloaded\",\"file_path\":\"%GONE%\",\"progress\":1,\"bytes_total\":5,"_qs + date))
                << QStringList{u"e1: failed 1 5 path 2026-03-01T10:00:00Z"_qs} << false;
        QTest::addRow("downloaded without a path: failed")
                << std::optional<QString>(storedEntry(u"\"status\":\"downloaded\",\"progress\":1"_qs))
                << QStringList{u"e1: failed 1 -1 no-path no-date"_qs} << false;
        QTest::addRow("downloading: failed with its progress")
                << std::optional<QString>(storedEntry(u"\"status\":\"downloading\",\"file_path\":\"%GONE%\",\"progress\":0.4,\"bytes_total\":900"_qs))
                << QStringList{u"e1: failed 0.4 900 path no-date"_qs} << false;
        QTest::addRow("queued: failed") << std::optional<QString>(storedEntry(u"\"status\":\"queued\""_qs))
                                        << QStringList{u"e1: failed 0 -1 no-path no-date"_qs} << false;
        // With no status key the entry reads as queued, and loading then turns queued into failed
        // as in the row above.
        QTest::addRow("no status: queued, then failed") << std::optional<QString>(storedEntry(QString()))
                                                        << QStringList{u"e1: failed 0 -1 no-path no-date"_qs} << false;
        QTest::addRow("nulls read as absent")
                << std::optional<QString>(storedEntry(u"\"status\":null,\"file_path\":null,\"progress\":null,\"bytes_total\":null,\"downloaded_at\":null"_qs))
                << QStringList{u"e1: failed 0 -1 no-path no-date"_qs} << false;
        QTest::addRow("unparsable date: none")
                << std::optional<QString>(storedEntry(u"\"status\":\"failed\",\"downloaded_at\":\"last tuesday\""_qs))
                << QStringList{u"e1: failed 0 -1 no-path no-date"_qs} << false;
        // An episode given as a string instead of an object makes the whole registry unreadable:
        // nothing loads and one failure is logged.
        QTest::addRow("episode not an object: nothing loaded")
                << std::optional<QString>(u"{\"e1\":{\"episode\":\"e1\",\"show\":"_qs + showJson + u"}}"_qs) << QStringList() << true;
        QTest::addRow("show missing: nothing loaded")
                << std::optional<QString>(u"{\"e1\":{\"episode\":"_qs + episodeJson + u"}}"_qs) << QStringList() << true;
        // Status names are matched exactly, so an unknown name such as "paused" is an error rather
        // than a default.
        QTest::addRow("unknown status: nothing loaded") << std::optional<QString>(storedEntry(u"\"status\":\"paused\""_qs))
                                                        << QStringList() << true;
        // Entry "a" is valid and "b" has an array for its episode; "a" is not kept, because
        // loading is all or nothing.
        QTest::addRow("one bad entry among good ones: nothing loaded")
                << std::optional<QString>(u"{\"a\":{\"episode\":"_qs + episodeJson + u",\"show\":"_qs + showJson
                                 + u"},\"b\":{\"episode\":[],\"show\":"_qs + showJson + u"}}"_qs)
                << QStringList() << true;
        QTest::addRow("not JSON") << std::optional<QString>(u"{\"e1\": "_qs) << QStringList() << true;
        QTest::addRow("an array, not an object") << std::optional<QString>(u"[]"_qs) << QStringList() << true;
    }
    // Creates an empty One.mp3 so %FILE% names an existing file, and substitutes both placeholders
    // before storing the text under the registry key.
    void load()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QStringList, loaded);
        QFETCH(bool, logged);
        FakePlatform fake;
        QTemporaryDir folder;
        const QString file = folder.filePath(u"One.mp3"_qs);
        // Opening a temporary QFile for writing creates the empty file, which is closed when the
        // temporary is destroyed at the end of the statement.
        QFile(file).open(QIODevice::WriteOnly);
        if (stored) {
            QString text = *stored;
            text.replace(u"%FILE%"_qs, file).replace(u"%GONE%"_qs, folder.filePath(u"gone.mp3"_qs));
            fake.preferences->setValue(DownloadsNotifier::registryKey, text);
        }
        // The capture starts before the notifier is built, so anything logged while constructing
        // or loading is counted.
        LogCapture log("halcyra.podcasts.downloads");
        DownloadsNotifier downloads(*fake.preferences, fake.platform.http(), {.root = folder.path(), .options = {}});
        awaitTask(downloads.load());
        QCOMPARE(describe(downloads.state().downloads), loaded);
        QCOMPARE(log.countStartingWith(u"Failed to load downloads registry: "_qs), logged ? 1 : 0);
        // The failure line must be the only one: loads that succeed or only repair entries log
        // nothing.
        QCOMPARE(log.lines().size(), logged ? 1 : 0);
        // Only the row whose first line still says downloaded, with its file present, yields a
        // playable file; repaired failed entries do not, even with a stored path.
        QCOMPARE(downloads.playableFile(u"e1"_qs).has_value(), !loaded.isEmpty() && loaded.first().contains(u"downloaded"_qs));
    }

    void entryJsonRoundTrip_data()
    {
        QTest::addColumn<PodcastDownload>("download");
        const PodcastDownload base = sampleDownload();
        QTest::addRow("defaults") << base;
        // The path holds a space and quotes to exercise escaping, the byte count is beyond 32-bit
        // range, and the time has 250 ms, so the round trip must keep sub-second precision.
        QTest::addRow("everything set") << base.copyWith({.status = DownloadStatus::downloaded, .filePath = u"/m/Show/One \"1\".mp3"_qs,
                                                           .progress = 1.0, .bytesTotal = 123456789012,
                                                           .downloadedAt = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0, 250), Qt::UTC)});
        // One third has no short decimal form, so equality after parsing shows the progress is
        // written with full precision.
        QTest::addRow("fractional progress") << base.copyWith({.status = DownloadStatus::downloading, .progress = 1.0 / 3.0});
    }
    void entryJsonRoundTrip()
    {
        QFETCH(PodcastDownload, download);
        const QByteArray text = download.toJson();
        QCOMPARE(PodcastDownload::fromJson(json::parseObject(text)), download);
        // The keys in their fixed order.
        QStringList keys;
        // indexOf gives -1 for a missing key, so the check below demands all seven keys, even for
        // defaults, in exactly this order.
        for (const char *key : {"\"episode\":", "\"show\":", "\"status\":", "\"file_path\":", "\"progress\":", "\"bytes_total\":", "\"downloaded_at\":"})
            keys << QString::number(text.indexOf(key));
        QStringList sorted = keys;
        // Sorted by numeric value, because sorting the strings would put "100" before "20".
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        // On failure the written JSON is printed to show the actual key order.
        QVERIFY2(!keys.contains(u"-1"_qs) && keys == sorted, text.constData());
    }

    void statusNames()
    {
        // downloadStatusText gives the "DownloadStatus." prefixed form, while
        // downloadStatusFromName takes the bare name and is case-sensitive, so "Downloaded" yields
        // no value.
        QCOMPARE(downloadStatusText(DownloadStatus::queued), u"DownloadStatus.queued"_qs);
        QCOMPARE(downloadStatusText(DownloadStatus::failed), u"DownloadStatus.failed"_qs);
        QCOMPARE(downloadStatusFromName(u"downloaded"), std::optional(DownloadStatus::downloaded));
        QCOMPARE(downloadStatusFromName(u"Downloaded"), std::optional<DownloadStatus>());
    }

    // The stored form written by the app reads back to the same registry.
    void storedFormReadsBack()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(u"One.mp3"_qs);
        QFile(file).open(QIODevice::WriteOnly);
        QMap<QString, PodcastDownload> downloads;
        // A size of 0 is kept distinct from the -1 that an absent size reads as.
        downloads.insert(u"e1"_qs, sampleDownload().copyWith({.status = DownloadStatus::downloaded, .filePath = file,
                                                              .progress = 1.0, .bytesTotal = 0}));
        // A key with a space and quotes checks that registry keys are escaped as well as values.
        downloads.insert(u"e \"2\""_qs, sampleDownload().copyWith({.status = DownloadStatus::failed, .progress = 0.25}));
        QCOMPARE(readDownloadsRegistry(downloadsRegistryJson(downloads)), downloads);
        // An empty registry writes a form that reads back as an empty map, not as an error.
        QCOMPARE(readDownloadsRegistry(downloadsRegistryJson({})), (QMap<QString, PodcastDownload>()));
    }
};

QTEST_GUILESS_MAIN(DownloadsRegistryTest)
#include "downloads_registry_test.moc"
