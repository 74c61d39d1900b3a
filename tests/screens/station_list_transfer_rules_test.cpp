// The rules of importing and exporting one's stations, apart from files and the service.
#include "screens/stations/station_list_transfer.h"

#include <QTest>

using namespace halcyra;

class StationListTransferRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Names ending in .m3u, .m3u8 or .pls, in any case, are kept as picked; any other name gets
    // .m3u appended, even after another ending such as .txt.
    void theExportedFileIsAlwaysAPlaylist_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("path");
        QTest::addRow("m3u") << "/home/a/radio.m3u" << "/home/a/radio.m3u";
        QTest::addRow("m3u8") << "/home/a/radio.m3u8" << "/home/a/radio.m3u8";
        QTest::addRow("pls, upper case") << "/home/a/RADIO.PLS" << "/home/a/RADIO.PLS";
        QTest::addRow("no ending") << "/home/a/radio" << "/home/a/radio.m3u";
        QTest::addRow("another ending") << "/home/a/radio.txt" << "/home/a/radio.txt.m3u";
    }
    void theExportedFileIsAlwaysAPlaylist()
    {
        QFETCH(QString, picked);
        QFETCH(QString, path);
        QCOMPARE(stationtransfer::exportPath(picked), path);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Result texts use the file name without its folders, and "station" is singular only for a
        // count of 1.
        QTest::addRow("one saved") << stationtransfer::exportResult(1, QStringLiteral("/a/b/mine.pls")) << "1 station saved to mine.pls";
        QTest::addRow("many saved") << stationtransfer::exportResult(12, QStringLiteral("/a/b/mine.m3u")) << "12 stations saved to mine.m3u";
        // Progress counts the current entry against the total and ends in a single ellipsis
        // character, not three dots.
        QTest::addRow("progress") << stationtransfer::progressText(3, 40) << "Importing 3 of 40\u2026";
    }
    void texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // The first refusal's reason is named; the summary alone when nothing was refused.
    void theImportResultNamesTheFirstRefusal()
    {
        // Entry 2 is the first refusal, so its reason is the one named; after the two refused rows
        // are removed the summary ends without brackets, and once an error is set it replaces the
        // whole summary.
        PlaylistReading reading;
        reading.rows = {{.number = 1, .outcome = PlaylistRow::Outcome::added},
                        {.number = 2, .outcome = PlaylistRow::Outcome::refused, .reason = QStringLiteral("not a web address")},
                        {.number = 3, .outcome = PlaylistRow::Outcome::refused, .reason = QStringLiteral("HTTP 422")}};
        QCOMPARE(stationtransfer::importResult(reading),
                 QStringLiteral("1 added, 0 skipped as duplicate, 2 refused (entry 2: not a web address)"));
        reading.rows.removeLast();
        reading.rows.removeLast();
        QCOMPARE(stationtransfer::importResult(reading), QStringLiteral("1 added, 0 skipped as duplicate, 0 refused"));
        reading.error = QStringLiteral("The file is not a playlist.");
        QCOMPARE(stationtransfer::importResult(reading), QStringLiteral("The file is not a playlist."));
    }

    void anImportedEntryBecomesAStationAndBack()
    {
        // The space in the query is percent-encoded when the address becomes the station's url
        // text, as the 1%202 check shows.
        const PlaylistEntry entry{.title = QStringLiteral("Jazz & Blues"), .address = QUrl(QStringLiteral("https://radio.invalid/jazz?x=1 2"))};
        const RadioStation station = stationtransfer::stationFor(entry, QStringLiteral("id-1"));
        QCOMPARE(station.stationuuid, QStringLiteral("id-1"));
        QCOMPARE(station.name, entry.title);
        QCOMPARE(station.url, QStringLiteral("https://radio.invalid/jazz?x=1%202"));
        // Turning the station back gives one entry with the same title and the address parsed from
        // the stored url, so title and address survive the round trip.
        QCOMPARE(stationtransfer::entriesFor({station}), (QList<PlaylistEntry>{{entry.title, QUrl(station.url)}}));
    }
};

QTEST_GUILESS_MAIN(StationListTransferRulesTest)
#include "station_list_transfer_rules_test.moc"
