// A mirror's sliding window and the playlists made from it, and the mirror keys.
#include "radio/hls_mirrors.h"
#include "radio/hls_playlist.h"

#include <QFile>
#include <QTest>

using namespace halcyra::server;

namespace {

// Builds one segment per length with consecutive sequence numbers from first, none flagged as a
// discontinuity; segments(3, {2, 2}) gives sequences 3 and 4, two seconds each.
QList<HlsSegment> segments(qint64 first, const QList<double> &seconds)
{
    QList<HlsSegment> list;
    for (const double length : seconds)
        list << HlsSegment{.sequence = first++, .seconds = length, .discontinuity = false};
    return list;
}

// Keeps every line that is neither empty nor a tag starting with '#'. In these playlists that
// leaves the segment addresses, in playlist order.
QStringList segmentLines(const QByteArray &playlist)
{
    QStringList lines;
    for (const QByteArray &line : playlist.split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            lines << QString::fromUtf8(line);
    }
    return lines;
}

} // namespace

class ServerHlsPlaylistTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The inline playlist below offers a key file, a temporary file and an entry whose duration is
    // not a number. Each is refused, so the whole result is empty.
    void readsFfmpegsPlaylist()
    {
        QFile file(QStringLiteral(HALCYRA_SERVER_TEST_DATA "/hls/ffmpeg_playlist.m3u8"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<HlsSegment> listed = parseFfmpegPlaylist(file.readAll());
        QCOMPARE(listed.size(), 4);
        QCOMPARE(listed.first().sequence, 17);
        QCOMPARE(listed.first().seconds, 2.011422);
        QCOMPARE(listed.last().sequence, 20);
        // Lines that are not our segment files are never taken.
        QVERIFY(parseFfmpegPlaylist("#EXTINF:2,\n../mirror.key\n#EXTINF:2,\nseg1.ts.tmp\n#EXTINF:x,\nseg2.ts\n").isEmpty());
    }

    // Traced with a 6 s window: seg0 to seg2 fill it exactly, so the first add retires nothing and
    // the next expected sequence is 3. Sending 1 and 2 again falls below that and changes nothing.
    // Adding 3 and 4 makes 10 s, so 0 and 1 are retired and returned, leaving 2 to 4 at 6 s. The
    // render reports that as media sequence 2 with a target duration of 2.
    void windowSlidesAndKeepsSequences()
    {
        HlsWindow window(6);
        QVERIFY(window.add(segments(0, {2, 2, 2}), true).isEmpty());
        QCOMPARE(window.nextSequence(), 3);
        window.add(segments(1, {2, 2}), false); // seen already: ignored
        QCOMPARE(window.size(), 3);
        const QList<HlsSegment> left = window.add(segments(3, {2, 2}), false);
        QCOMPARE(left.size(), 2);
        QCOMPARE(left.first().sequence, 0);
        QCOMPARE(window.seconds(), 6.0);
        // Each segment line is the base address followed by the file name, and a live window is
        // rendered without an end tag.
        const QByteArray playlist = window.render(QStringLiteral("https://svc.example/api/radio/hls/k/"));
        QVERIFY(playlist.startsWith("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:2\n"));
        QCOMPARE(segmentLines(playlist),
                 QStringList({QStringLiteral("https://svc.example/api/radio/hls/k/seg2.ts"),
                              QStringLiteral("https://svc.example/api/radio/hls/k/seg3.ts"),
                              QStringLiteral("https://svc.example/api/radio/hls/k/seg4.ts")}));
        QVERIFY(!playlist.contains("ENDLIST"));
    }

    // A restarted ffmpeg's first segment carries a discontinuity; once it is the oldest, the
    // discontinuity sequence counts it instead.
    void restartIsADiscontinuity()
    {
        // With a 4 s window: the first add goes into an empty window and gets no tag even though
        // its flag is set. The second batch's flag puts the tag before seg2.
        HlsWindow window(4);
        window.add(segments(0, {2, 2}), true);
        window.add(segments(2, {2}), true);
        // An empty base leaves bare file names such as seg2.ts.
        QByteArray playlist = window.render({});
        QCOMPARE(playlist.count("#EXT-X-DISCONTINUITY\n"), 1);
        QVERIFY(playlist.contains("#EXT-X-DISCONTINUITY\n#EXTINF:2.000,\nseg2.ts\n"));
        // seg3 makes 8 s, so seg0 and seg1 leave. seg2, now the oldest, loses its tag, and the
        // discontinuity sequence becomes 1 instead.
        window.add(segments(3, {2}), false);
        playlist = window.render({});
        QVERIFY(playlist.contains("#EXT-X-MEDIA-SEQUENCE:2\n#EXT-X-DISCONTINUITY-SEQUENCE:1\n"));
        QCOMPARE(playlist.count("#EXT-X-DISCONTINUITY\n"), 0);
    }

    // The five segments below last 2, 2, 1.99, 2 and 2 s. A row leaves out the newest segments its
    // back covers, or falls just short of: 3.9 still leaves out two 2 s segments (4 s), 6.0 leaves
    // out seg2 to seg4 (5.99 s), and 1.5 leaves out none. However large back is, the oldest
    // segment stays.
    void behindLiveLeavesOutTheNewestSeconds_data()
    {
        QTest::addColumn<double>("back");
        QTest::addColumn<QStringList>("listed");
        const QStringList all{QStringLiteral("seg0.ts"), QStringLiteral("seg1.ts"), QStringLiteral("seg2.ts"),
                              QStringLiteral("seg3.ts"), QStringLiteral("seg4.ts")};
        QTest::newRow("live") << 0.0 << all;
        QTest::newRow("less than a segment") << 1.5 << all;
        QTest::newRow("one segment") << 2.0 << all.mid(0, 4);
        QTest::newRow("just under two segments") << 3.9 << all.mid(0, 3);
        QTest::newRow("three segments") << 6.0 << all.mid(0, 2);
        QTest::newRow("the whole window keeps the oldest") << 10.0 << all.mid(0, 1);
        QTest::newRow("beyond the window") << 1000.0 << all.mid(0, 1);
    }
    void behindLiveLeavesOutTheNewestSeconds()
    {
        QFETCH(double, back);
        QFETCH(QStringList, listed);
        HlsWindow window(600);
        window.add({HlsSegment{0, 2, false}, HlsSegment{1, 2, false}, HlsSegment{2, 1.99, false},
                    HlsSegment{3, 2, false}, HlsSegment{4, 2, false}},
                   false);
        const QByteArray playlist = window.render({}, back);
        QCOMPARE(segmentLines(playlist), listed);
        // Leaving out the newest segments does not move the media sequence, which still names the
        // oldest kept segment, seg0.
        QVERIFY(playlist.contains("#EXT-X-MEDIA-SEQUENCE:0\n"));
    }

    // The rows that expect an empty string are addresses the normaliser refuses: an ftp address
    // and one with no host.
    void addressesAreNormalised_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("as is") << "http://radio.example/live" << "http://radio.example/live";
        QTest::newRow("case of scheme and host") << "HTTP://Radio.Example/live" << "http://radio.example/live";
        QTest::newRow("default port") << "http://radio.example:80/live" << "http://radio.example/live";
        QTest::newRow("https default port") << "https://radio.example:443/live" << "https://radio.example/live";
        QTest::newRow("other port kept") << "http://radio.example:8000/live" << "http://radio.example:8000/live";
        QTest::newRow("fragment dropped") << "http://radio.example/live#x" << "http://radio.example/live";
        QTest::newRow("dot segments") << "http://radio.example/a/../live" << "http://radio.example/live";
        QTest::newRow("no path") << "http://radio.example" << "http://radio.example/";
        QTest::newRow("query kept") << "http://radio.example/live?q=1" << "http://radio.example/live?q=1";
        QTest::newRow("path case kept") << "http://radio.example/Live" << "http://radio.example/Live";
        QTest::newRow("final dot of the host") << "http://radio.example./live" << "http://radio.example/live";
        QTest::newRow("empty query") << "http://radio.example/live?" << "http://radio.example/live";
        QTest::newRow("needless escapes") << "http://radio.example/%6Cive" << "http://radio.example/live";
        QTest::newRow("empty user info") << "http://@radio.example/live" << "http://radio.example/live";
        QTest::newRow("not http") << "ftp://radio.example/live" << "";
        QTest::newRow("no host") << "http:///live" << "";
    }
    void addressesAreNormalised()
    {
        QFETCH(QString, address);
        QFETCH(QString, normalised);
        QCOMPARE(HlsMirrors::normalised(QUrl(address, QUrl::StrictMode)).toString(), normalised);
    }

    // A key is expected to depend on both the address and the secret, and to repeat for equal
    // inputs. isKey must refuse a parent-directory name, an uppercase hexadecimal text, the key
    // with a character added or removed, and the empty string.
    void keysAreStableSecretAndPathSafe()
    {
        const QUrl address(QStringLiteral("http://radio.example/live"));
        const QString key = HlsMirrors::keyFor(address, "secret one");
        QVERIFY(HlsMirrors::isKey(key));
        QCOMPARE(HlsMirrors::keyFor(address, "secret one"), key);
        QVERIFY(HlsMirrors::keyFor(address, "secret two") != key);
        QVERIFY(HlsMirrors::keyFor(QUrl(QStringLiteral("http://radio.example/live2")), "secret one") != key);
        const QStringList notKeys{QStringLiteral(".."), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), key + u'0',
                                  key.left(31), QString()};
        for (const QString &text : notKeys)
            QVERIFY2(!HlsMirrors::isKey(text), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(ServerHlsPlaylistTest)
#include "server_hls_playlist_test.moc"
