// The episode download writer against a loopback server of the test's own: whole files,
// redirects, resuming with a range (and servers that do not honour one), answers that are not
// audio, stalls on virtual time, cancelling, a full disk and too little free space. Also the
// file names made from feed titles.
#include "services/download_file_names.h"
#include "services/episode_download.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include "core/virtual_scheduler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {

// Deterministic content whose bytes depend on their position, so a chunk that is written twice,
// skipped or shifted breaks the comparison with the source.
QByteArray audioBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Serves content as audio; with honourRange, a "Range: bytes=N-" request gets 206 and the rest.
TestHttpServer::Handler audioFile(QByteArray content, bool honourRange = true)
{
    // The content is captured by value, so every request to this route serves the same bytes.
    return [content, honourRange](const RecordedRequest &request) {
        ScriptedReply reply;
        reply.headers = {{"Content-Type", "audio/mpeg"}};
        const QByteArray range = request.header("Range");
        // Only an open-ended "bytes=N-" range is handled; any other form, or any request when
        // honourRange is off, gets 200 with the whole body.
        if (honourRange && range.startsWith("bytes=") && range.endsWith('-')) {
            // N is the text between the six-character "bytes=" and the final "-", so
            // "bytes=400000-" gives 400000.
            const qint64 from = range.mid(6, range.size() - 7).toLongLong();
            // A start at or past the end is answered with 416 and an empty body.
            if (from >= content.size())
                return ScriptedReply::text("", 416);
            reply.status = 206;
            // For 1000000 bytes from 400000 this reads "bytes 400000-999999/1000000".
            reply.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-'
                                                       + QByteArray::number(content.size() - 1) + '/'
                                                       + QByteArray::number(content.size())});
            reply.body = content.mid(from);
            return reply;
        }
        reply.body = content;
        return reply;
    };
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file reads as a marker, so it fails the content comparison instead of looking
    // empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class EpisodeDownloadTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<QTemporaryDir> folder;
    QString target;

    // Every download fetches /episode.mp3 from the test server; with no freeBytes callback, 2^40
    // bytes are reported free so that space checks pass.
    std::shared_ptr<TaskProbe<std::optional<qint64>>> start(const QString &path, std::shared_ptr<DownloadControl> control,
                                                              DownloadOptions options = {})
    {
        if (!options.freeBytes)
            options.freeBytes = [](const QString &) { return qint64(1) << 40; };
        return startTask(downloadToFile(fake->platform.http(), server->url(QStringLiteral("/episode.mp3")), path,
                                        std::move(options), std::move(control)));
    }
    // A download that does not finish throws, so the test fails loudly; result() rethrows the
    // download's own error.
    std::optional<qint64> download(DownloadOptions options = {})
    {
        auto probe = start(target, std::make_shared<DownloadControl>(), std::move(options));
        if (!waitFor(probe))
            throw std::runtime_error("download did not finish");
        return probe->result();
    }
    // Returns the DownloadError's message, or a marker when the download succeeded; other
    // exception types pass through.
    QString failureOf(DownloadOptions options = {})
    {
        try {
            download(std::move(options));
        } catch (const DownloadError &error) {
            return error.message();
        }
        return QStringLiteral("<no failure>");
    }

private Q_SLOTS:
    void init()
    {
        fake = std::make_unique<FakePlatform>();
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        folder = std::make_unique<QTemporaryDir>();
        // The target is in a "Show" folder that does not exist yet; tests that put a partial file
        // there first create the folder themselves.
        target = folder->filePath(QStringLiteral("Show/Episode.mp3"));
    }
    void cleanup()
    {
        // Before the server and platform are destroyed, the test waits until the fake platform's
        // HTTP client is idle.
        QVERIFY(fake->http->waitUntilIdle());
        server.reset();
        fake.reset();
    }

    void wholeFile_data()
    {
        QTest::addColumn<bool>("redirected");
        QTest::addRow("straight") << false;
        QTest::addRow("through a redirect") << true;
    }
    void wholeFile()
    {
        QFETCH(bool, redirected);
        // 3145745 bytes, a little over 3 MiB and not a round size, so the transfer spans many
        // reads.
        const QByteArray content = audioBytes(3 * 1024 * 1024 + 17);
        server->route("GET", QStringLiteral("/file.mp3"), audioFile(content));
        ScriptedReply redirect;
        redirect.status = 302;
        redirect.headers = {{"Location", server->url(QStringLiteral("/file.mp3")).toEncoded()}};
        // In the straight case the route is set once more just below, this time with the audio
        // handler.
        server->route("GET", QStringLiteral("/episode.mp3"), redirected ? redirect : ScriptedReply());
        if (!redirected)
            server->route("GET", QStringLiteral("/episode.mp3"), audioFile(content));
        auto control = std::make_shared<DownloadControl>();
        qint64 lastReceived = -1;
        qint64 lastTotal = 0;
        // Progress must never go backwards, and it must end at the full size with that size as its
        // total.
        control->onProgress = [&](qint64 received, qint64 total) {
            QVERIFY(received >= lastReceived);
            lastReceived = received;
            lastTotal = total;
        };
        auto probe = start(target, control);
        QVERIFY(waitFor(probe));
        QCOMPARE(probe->result(), std::optional<qint64>(content.size()));
        QCOMPARE(readFile(target), content);
        // After success only the final file remains; the partial file has become the target.
        QVERIFY(!QFile::exists(partialPathFor(target)));
        QCOMPARE(lastReceived, qint64(content.size()));
        QCOMPARE(lastTotal, qint64(content.size()));
    }

    // A partial file from an earlier attempt: continued when the server honours the range,
    // started over (never appended to) when it sends the whole file or cannot serve the range.
    void resume_data()
    {
        QTest::addColumn<bool>("honourRange");
        QTest::addColumn<int>("partialBytes");
        QTest::addColumn<QByteArray>("firstRange");
        QTest::addColumn<int>("requests");
        QTest::addRow("range honoured: only the rest is sent") << true << 400000 << QByteArray("bytes=400000-") << 1;
        // The server sends the whole file with 200, so the 400000 old bytes must be discarded
        // instead of appended to.
        QTest::addRow("server ignores the range: restarts cleanly") << false << 400000 << QByteArray("bytes=400000-") << 1;
        // 2000000 bytes are more than the 1000000-byte file, so the range gets 416 and a second
        // request without a range follows.
        QTest::addRow("partial longer than the file: 416, then from the start")
                << true << 2000000 << QByteArray("bytes=2000000-") << 2;
        QTest::addRow("no partial file: no range") << true << 0 << QByteArray() << 1;
    }
    void resume()
    {
        QFETCH(bool, honourRange);
        QFETCH(int, partialBytes);
        QFETCH(QByteArray, firstRange);
        QFETCH(int, requests);
        const QByteArray content = audioBytes(1000000);
        server->route("GET", QStringLiteral("/episode.mp3"), audioFile(content, honourRange));
        if (partialBytes > 0) {
            QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
            QFile partial(partialPathFor(target));
            QVERIFY(partial.open(QIODevice::WriteOnly));
            // Beyond the file's length the bytes are junk, as from a file that changed.
            partial.write(content.left(partialBytes) + QByteArray(std::max(0, partialBytes - int(content.size())), 'x'));
        }
        QCOMPARE(download(), std::optional<qint64>(content.size()));
        QCOMPARE(readFile(target), content);
        QCOMPARE(server->requests().size(), requests);
        // Only the first request's Range is checked; with no partial file it is empty.
        QCOMPARE(server->requests().first().header("Range"), firstRange);
        QVERIFY(!QFile::exists(partialPathFor(target)));
    }

    // Answers that are not the episode's audio fail with the listener's message and leave no file.
    void refusedAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("message");
        QTest::addRow("404") << 404 << QByteArray("text/plain") << u"The episode's file is not on the server (HTTP 404)"_qs;
        QTest::addRow("server error") << 500 << QByteArray("text/plain") << u"The server refused the download (HTTP 500)"_qs;
        // A 200 whose content type is HTML is refused even though the status is fine.
        QTest::addRow("a web page instead of audio") << 200 << QByteArray("text/html; charset=utf-8")
                                                     << u"The episode's address leads to a web page, not to an audio file"_qs;
    }
    void refusedAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, message);
        ScriptedReply reply;
        reply.status = status;
        reply.headers = {{"Content-Type", contentType}};
        // Every row gets the same HTML body; the message depends only on the status and the
        // content type.
        reply.body = "<html><body>Sorry</body></html>";
        server->route("GET", QStringLiteral("/episode.mp3"), reply);
        QCOMPARE(failureOf(), message);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(partialPathFor(target)));
    }

    void refusesWithoutRoomOnDisk()
    {
        const QByteArray content = audioBytes(100000);
        server->route("GET", QStringLiteral("/episode.mp3"), audioFile(content));
        DownloadOptions options;
        options.spaceMarginBytes = 50000;
        // Room for the file but not for the margin beside it.
        options.freeBytes = [](const QString &) { return qint64(120000); };
        // The file needs 100000 bytes plus a 50000-byte margin, which is 150000, more than the
        // 120000 free. The message names only the file's size and the free amount, in units of
        // 1000 bytes, so 100000 reads "100.0 kB".
        QCOMPARE(failureOf(options), u"Not enough free disk space: the episode needs 100.0 kB, 120.0 kB are free"_qs);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(partialPathFor(target)));
        options.freeBytes = [](const QString &) { return qint64(150000); };
        // With exactly 150000 bytes free, file plus margin fits, so a space that matches the need
        // exactly is accepted.
        QCOMPARE(download(options), std::optional<qint64>(content.size()));
    }

    // A write that fails (the disk filled up) fails the download and removes the partial file.
    void diskFullMidDownload()
    {
        // The test is skipped on systems without this device.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("needs /dev/full");
        server->route("GET", QStringLiteral("/episode.mp3"), audioFile(audioBytes(200000)));
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        // The partial file leads to a device on which every write fails with ENOSPC.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), partialPathFor(target)));
        QCOMPARE(failureOf(), u"Could not write the file: No space left on device"_qs);
        // After the failure nothing at the partial path is a link any more; the writer removed it.
        QVERIFY(!QFileInfo(partialPathFor(target)).isSymLink());
        QVERIFY(!QFile::exists(target));
    }

    // A connection that breaks mid-body fails; the partial file stays for the next attempt.
    void brokenConnectionKeepsPartial()
    {
        auto stream = std::make_shared<ResponseStream>();
        ScriptedReply reply;
        // The head promises 100000 bytes, but only 30000 are sent before the connection drops.
        reply.headers = {{"Content-Type", "audio/mpeg"}, {"Content-Length", "100000"}};
        reply.stream = stream;
        server->route("GET", QStringLiteral("/episode.mp3"), reply);
        auto control = std::make_shared<DownloadControl>();
        qint64 received = 0;
        control->onProgress = [&](qint64 bytes, qint64) { received = bytes; };
        auto probe = start(target, control);
        stream->write(audioBytes(30000));
        // The test waits until progress reports all 30000 bytes before the drop, so the partial
        // file holds exactly those.
        QTRY_COMPARE(received, qint64(30000));
        stream->drop();
        QVERIFY(waitFor(probe));
        QVERIFY(probe->failed());
        QVERIFY_THROWS_EXCEPTION(DownloadError, probe->result());
        QCOMPARE(QFileInfo(partialPathFor(target)).size(), qint64(30000));
        QVERIFY(!QFile::exists(target));
    }

    // No byte for 60 s of (virtual) time fails the download; 59 s do not.
    void stall()
    {
        ScopedVirtualTime time;
        auto stream = std::make_shared<ResponseStream>();
        ScriptedReply reply;
        reply.headers = {{"Content-Type", "audio/mpeg"}, {"Content-Length", "100000"}};
        reply.stream = stream;
        server->route("GET", QStringLiteral("/episode.mp3"), reply);
        auto control = std::make_shared<DownloadControl>();
        qint64 received = 0;
        control->onProgress = [&](qint64 bytes, qint64) { received = bytes; };
        auto probe = start(target, control);
        stream->write(audioBytes(1000));
        QTRY_COMPARE(received, qint64(1000));
        time.scheduler.advance(59s);
        // Waiting lets pending events run, so a timeout that fired too early would show here.
        QTest::qWait(50);
        QVERIFY(!probe->done);
        // The last second completes 60 s with no data since the 1000 bytes arrived.
        time.scheduler.advance(1s);
        QVERIFY(waitFor(probe));
        QString message;
        try {
            probe->result();
        } catch (const DownloadError &error) {
            message = error.message();
        }
        QCOMPARE(message, u"The download stalled: no data for 60 seconds"_qs);
        QCOMPARE(QFileInfo(partialPathFor(target)).size(), qint64(1000));
        // The response stream is still open after the failure and is closed here.
        stream->close();
    }

    // The stall limit also covers waiting for the response head: a server that never answers fails
    // once 60 s have passed.
    void stallBeforeTheHead()
    {
        ScopedVirtualTime time;
        ScriptedReply silent;
        silent.neverAnswer = true;
        server->route("GET", QStringLiteral("/episode.mp3"), silent);
        auto probe = start(target, std::make_shared<DownloadControl>());
        QTRY_COMPARE(server->requests().size(), 1);
        time.scheduler.advance(60s);
        QVERIFY(waitFor(probe));
        QVERIFY_THROWS_EXCEPTION(DownloadError, probe->result());
        // The connection the silent route still holds is dropped before teardown.
        server->dropAllConnections();
    }

    // Cancel stops the transfer and removes the partial file; stop keeps it for later.
    void cancelAndStop_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addRow("cancel") << true;
        QTest::addRow("stop (app closing)") << false;
    }
    void cancelAndStop()
    {
        QFETCH(bool, cancel);
        auto stream = std::make_shared<ResponseStream>();
        ScriptedReply reply;
        reply.headers = {{"Content-Type", "audio/mpeg"}, {"Content-Length", "100000"}};
        reply.stream = stream;
        server->route("GET", QStringLiteral("/episode.mp3"), reply);
        auto control = std::make_shared<DownloadControl>();
        qint64 received = 0;
        control->onProgress = [&](qint64 bytes, qint64) { received = bytes; };
        auto probe = start(target, control);
        stream->write(audioBytes(5000));
        QTRY_COMPARE(received, qint64(5000));
        // Both calls end the task with an empty result instead of an error; only cancel removes
        // the partial file.
        cancel ? control->cancel() : control->stop();
        QVERIFY(waitFor(probe));
        QCOMPARE(probe->result(), std::optional<qint64>());
        QCOMPARE(QFile::exists(partialPathFor(target)), !cancel);
        QVERIFY(!QFile::exists(target));
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // The colon is dropped and the blanks around it collapse into one space.
        QTest::addRow("plain") << u"Episode 12: The Sea"_qs << u"Episode 12 The Sea"_qs;
        // Slashes and backslashes become single spaces, so ".." stays as plain text inside the
        // name and cannot act as a folder.
        QTest::addRow("slashes are no folders") << u"AC/DC \\ live/../etc"_qs << u"AC DC live .. etc"_qs;
        QTest::addRow("dot-dot alone") << u".."_qs << u"Episode"_qs;
        // Leading dots are removed, and so is a trailing dot with a trailing space.
        QTest::addRow("leading dots do not hide the file") << u"...hidden. "_qs << u"hidden"_qs;
        // An empty or blank title falls back to the given default name.
        QTest::addRow("empty title") << QString() << u"Episode"_qs;
        QTest::addRow("blanks only") << u"  \t "_qs << u"Episode"_qs;
        // NUL, other controls, the newline and U+009F each turn into a single space.
        QTest::addRow("NUL and control characters") << u"A\u0000B\u0007C\nD\u009fE"_qs << u"A B C D E"_qs;
        // The emoji stays together with its variation selector.
        QTest::addRow("emoji kept whole") << u"Pod 🎙️ cast"_qs << u"Pod 🎙️ cast"_qs;
    }
    void safeNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(safeFileName(title, u"Episode"_qs), expected);
    }

    // Long titles are cut to a size every file system takes, never inside a character.
    void longNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addRow("300 characters") << QString(300, u'a');
        // 179 one-byte characters are followed by emoji of four UTF-8 bytes each; the first emoji
        // would end at byte 183, past 180, so the cut leaves the 179 b's.
        QTest::addRow("emoji across the cut") << QString(179, u'b') + u"🎙🎙🎙"_qs;
        // Each "é" takes two UTF-8 bytes, so at most 90 of them fit in 180 bytes.
        QTest::addRow("300 two-byte characters") << QString(300, u'é');
    }
    void longNames()
    {
        QFETCH(QString, title);
        const QString name = safeFileName(title, u"Episode"_qs);
        // The cut lands between 171 and 180 UTF-8 bytes, and the result is a prefix of the title.
        QVERIFY(name.toUtf8().size() <= 180);
        QVERIFY(name.toUtf8().size() > 170);
        QVERIFY(title.startsWith(name));
        QCOMPARE(QString::fromUtf8(name.toUtf8()), name); // no broken surrogate pair
        // The full path still fits: name, a counter, the extension and the partial suffix.
        QVERIFY((name + u" (99).mp3.part"_qs).toUtf8().size() <= 255);
        // Creating the file proves the file system accepts a name of this length.
        QFile file(folder->filePath(name + u" (99).mp3.part"_qs));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    }

    void uniquePaths()
    {
        const QString dir = folder->path();
        // A name not yet taken is used as it is, with no number.
        QCOMPARE(uniqueDownloadPath(dir, u"Ep"_qs, u"mp3"_qs, {}), dir + u"/Ep.mp3"_qs);
        // The temporary QFile creates an empty file, which then counts as taken.
        QFile(dir + u"/Ep.mp3"_qs).open(QIODevice::WriteOnly);
        QCOMPARE(uniqueDownloadPath(dir, u"Ep"_qs, u"mp3"_qs, {}), dir + u"/Ep (2).mp3"_qs);
        // A ".part" file also counts as taken, so after "(2)" the next free name is "(3)".
        QFile(dir + u"/Ep (2).mp3.part"_qs).open(QIODevice::WriteOnly);
        QCOMPARE(uniqueDownloadPath(dir, u"Ep"_qs, u"mp3"_qs, {}), dir + u"/Ep (3).mp3"_qs);
        // The last argument lists paths to treat as taken even when they are not on disk.
        QCOMPARE(uniqueDownloadPath(dir, u"Ep"_qs, u"mp3"_qs, {dir + u"/Ep (3).mp3"_qs}), dir + u"/Ep (4).mp3"_qs);
    }

    void extensions_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("extension");
        // The extension comes from the address's path in lower case, and the query is ignored.
        QTest::addRow("mp3 with a query") << u"https://cdn.example/ep/12.MP3?token=x"_qs << u"mp3"_qs;
        QTest::addRow("m4a") << u"https://cdn.example/a.m4a"_qs << u"m4a"_qs;
        QTest::addRow("none") << u"https://cdn.example/play/12"_qs << u"mp3"_qs;
        // "mp3-download" is not taken as an extension, and neither is the dot in the "a.b" folder,
        // so the default "mp3" is used.
        QTest::addRow("not an extension") << u"https://cdn.example/a.b/c.mp3-download"_qs << u"mp3"_qs;
    }
    void extensions()
    {
        QFETCH(QString, address);
        QFETCH(QString, extension);
        QCOMPARE(enclosureExtension(address), extension);
    }
};

QTEST_GUILESS_MAIN(EpisodeDownloadTest)
#include "episode_download_test.moc"
