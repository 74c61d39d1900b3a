// What the episode download button shows and does in each state of its registry entry, and
// what a press does with a real registry and a loopback server.
#include "widgets/episode_download_button.h"
#include "widgets/episode_download_rules.h"

#include "fake_platform.h"
#include "test_http_server.h"

#include "core/registry.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;

namespace {
// Builds a download entry for episode "e1"; bytesTotal defaults to -1, which the rows below use
// for a size the server never gave ("size unknown" expects bytes only, no percentage).
PodcastDownload entry(DownloadStatus status, double progress = 0, qint64 bytesTotal = -1)
{
    PodcastDownload download;
    download.episode.episodeId = u"e1"_qs;
    download.status = status;
    download.progress = progress;
    download.bytesTotal = bytesTotal;
    return download;
}
} // namespace

// Table-driven checks of the pure downloadButtonLook and formatByteSize, then one end-to-end press
// sequence against a real registry and loopback server.
class EpisodeDownloadButtonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs an optional registry entry and the live activity with the expected state,
    // action, label, tool tip and progress; -1.0 progress is expected in every row except those
    // downloading with a known size.
    void look_data()
    {
        using Look = DownloadButtonLook;
        QTest::addColumn<std::optional<PodcastDownload>>("download");
        QTest::addColumn<DownloadActivity>("activity");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<double>("progress");
        QTest::addRow("no entry: download") << std::optional<PodcastDownload>() << DownloadActivity{}
                                            << int(Look::NotDownloaded) << int(Look::StartDownload) << u"Download"_qs
                                            << u"Download this episode to listen offline"_qs << -1.0;
        QTest::addRow("queued: cancel") << std::optional(entry(DownloadStatus::queued)) << DownloadActivity{}
                                        << int(Look::Queued) << int(Look::CancelDownload) << u"Queued"_qs
                                        << u"Waiting for another download to finish. Press to cancel"_qs << -1.0;
        // The label comes from the entry's progress and the tool tip from activity.receivedBytes;
        // 0.425 shows as "42%", not "43%", and 20400000 bytes as "20.4 MB", in 1000-based units.
        QTest::addRow("downloading, size known")
                << std::optional(entry(DownloadStatus::downloading, 0.425, 48000000))
                << DownloadActivity{.receivedBytes = 20400000, .failureMessage = {}} << int(Look::Downloading)
                << int(Look::CancelDownload) << u"42%"_qs << u"Downloading: 20.4 MB of 48.0 MB. Press to cancel"_qs << 0.425;
        // With bytesTotal -1 the label falls back to the received count: 1536 bytes is 1.536 kB,
        // shown as "1.5 kB".
        QTest::addRow("downloading, size unknown: bytes only")
                << std::optional(entry(DownloadStatus::downloading, 0, -1))
                << DownloadActivity{.receivedBytes = 1536, .failureMessage = {}} << int(Look::Downloading)
                << int(Look::CancelDownload) << u"1.5 kB"_qs << u"Downloading: 1.5 kB so far. Press to cancel"_qs << -1.0;
        // The size is known, so progress is 0.0 rather than -1 and the tool tip says "0 bytes of
        // 5.0 kB".
        QTest::addRow("downloading, nothing received yet")
                << std::optional(entry(DownloadStatus::downloading, 0, 5000)) << DownloadActivity{}
                << int(Look::Downloading) << int(Look::CancelDownload) << u"0%"_qs
                << u"Downloading: 0 bytes of 5.0 kB. Press to cancel"_qs << 0.0;
        // 2500000000 needs a 64-bit size; it shows as "2.5 GB" and the stored progress is not
        // shown.
        QTest::addRow("downloaded: offers to delete")
                << std::optional(entry(DownloadStatus::downloaded, 1, 2500000000)) << DownloadActivity{}
                << int(Look::Downloaded) << int(Look::OfferDelete) << u"Downloaded"_qs
                << u"Downloaded (2.5 GB). Press to delete the file"_qs << -1.0;
        // The activity's failure message is put into the tool tip; the entry's 0.3 progress gives
        // no bar (-1.0).
        QTest::addRow("failed with its reason: retry")
                << std::optional(entry(DownloadStatus::failed, 0.3, 100))
                << DownloadActivity{.receivedBytes = 30, .failureMessage = u"The episode's file is not on the server (HTTP 404)"_qs}
                << int(Look::Failed) << int(Look::RetryDownload) << u"Retry"_qs
                << u"Download failed: The episode's file is not on the server (HTTP 404). Press to try again"_qs << -1.0;
        // With no activity, as after a restart, a generic reason takes the place of the message.
        QTest::addRow("failed in an earlier run: no reason known")
                << std::optional(entry(DownloadStatus::failed)) << DownloadActivity{} << int(Look::Failed)
                << int(Look::RetryDownload) << u"Retry"_qs
                << u"Download failed: The download did not finish. Press to try again"_qs << -1.0;
    }
    // QTEST compares each field with the column of the same name from look_data.
    void look()
    {
        QFETCH(std::optional<PodcastDownload>, download);
        QFETCH(DownloadActivity, activity);
        const DownloadButtonLook look = downloadButtonLook(download, activity);
        QTEST(int(look.state), "state");
        QTEST(int(look.action), "action");
        QTEST(look.text, "text");
        QTEST(look.toolTip, "toolTip");
        QTEST(look.progress, "progress");
    }

    // Boundaries of the 1000-based units: 999 stays in bytes and 1000 becomes kB. 999960 is 999.96
    // kB, which would round to "1000.0 kB", so it moves up to "1.0 MB". 1073741824 shows as "1.1
    // GB", not "1.0".
    void byteSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addRow("bytes") << qint64(999) << u"999 bytes"_qs;
        QTest::addRow("kilobytes") << qint64(1000) << u"1.0 kB"_qs;
        QTest::addRow("rounding up to the next unit") << qint64(999960) << u"1.0 MB"_qs;
        QTest::addRow("megabytes") << qint64(48213000) << u"48.2 MB"_qs;
        QTest::addRow("gigabytes") << qint64(1073741824) << u"1.1 GB"_qs;
    }
    void byteSizes()
    {
        QFETCH(qint64, bytes);
        QTEST(formatByteSize(bytes), "text");
    }

    // Press: download, then (while it runs) cancel; once downloaded, delete only after asking.
    void pressFollowsTheRegistry()
    {
        // The fake platform supplies the HTTP layer that the registry's downloads go through.
        test::FakePlatform fake;
        test::TestHttpServer server;
        QVERIFY(server.listen());
        // Nothing is written to this stream here, so the held route sends its headers and then
        // keeps the download in progress until the press cancels it.
        auto stream = std::make_shared<test::ResponseStream>();
        test::ScriptedReply held;
        held.headers = {{"Content-Type", "audio/mpeg"}, {"Content-Length", "4"}};
        held.stream = stream;
        server.route("GET", u"/held.mp3"_qs, held);
        // The quick route answers with its four bytes at once, so that download can finish.
        server.route("GET", u"/quick.mp3"_qs, test::ScriptedReply::text("abcd"));
        QTemporaryDir root;
        Registry registry(fake.platform);
        // Downloads go into a temporary directory, and every path reports 1 << 40 bytes free.
        registry.overrideWith(downloadStorageProvider, [&root](Ref &) {
            DownloadOptions options;
            options.freeBytes = [](const QString &) { return qint64(1) << 40; };
            return std::make_shared<DownloadStorage>(DownloadStorage{.root = root.path(), .options = options});
        });
        // The control is given the registry before its episode and show, and reads the entry for
        // "e1" from it.
        EpisodeDownloadControl control;
        control.setRegistry(&registry);
        PodcastEpisode episode;
        episode.episodeId = u"e1"_qs;
        episode.title = u"One"_qs;
        episode.audioUrl = server.url(u"/held.mp3"_qs).toString();
        Podcast show;
        show.title = u"Show"_qs;
        control.setEpisode(episode);
        control.setShow(show);
        // With no entry yet, the only action is starting a download.
        QCOMPARE(control.action(), int(EpisodeDownloadControl::StartDownload));
        control.press();
        // The download starts asynchronously, so the state is polled until it reaches Downloading.
        QTRY_COMPARE(control.state(), int(EpisodeDownloadControl::Downloading));
        QCOMPARE(control.action(), int(EpisodeDownloadControl::CancelDownload));
        // A press while downloading cancels at once: the state is NotDownloaded and the registry
        // entry is gone without waiting.
        control.press();
        QCOMPARE(control.state(), int(EpisodeDownloadControl::NotDownloaded));
        QVERIFY(!registry.read(downloadsProvider)->entry(u"e1"_qs));

        // Same episode id with a new address; the next press starts a fresh download from the
        // quick route.
        episode.audioUrl = server.url(u"/quick.mp3"_qs).toString();
        control.setEpisode(episode);
        control.press();
        QTRY_COMPARE(control.state(), int(EpisodeDownloadControl::Downloaded));
        // playableFile is dereferenced without a check because the state is already Downloaded.
        const QString file = *registry.read(downloadsProvider)->playableFile(u"e1"_qs);
        QSignalSpy looks(&control, &EpisodeDownloadControl::lookChanged);
        control.press(); // only offers; the button asks before deleting
        // Pressing a downloaded episode changes nothing visible and leaves the file in place; only
        // deleteDownload removes it.
        QCOMPARE(looks.size(), 0);
        QVERIFY(QFile::exists(file));
        control.deleteDownload();
        QVERIFY(!QFile::exists(file));
        QCOMPARE(control.state(), int(EpisodeDownloadControl::NotDownloaded));
        // Waits until no request is still in flight before the server, registry and fake are
        // destroyed.
        QVERIFY(fake.http->waitUntilIdle());
    }
};

QTEST_GUILESS_MAIN(EpisodeDownloadButtonTest)
#include "episode_download_button_test.moc"
