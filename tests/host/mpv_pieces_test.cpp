/*
 * Checks the small helpers behind the libmpv player, one data table at a time: how a libmpv error
 * code plus the log lines of an open become one error text, how title bytes and container tag maps
 * become a display title, which FFmpeg log lines name an opened HLS segment, and which addresses
 * open() refuses. Each _data method lists rows, and its test fetches them and compares one
 * helper's output. The last two tests build a real MpvAudioPlayer with null audio output and check
 * that a refused open throws ArgumentError and leaves the player Idle.
 */
#include "plugins/mpv/hls_log_line.h"
#include "plugins/mpv/mpv_audio_player.h"
#include "plugins/mpv/mpv_open_failure.h"
#include "plugins/mpv/stream_title.h"

#include "core/errors.h"

#include "await_task.h"
#include "test_data.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <mpv/client.h>

using namespace halcyra;
using namespace halcyra::host;

// The small parts of the libmpv player: how its log lines become our errors, how
// in-stream title bytes become text, and which addresses it refuses (leaving nothing loaded).
class MpvPiecesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a libmpv error code, the log lines collected during the open, whether the
    // network time limit was reached, and the exact text errorText produces; the leading word of
    // that text is the kind of error the failure was sorted into.
    void openFailuresAreClassified_data()
    {
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("networkLimit");
        QTest::addColumn<QString>("expected");
        // The generic summary line logged after a failed open; several rows put a more specific
        // cause line before it.
        const QString failedToOpen = QStringLiteral("Failed to open http://127.0.0.1:1/x.");
        // A refused connection is sorted as a socket failure, and the cause line, not the trailing
        // summary, becomes the message.
        QTest::addRow("refused") << int(MPV_ERROR_LOADING_FAILED)
                                 << QStringList{QStringLiteral("tcp: Connection to tcp://127.0.0.1:1 failed: Connection refused"), failedToOpen}
                                 << false << QStringLiteral("SocketException: tcp: Connection to tcp://127.0.0.1:1 failed: Connection refused");
        QTest::addRow("unknown host") << int(MPV_ERROR_LOADING_FAILED)
                                      << QStringList{QStringLiteral("tcp: Failed to resolve hostname radio.invalid: Name or service not known"), failedToOpen}
                                      << false << QStringLiteral("SocketException: tcp: Failed to resolve hostname radio.invalid: Name or service not known");
        QTest::addRow("reset") << int(MPV_ERROR_LOADING_FAILED) << QStringList{QStringLiteral("http: Connection reset by peer")}
                               << false << QStringLiteral("SocketException: http: Connection reset by peer");
        // Still a LOADING_FAILED code, but the log text about the timed-out connection sorts it as
        // a timeout.
        QTest::addRow("connect timed out") << int(MPV_ERROR_LOADING_FAILED)
                                           << QStringList{QStringLiteral("tcp: Connection to tcp://10.0.0.1:80 failed: Connection timed out")}
                                           << false << QStringLiteral("TimeoutException: tcp: Connection to tcp://10.0.0.1:80 failed: Connection timed out");
        // Only the summary is logged, so the networkLimit flag alone turns it into a timeout with
        // a fixed message in place of the summary.
        QTest::addRow("silent past mpv's limit") << int(MPV_ERROR_LOADING_FAILED) << QStringList{failedToOpen} << true
                                                 << QStringLiteral("TimeoutException: The server did not answer in time");
        // An HTTP status is neither a socket failure nor a timeout, so it falls to the plain
        // Exception kind, still preferring the cause line over the summary.
        QTest::addRow("404: the cause, not the summary") << int(MPV_ERROR_LOADING_FAILED)
                                                         << QStringList{QStringLiteral("http: HTTP error 404 Not Found"), failedToOpen}
                                                         << false << QStringLiteral("Exception: http: HTTP error 404 Not Found");
        QTest::addRow("not audio") << int(MPV_ERROR_UNKNOWN_FORMAT) << QStringList{QStringLiteral("Failed to recognize file format.")}
                                   << false << QStringLiteral("Exception: Failed to recognize file format.");
        // The same single summary line as the timeout row, but with the flag off: the summary
        // itself is kept as the message under the plain kind.
        QTest::addRow("only the summary") << int(MPV_ERROR_LOADING_FAILED) << QStringList{failedToOpen} << false
                                          << QStringLiteral("Exception: ") + failedToOpen;
        // With no log lines at all, the message falls back to libmpv's own text for the error
        // code.
        QTest::addRow("nothing logged") << int(MPV_ERROR_NOTHING_TO_PLAY) << QStringList{} << false
                                        << QStringLiteral("Exception: ") + QString::fromUtf8(mpv_error_string(MPV_ERROR_NOTHING_TO_PLAY));
        // Error code 0 means libmpv reported no error: the open ended without audio, which gets
        // its own fixed message.
        QTest::addRow("ended before audio") << 0 << QStringList{} << false
                                            << QStringLiteral("Exception: The stream ended before any audio arrived");
        // The whole value after session=, including the log line's trailing period, is replaced
        // with <redacted>.
        QTest::addRow("token in the address is redacted")
            << int(MPV_ERROR_LOADING_FAILED) << QStringList{QStringLiteral("Failed to open http://127.0.0.1/s?session=abc123.")} << false
            << QStringLiteral("Exception: Failed to open http://127.0.0.1/s?session=<redacted>");
    }
    void openFailuresAreClassified()
    {
        QFETCH(int, errorCode);
        QFETCH(QStringList, log);
        QFETCH(bool, networkLimit);
        QFETCH(QString, expected);
        // classifyOpenFailure sees only these three inputs, so the rows can check it without a
        // player.
        const auto error = classifyOpenFailure({.errorCode = errorCode, .logLines = log, .networkLimitReached = networkLimit});
        QCOMPARE(errorText(error), expected);
    }

    // The rows show the decoding order: bytes that are valid UTF-8 are read as UTF-8, otherwise
    // each byte is taken as Latin-1, and the result is trimmed.
    void titleBytesAreDecoded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::addRow("UTF-8") << QByteArray("Caf\xc3\xa9 del Mar") << QStringLiteral("Café del Mar");
        QTest::addRow("Latin-1") << QByteArray("Caf\xe9 del Mar") << QStringLiteral("Café del Mar");
        // A lone lead byte makes the input invalid UTF-8 as a whole, so the Latin-1 reading is
        // used and that byte shows as Ã.
        QTest::addRow("broken UTF-8 sequence") << QByteArray("A \xc3 B") << QStringLiteral("A Ã B");
        QTest::addRow("surrounding spaces") << QByteArray("  Artist - Song ") << QStringLiteral("Artist - Song");
        QTest::addRow("empty") << QByteArray() << QString();
    }
    void titleBytesAreDecoded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(decodeTitleBytes(bytes), expected);
    }

    // Rows are flat key, value, key, value lists; tag keys match in upper or lower case, and the
    // artist is joined before the title with " - ".
    void containerTagsGiveTheTitle_data()
    {
        QTest::addColumn<QList<QByteArray>>("keysAndValues");
        QTest::addColumn<QString>("expected");
        QTest::addRow("artist and title") << QList<QByteArray>{"ARTIST", "Ogg Artist", "TITLE", "Prelude", "encoder", "x"}
                                          << QStringLiteral("Ogg Artist - Prelude");
        QTest::addRow("title only") << QList<QByteArray>{"title", "Prelude"} << QStringLiteral("Prelude");
        // An artist with no title gives empty text, so a title is required.
        QTest::addRow("artist only") << QList<QByteArray>{"artist", "Someone"} << QString();
        // When an icy-title key is present, the container tags give empty text even though a title
        // tag exists.
        QTest::addRow("ICY stream: titles come separately")
            << QList<QByteArray>{"title", "From the file", "icy-title", "From the station"} << QString();
    }
    void containerTagsGiveTheTitle()
    {
        QFETCH(QList<QByteArray>, keysAndValues);
        QFETCH(QString, expected);
        // The key and value pointers point into the QByteArrays of keysAndValues, which stay alive
        // until the comparison; the mpv_node_list built from them holds only those raw pointers.
        std::vector<char *> keys;
        std::vector<mpv_node> values;
        // Steps two at a time and stops before an unpaired last key, so five entries give two
        // pairs.
        for (qsizetype i = 0; i + 1 < keysAndValues.size(); i += 2) {
            keys.push_back(keysAndValues[i].data());
            mpv_node value{};
            value.format = MPV_FORMAT_STRING;
            value.u.string = keysAndValues[i + 1].data();
            values.push_back(value);
        }
        // Count, values and keys in the field order of mpv_node_list; the map node only borrows
        // this list for the containerTitle call.
        mpv_node_list list{int(keys.size()), values.data(), keys.data()};
        mpv_node map{};
        map.format = MPV_FORMAT_NODE_MAP;
        map.u.list = &list;
        QCOMPARE(containerTitle(map), expected);
    }

    // Only a line under the ffmpeg/demuxer prefix in the quoted "hls: Opening '...' for reading"
    // form with an absolute address names a segment; every other row expects no URL.
    void hlsSegmentsAreNamedByFfmpegsVerboseLine_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("segment");
        // The trailing newline of the log text is not part of the URL.
        QTest::addRow("segment") << QByteArray("ffmpeg/demuxer") << QByteArray("hls: Opening 'http://127.0.0.1:9/hls/k/seg12.ts' for reading\n")
                                 << QStringLiteral("http://127.0.0.1:9/hls/k/seg12.ts");
        // The playlist open comes under the bare ffmpeg prefix and unquoted, so it is not taken as
        // a segment.
        QTest::addRow("the playlist itself is another prefix") << QByteArray("ffmpeg") << QByteArray("Opening http://h/index.m3u8\n") << QString();
        QTest::addRow("other module") << QByteArray("demux") << QByteArray("hls: Opening 'http://h/a.ts' for reading") << QString();
        QTest::addRow("skipped tag") << QByteArray("ffmpeg/demuxer") << QByteArray("hls: Skip ('#EXT-X-VERSION:3')") << QString();
        // A relative name is not reported, since it is not a full URL.
        QTest::addRow("relative address") << QByteArray("ffmpeg/demuxer") << QByteArray("hls: Opening 'seg1.ts' for reading") << QString();
        QTest::addRow("empty address") << QByteArray("ffmpeg/demuxer") << QByteArray("hls: Opening '' for reading") << QString();
    }
    void hlsSegmentsAreNamedByFfmpegsVerboseLine()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, text);
        QFETCH(QString, segment);
        const std::optional<QUrl> named = hlsSegmentOpened(prefix.constData(), text.constData());
        // No URL is compared as empty text, so rows without a segment expect QString().
        QCOMPARE(named ? named->toString() : QString(), segment);
    }

    void onlyWebAndLocalFileAddressesAreOpened_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("live");
        QTest::addRow("local file as a live station") << QStringLiteral("file:///etc/passwd") << true;
        QTest::addRow("libmpv pseudo-protocol") << QStringLiteral("av://lavfi:sine") << false;
        QTest::addRow("device") << QStringLiteral("v4l2:///dev/video0") << false;
        QTest::addRow("no scheme") << QStringLiteral("/etc/passwd") << false;
    }
    void onlyWebAndLocalFileAddressesAreOpened()
    {
        QFETCH(QString, address);
        QFETCH(bool, live);
        // A fresh player for each row, with null audio output, so each refusal is seen on a player
        // that has loaded nothing.
        MpvAudioPlayer player(MpvPlayerOptions{.audioOutput = "null", .networkTimeout = std::chrono::seconds(15)});
        // The refusal comes out as an ArgumentError when the open task is awaited.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, test::awaitTask(player.open(QUrl(address), {.live = live, .timeLimit = {}, .startAt = {}})));
        // Nothing was loaded, so the player stays Idle.
        QCOMPARE(player.processingState(), AudioPlayer::ProcessingState::Idle);
    }

    // Station A is open and paused when the listener picks an address the player refuses:
    // A must not stay loaded, or the next play() brings it back under B's name.
    void aRefusedAddressLeavesNothingLoaded()
    {
        // The template keeps the .mp3 suffix on the temporary file that holds the test tone.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/halcyra-XXXXXX.mp3"));
        QVERIFY(file.open());
        file.write(test::testData(QStringLiteral("audio/tone_6s.mp3")));
        // Flushed so the player reads the whole tone from disk rather than a partly written file.
        file.flush();
        MpvAudioPlayer player(MpvPlayerOptions{.audioOutput = "null", .networkTimeout = std::chrono::seconds(15)});
        player.play();
        test::awaitTask(player.open(QUrl::fromLocalFile(file.fileName()), {.live = false, .timeLimit = {}, .startAt = {}}));
        // The first station must really be loaded and Ready before it is paused.
        QTRY_COMPARE(player.processingState(), AudioPlayer::ProcessingState::Ready);
        player.pause();
        QVERIFY_THROWS_EXCEPTION(ArgumentError, test::awaitTask(player.open(QUrl(QStringLiteral("mms://127.0.0.1/station")),
                                                                            {.live = true, .timeLimit = {}, .startAt = {}})));
        // The refusal unloads the paused file too, not only the new open.
        QCOMPARE(player.processingState(), AudioPlayer::ProcessingState::Idle);
        QSignalSpy positions(&player, &AudioPlayer::positionChanged);
        // play() after the refusal must not bring back the old file: for 1.5 s the state stays
        // Idle and no position update arrives.
        player.play();
        QTest::qWait(1500);
        QCOMPARE(player.processingState(), AudioPlayer::ProcessingState::Idle);
        QCOMPARE(positions.size(), 0);
    }
};

QTEST_GUILESS_MAIN(MpvPiecesTest)
#include "mpv_pieces_test.moc"
