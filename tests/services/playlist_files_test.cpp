// Station lists as M3U and PLS files: what an import makes of each entry, hostile files,
// and files written by export read back the same.
#include "services/playlist_address.h"
#include "services/playlist_reader.h"
#include "services/playlist_writer.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;

namespace {
// "1 added: Title <address>", "2 duplicate: <address> (why)", "3 refused: <address> (why)"
QStringList describe(const PlaylistReading &reading)
{
    QStringList lines;
    // Rows keep the reader's order, so the result compares position by position with a table's
    // expected strings. An added row shows the parsed title and address. A duplicate or refused
    // row shows the address text as the reader reports it, followed by the reader's reason.
    for (const PlaylistRow &row : reading.rows) {
        switch (row.outcome) {
        case PlaylistRow::Outcome::added:
            // FullyEncoded keeps the expected text fixed whatever QUrl's default display form
            // would be; for example, a space in a path shows as %20.
            lines << u"%1 added: %2 <%3>"_qs.arg(row.number).arg(row.entry.title, row.entry.address.toString(QUrl::FullyEncoded));
            break;
        case PlaylistRow::Outcome::duplicate:
            lines << u"%1 duplicate: %2 (%3)"_qs.arg(row.number).arg(row.address, row.reason);
            break;
        case PlaylistRow::Outcome::refused:
            lines << u"%1 refused: %2 (%3)"_qs.arg(row.number).arg(row.address, row.reason);
            break;
        }
    }
    return lines;
}

// Builds an extended M3U with count distinct loopback addresses titled Station 0 to Station
// count-1, so no entry is a duplicate of another. For count 2 the result is a header line followed
// by two pairs of an #EXTINF line and an address line.
QByteArray manyEntries(int count)
{
    QByteArray m3u = "#EXTM3U\n";
    for (int i = 0; i < count; ++i)
        m3u += "#EXTINF:-1,Station " + QByteArray::number(i) + "\nhttp://127.0.0.1:8787/demo/s" + QByteArray::number(i) + "\n";
    return m3u;
}
} // namespace

class PlaylistFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the raw file bytes, the error text expected (empty for none) and one
    // described line per entry, in describe's format.
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("rows");
        QTest::addRow("extended M3U") << QByteArray("#EXTM3U\n#EXTINF:-1,Lofi Demo\nhttp://127.0.0.1:8787/demo/lofi\n"
                                                    "#EXTINF:-1,Jazz\nhttps://radio.example/jazz.mp3\n")
                                      << QString()
                                      << QStringList{u"1 added: Lofi Demo <http://127.0.0.1:8787/demo/lofi>"_qs,
                                                     u"2 added: Jazz <https://radio.example/jazz.mp3>"_qs};
        // Without titles, the host of each address becomes the title. Blank lines and the
        // surrounding spaces are skipped, and the second address is still numbered 2.
        QTest::addRow("plain M3U: no header, no titles, the host names it")
                << QByteArray("http://radio.example:8000/live\n\n  https://other.example/a  \n") << QString()
                << QStringList{u"1 added: radio.example <http://radio.example:8000/live>"_qs,
                               u"2 added: other.example <https://other.example/a>"_qs};
        // Entries follow the number after the key, not line order: File2 comes first in the file
        // but is row 2. Keys match whatever their case. NumberOfEntries, Length and Version add no
        // rows.
        QTest::addRow("PLS, numbers out of order, keys in any case")
                << QByteArray("[playlist]\nNumberOfEntries=2\ntitle2=Second\nFILE2=http://b.example/\nFile1=http://a.example/\n"
                              "Title1=First\nLength1=-1\nVersion=2\n")
                << QString() << QStringList{u"1 added: First <http://a.example/>"_qs, u"2 added: Second <http://b.example/>"_qs};
        // When File1 appears twice, the first value wins, so a later line cannot replace an entry
        // that was already given.
        QTest::addRow("PLS: a number given twice keeps its first line")
                << QByteArray("[Playlist]\nFile1=http://a.example/\nFile1=http://evil.example/\nTitle1=A\n") << QString()
                << QStringList{u"1 added: A <http://a.example/>"_qs};
        QTest::addRow("CRLF line ends") << QByteArray("#EXTM3U\r\n#EXTINF:-1,Lofi\r\nhttp://a.example/s\r\n") << QString()
                                        << QStringList{u"1 added: Lofi <http://a.example/s>"_qs};
        // Lines ended by a bare CR must still split, here in a PLS file.
        QTest::addRow("CR line ends") << QByteArray("[playlist]\rFile1=http://a.example/s\rTitle1=Lofi\r") << QString()
                                      << QStringList{u"1 added: Lofi <http://a.example/s>"_qs};
        // The byte order mark must not stop the header being recognised, and the bytes after it
        // must come out as the title in the expected row.
        QTest::addRow("UTF-8 with a byte order mark") << QByteArray("\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,Sigur R\xC3\xB3s\nhttp://a.example/\n")
                                                      << QString() << QStringList{u"1 added: Sigur Rós <http://a.example/>"_qs};
        // WriteBom puts a byte order mark before the UTF-16LE text, so this row feeds a file that
        // announces its encoding that way, with CRLF line ends.
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        QTest::addRow("UTF-16 with a byte order mark") << QByteArray(utf16.encode(u"[playlist]\r\nFile1=http://a.example/\r\nTitle1=Café\r\n"))
                                                       << QString() << QStringList{u"1 added: Café <http://a.example/>"_qs};
        // No header, and a title byte that is not valid UTF-8. The expected title shows the line
        // being read as Latin-1 instead.
        QTest::addRow("Latin-1 of an older M3U") << QByteArray("#EXTINF:-1,Caf\xE9 del Mar\nhttp://a.example/\n") << QString()
                                                 << QStringList{u"1 added: Café del Mar <http://a.example/>"_qs};
        // Commas inside quoted attribute values must not end the attribute list. The title starts
        // after the first comma outside quotes and may hold a comma of its own.
        QTest::addRow("attributes with commas before the title")
                << QByteArray("#EXTINF:-1 tvg-logo=\"http://x/a,b.png\" group-title=\"Jazz, Soul\",Smooth, Jazz\nhttp://a.example/\n")
                << QString() << QStringList{u"1 added: Smooth, Jazz <http://a.example/>"_qs};
        // A refusal does not stop the read: the ninth line is still added after eight refusals.
        // Each reason names the kind of problem, and for other schemes it adds the scheme in
        // parentheses.
        QTest::addRow("paths and other schemes refused with the reason")
                << QByteArray("music/song.mp3\n../list.m3u\nC:\\Music\\song.mp3\nfile:///home/me/song.mp3\nrtsp://a.example/live\n"
                              "mms://a.example/live\njavascript:alert(1)\nhttp:///stream\nhttp://a.example/ok\n")
                << QString()
                << QStringList{u"1 refused: music/song.mp3 (a file path, not a web address)"_qs,
                               u"2 refused: ../list.m3u (a file path, not a web address)"_qs,
                               u"3 refused: C:\\Music\\song.mp3 (a file path, not a web address)"_qs,
                               u"4 refused: file:///home/me/song.mp3 (a file on this computer, not a web address)"_qs,
                               u"5 refused: rtsp://a.example/live (not an http or https address (rtsp))"_qs,
                               u"6 refused: mms://a.example/live (not an http or https address (mms))"_qs,
                               u"7 refused: javascript:alert(1) (not an http or https address (javascript))"_qs,
                               u"8 refused: http:///stream (the address has no host)"_qs,
                               u"9 added: a.example <http://a.example/ok>"_qs};
        // The address is the prefix plus maximumLength characters, so it is over the limit
        // whatever that limit is. The expected row shows only its first 200 characters.
        const QByteArray longAddress = "http://a.example/" + QByteArray(PlaylistAddress::maximumLength, 'x');
        // The reason text states 2048, so this row only passes while
        // PlaylistAddress::maximumLength equals 2048.
        QTest::addRow("an address longer than the service keeps")
                << longAddress + '\n' << QString()
                << QStringList{u"1 refused: "_qs + QString::fromLatin1(longAddress.left(200)) + u" (the address is longer than 2048 characters)"_qs};
        QTest::addRow("duplicates in the file and of one's own stations")
                << QByteArray("http://mine.example/live\nHTTP://A.example:80/s\nhttp://a.example/s\nhttp://a.example/s#x\nhttp://a.example/t\n")
                << QString()
                << QStringList{u"1 duplicate: http://mine.example/live (already one of your stations)"_qs,
                               u"2 added: a.example <http://a.example:80/s>"_qs,
                               u"3 duplicate: http://a.example/s (already earlier in this file)"_qs,
                               u"4 duplicate: http://a.example/s#x (already earlier in this file)"_qs,
                               u"5 added: a.example <http://a.example/t>"_qs};
        // The escape and bell characters are dropped from the title, while the printable text
        // around them stays.
        QTest::addRow("control characters in a title") << QByteArray("#EXTINF:-1,Evil\x1B[31m \x07Title\nhttp://a.example/\n") << QString()
                                                       << QStringList{u"1 added: Evil [31m Title <http://a.example/>"_qs};
        // The explicit length of 20 keeps the embedded zero bytes; the constructor without a
        // length would stop at the first one.
        QTest::addRow("binary data") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20)
                                     << u"The file is not a playlist: it holds binary data"_qs << QStringList{};
        // Text that holds an address but has neither an M3U nor a PLS shape gets an error and no
        // rows.
        QTest::addRow("a web page") << QByteArray("<!DOCTYPE html><html><body>http://a.example/</body></html>")
                                    << u"The file is not an M3U or PLS playlist"_qs << QStringList{};
        QTest::addRow("an empty file") << QByteArray() << u"The playlist has no entries"_qs << QStringList{};
        // Header and #EXTINF lines with no address after them give the same error as an empty
        // file, not an empty row list without an error.
        QTest::addRow("only comments") << QByteArray("#EXTM3U\n#EXTINF:-1,Nothing follows\n") << u"The playlist has no entries"_qs
                                       << QStringList{};
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        QFETCH(QStringList, rows);
        // The set holds keys made by PlaylistAddress::key, not raw address text, so the duplicates
        // row's first line must match by key.
        const QSet<QString> mine{PlaylistAddress::key(QUrl(u"http://mine.example/live"_qs))};
        const PlaylistReading reading = PlaylistReader::read(file, mine);
        // Every row checks both the error and the rows, so a file that fails must also produce no
        // rows.
        QCOMPARE(reading.error, error);
        QCOMPARE(describe(reading), rows);
    }

    void manyEntries_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("refused");
        // At 10,000 entries every one is added and nothing is refused.
        QTest::addRow("10,000 entries are all read") << 10000 << 10000 << 0;
        // 10,500 entries give 10,000 added and a single refused row, not 500 of them: the cut is
        // reported once.
        QTest::addRow("more are cut with one row saying so") << 10500 << 10000 << 1;
    }
    void manyEntries()
    {
        QFETCH(int, entries);
        QFETCH(int, added);
        QFETCH(int, refused);
        // Read without an own-stations set, so no row can be a duplicate of one's own stations.
        const PlaylistReading reading = PlaylistReader::read(::manyEntries(entries));
        QCOMPARE(reading.count(PlaylistRow::Outcome::added), added);
        QCOMPARE(reading.count(PlaylistRow::Outcome::refused), refused);
        // The last added title is Station added-1, for example Station 9999. This shows the first
        // entries are the ones kept when the list is cut.
        QCOMPARE(reading.added().constLast().title, u"Station %1"_qs.arg(added - 1));
        // The summary counts the outcomes, so the one refused row shows up as "1 refused".
        QCOMPARE(reading.summary(), u"%1 added, 0 skipped as duplicate, %2 refused"_qs.arg(added).arg(refused));
    }

    void filesThatAreNotStationLists_data()
    {
        QTest::addColumn<QString>("path"); // empty: a file the test writes, one byte over the limit
        QTest::addColumn<QString>("error");
        // A written file one byte over maximumFileBytes, so the limit itself is exactly what is
        // tested.
        QTest::addRow("huge") << QString() << u"The file is too large for a station list"_qs;
        // /dev/zero is a device that never reaches its end, so it must be refused as not a file
        // rather than read.
        QTest::addRow("a device that never ends") << u"/dev/zero"_qs << u"Not a file"_qs;
        QTest::addRow("missing") << u"/nonexistent/list.m3u"_qs << u"The file does not exist"_qs;
    }
    void filesThatAreNotStationLists()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);
        // Made for every row but written to only by the huge row. It is removed when the function
        // returns, after readFile has run.
        QTemporaryDir dir;
        if (path.isEmpty()) {
            path = dir.filePath(u"huge.m3u"_qs);
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // resize sets the length directly, so no write loop over maximumFileBytes + 1 bytes is
            // needed.
            QVERIFY(huge.resize(PlaylistReader::maximumFileBytes + 1));
        }
        QCOMPARE(PlaylistReader::readFile(path).error, error);
    }

    void roundTrips_data()
    {
        QTest::addColumn<int>("format");
        // Kept as an int in the column and cast back to PlaylistWriter::Format in the test.
        QTest::addRow("M3U") << int(PlaylistWriter::Format::m3u);
        QTest::addRow("PLS") << int(PlaylistWriter::Format::pls);
    }
    void roundTrips()
    {
        QFETCH(int, format);
        // The stations put format delimiters (=, comma, #, quotes), a space and a query in the
        // address, non-ASCII text and an IPv6 host through export and back.
        const QList<PlaylistEntry> stations{
                {.title = u"Lofi Demo"_qs, .address = QUrl(u"http://127.0.0.1:8787/demo/lofi"_qs)},
                {.title = u"Title=with, delimiters #1 \"quoted\""_qs, .address = QUrl(u"https://radio.example/a b?x=1&y=2"_qs)},
                {.title = u"Sigur Rós 🎵"_qs, .address = QUrl(u"http://[::1]:8000/stream"_qs)},
        };
        const QByteArray file = PlaylistWriter::write(stations, PlaylistWriter::Format(format));
        const PlaylistReading reading = PlaylistReader::read(file);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        // The comparison is in order and covers both fields, so export keeps the order and import
        // recovers each title and address as given.
        QCOMPARE(reading.added(), stations);
    }

    // A title is written on one line: a line break in it cannot smuggle in an entry.
    void titlesCannotAddEntries_data() { roundTrips_data(); }
    void titlesCannotAddEntries()
    {
        QFETCH(int, format);
        const QList<PlaylistEntry> stations{
                {.title = u"Evil\nhttp://attacker.example/\r\nFile9=http://attacker.example/"_qs, .address = QUrl(u"http://a.example/"_qs)}};
        const PlaylistReading reading = PlaylistReader::read(PlaylistWriter::write(stations, PlaylistWriter::Format(format)));
        // rows counts every outcome, so not even a refused or duplicate row may come from the
        // title's lines.
        QCOMPARE(reading.rows.size(), 1);
        QCOMPARE(reading.added().constFirst().address, QUrl(u"http://a.example/"_qs));
    }

    void formatForFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format"); // -1: none
        QTest::addRow("m3u") << u"stations.m3u"_qs << int(PlaylistWriter::Format::m3u);
        // Extension matching ignores case and takes m3u8 as M3U.
        QTest::addRow("m3u8, upper case") << u"STATIONS.M3U8"_qs << int(PlaylistWriter::Format::m3u);
        // Only the last extension counts, so my.stations.pls is PLS.
        QTest::addRow("pls") << u"my.stations.pls"_qs << int(PlaylistWriter::Format::pls);
        QTest::addRow("neither") << u"stations.txt"_qs << -1;
    }
    void formatForFileName()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        const auto found = PlaylistWriter::formatForFileName(name);
        // An empty optional is mapped to -1 so it can be compared with the table's "none" value.
        QCOMPARE(found ? int(*found) : -1, format);
    }
};

QTEST_GUILESS_MAIN(PlaylistFilesTest)
#include "playlist_files_test.moc"
