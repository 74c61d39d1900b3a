// Reading the mirror's HLS media playlist: segments, sequence numbers, durations, and a
// clear error for anything that is not a media playlist.
#include "core/errors.h"
#include "services/hls_playlist.h"

#include "test_data.h"

#include <QFile>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {
const QUrl playlistAddress(QStringLiteral("http://127.0.0.1:8080/api/radio/hls/k1/index.m3u8"));
} // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies the named rows that the
// slot of the same name without the suffix runs once per row.
class HlsPlaylistTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheMirrorsPlaylist()
    {
        // The fixture comes through testData, so these numbers describe that file: target duration
        // 6, media sequence 41 and four segments numbered 41 to 44.
        const HlsMediaPlaylist playlist = HlsMediaPlaylist::parse(testData(QStringLiteral("hls/mirror_live.m3u8")), playlistAddress);
        QCOMPARE(playlist.targetDurationSec, 6.0);
        QCOMPARE(playlist.mediaSequence, 41);
        QVERIFY(!playlist.ended);
        QCOMPARE(playlist.segments.size(), 4);
        // The whole first segment is compared at once, which needs HlsSegment to support equality.
        // The expected address shows the relative name joined to playlistAddress.
        QCOMPARE(playlist.segments.first(), (HlsSegment{.sequence = 41, .durationSec = 6.0,
                                                        .address = QUrl(QStringLiteral("http://127.0.0.1:8080/api/radio/hls/k1/seg41.ts"))}));
        QCOMPARE(playlist.segments.last().sequence, 44);
        QCOMPARE(playlist.segments.at(2).durationSec, 5.976);
        // totalSec adds the listed durations, including the 5.976 of the third segment, and the
        // fixture's four durations come to 24.0.
        QCOMPARE(playlist.totalSec(), 24.0);
    }

    void readsVariants_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("segments");
        QTest::addColumn<qint64>("firstSequence");
        QTest::addColumn<QString>("lastAddress");
        QTest::addColumn<bool>("ended");
        // Without #EXT-X-MEDIA-SEQUENCE, numbering starts at 0.
        QTest::addRow("no media sequence: 0") << QByteArray("#EXTM3U\n#EXTINF:4,\na.aac\n") << 1 << qint64(0)
                                             << "http://127.0.0.1:8080/api/radio/hls/k1/a.aac" << false;
        // CRLF line ends, a title after the comma and an unrecognised tag are all accepted.
        // Numbering starts at 7, so the two segments are 7 and 8.
        QTest::addRow("CRLF, titles, unknown tags") << QByteArray("#EXTM3U\r\n#EXT-X-MEDIA-SEQUENCE:7\r\n#EXT-X-PROGRAM-DATE-TIME:2026-01-01T00:00:00Z\r\n"
                                                                  "#EXTINF:6.0,Some title\r\nx.ts\r\n#EXTINF:6,\r\ny.ts\r\n")
                                                    << 2 << qint64(7) << "http://127.0.0.1:8080/api/radio/hls/k1/y.ts" << false;
        // An absolute address is kept as written, a rooted one takes the playlist's host, and
        // #EXT-X-ENDLIST sets ended.
        QTest::addRow("absolute and rooted addresses, ended") << QByteArray("#EXTM3U\n#EXTINF:2,\nhttp://cdn.example/s/1.ts\n#EXTINF:2,\n/other/2.ts\n#EXT-X-ENDLIST\n")
                                                              << 2 << qint64(0) << "http://127.0.0.1:8080/other/2.ts" << true;
        // A header with tags but no segment parses to an empty list rather than throwing.
        // lastAddress is left empty because the check below is skipped for it.
        QTest::addRow("no segments yet") << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:6\n") << 0 << qint64(0) << QString() << false;
    }
    void readsVariants()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, segments);
        QFETCH(qint64, firstSequence);
        QFETCH(QString, lastAddress);
        QFETCH(bool, ended);
        const HlsMediaPlaylist playlist = HlsMediaPlaylist::parse(body, playlistAddress);
        QCOMPARE(playlist.segments.size(), segments);
        QCOMPARE(playlist.ended, ended);
        // first() and last() need a non-empty list, so these rows are only checked when segments
        // are expected.
        if (segments > 0) {
            QCOMPARE(playlist.segments.first().sequence, firstSequence);
            QCOMPARE(playlist.segments.last().address.toString(), lastAddress);
        }
    }

    // The window a speaker can move in, and the segments counted before the first cast.
    void theWindowIsTheSumOfItsSegments_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("segments");
        // The loop runs n from 7 to 12: six segments of 6.0 s numbered from 7, for 36.0 s in
        // total.
        QByteArray six = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:7\n";
        for (int n = 7; n < 13; ++n)
            six += "#EXTINF:6.0,\nseg" + QByteArray::number(n) + ".ts\n";
        QTest::addRow("six segments of 6.0 s") << six << 36.0 << 6;
        // " 4.5 " with spaces and no comma, plus "2", gives 4.5 + 2 = 6.5.
        QTest::addRow("no comma, spaces, CRLF") << QByteArray("#EXTM3U\r\n#EXTINF: 4.5 \r\na.ts\r\n#EXTINF:2\r\nb.ts\r\n") << 6.5 << 2;
        // Only the text before the first comma is read as the duration, so the commas in the title
        // do not matter.
        QTest::addRow("title after the comma") << QByteArray("#EXTM3U\n#EXTINF:10.0,Artist - Title, more\na.ts\n") << 10.0 << 1;
        // "#EXTINF:9," inside another tag's line is not counted, so only the 1-second segment
        // remains.
        QTest::addRow("tag only at a line's start") << QByteArray("#EXTM3U\n#EXT-X-X:#EXTINF:9,\n#EXTINF:1,\na.ts\n") << 1.0 << 1;
        // A trailing #EXTINF with no address line after it adds neither a segment nor its 6 s, so
        // the total stays 6.0 rather than 12.0.
        QTest::addRow("a duration without its segment yet") << QByteArray("#EXTM3U\n#EXTINF:6,\na.ts\n#EXTINF:6,\n") << 6.0 << 1;
        QTest::addRow("no segments") << QByteArray("#EXTM3U\n") << 0.0 << 0;
    }
    void theWindowIsTheSumOfItsSegments()
    {
        QFETCH(QByteArray, body);
        QFETCH(double, seconds);
        QFETCH(int, segments);
        const HlsMediaPlaylist playlist = HlsMediaPlaylist::parse(body, playlistAddress);
        QCOMPARE(playlist.totalSec(), seconds);
        QCOMPARE(playlist.segments.size(), segments);
    }

    // The newest segment, which the stall watch follows, is the last one listed.
    void theNewestSegmentIsTheLastOneListed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("newest");
        QTest::addRow("mirror playlist") << testData(QStringLiteral("hls/mirror_live.m3u8"))
                                         << "http://127.0.0.1:8080/api/radio/hls/k1/seg44.ts";
        QTest::addRow("CRLF and blanks trimmed") << QByteArray("#EXTM3U\r\n#EXTINF:6,\r\n  a.ts  \r\n\r\n")
                                                 << "http://127.0.0.1:8080/api/radio/hls/k1/a.ts";
        QTest::addRow("absolute segment address") << QByteArray("#EXTM3U\n#EXTINF:6,\nhttp://h/x/9.aac\n#EXT-X-ENDLIST\n")
                                                  << "http://h/x/9.aac";
    }
    void theNewestSegmentIsTheLastOneListed()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, newest);
        const HlsMediaPlaylist playlist = HlsMediaPlaylist::parse(body, playlistAddress);
        // Checked first so that last() below is never called on an empty list.
        QVERIFY(!playlist.segments.isEmpty());
        QCOMPARE(playlist.segments.last().address.toString(), newest);
    }

    void refusesWhatIsNotAMediaPlaylist_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("an HTML page") << QByteArray("<html><body>Not found</body></html>");
        QTest::addRow("empty") << QByteArray();
        // A master playlist, which lists variant streams instead of segments, is refused.
        QTest::addRow("a master playlist") << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\nlow/index.m3u8\n");
        QTest::addRow("a segment without EXTINF") << QByteArray("#EXTM3U\na.ts\n");
        QTest::addRow("a duration that is not a number") << QByteArray("#EXTM3U\n#EXTINF:abc,\na.ts\n");
        QTest::addRow("a negative duration") << QByteArray("#EXTM3U\n#EXTINF:-6,\na.ts\n");
        // "inf" is refused as a duration, just like a word or a negative number.
        QTest::addRow("an endless duration") << QByteArray("#EXTM3U\n#EXTINF:inf,\na.ts\n");
        // Segment lines are refused when the #EXTM3U header is missing.
        QTest::addRow("segment lines without the header") << QByteArray("#EXTINF:6,\nhttp://h/x/9.aac\n#EXT-X-ENDLIST\n");
        QTest::addRow("a negative sequence") << QByteArray("#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:-1\n#EXTINF:6,\na.ts\n");
    }
    void refusesWhatIsNotAMediaPlaylist()
    {
        QFETCH(QByteArray, body);
        // Each row must throw FormatError, not return an empty playlist.
        QVERIFY_THROWS_EXCEPTION(FormatError, HlsMediaPlaylist::parse(body, playlistAddress));
    }
};

QTEST_GUILESS_MAIN(HlsPlaylistTest)
#include "hls_playlist_test.moc"
