// The texts and decisions of the recordings list, the recording player and the editor.
#include "screens/recordings/recording_rules.h"

#include <QTest>
#include <QTimeZone>

using namespace halcyra;
using namespace std::chrono_literals;

namespace {
// Fixed local start time shared by the recordings below; its seconds never show, since every
// expected date text stops at the minute.
const QDateTime nineOFive(QDate(2026, 12, 14), QTime(9, 5, 7), Qt::LocalTime);

// Fills only id, station, title and start; every other Recording field keeps the default Recording
// itself declares, and the tests then change them one at a time.
Recording recording(const QString &id, const QString &station, const QString &title, const QDateTime &start)
{
    return Recording{.id = id, .stationName = station, .trackTitle = title, .startedAt = start};
}
} // namespace

class RecordingRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows pin down what the search looks at: an empty query keeps every recording, and the query
    // is matched as a part of the station or title ignoring case, so "so wh" finds "So What".
    void filterMatchesStationOrTitleInAnyCase_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        QTest::addRow("empty") << "" << true;
        QTest::addRow("station, other case") << "JAZZ" << true;
        QTest::addRow("title part") << "so wh" << true;
        // The description holds "Morning" in another case; since case is ignored for station and
        // title, this false shows the description is not searched at all, and the next row shows
        // the same for tags.
        QTest::addRow("description does not count") << "morning" << false;
        QTest::addRow("tag does not count") << "bebop" << false;
    }
    void filterMatchesStationOrTitleInAnyCase()
    {
        QFETCH(QString, query);
        QFETCH(bool, matches);
        Recording r = recording(QStringLiteral("a"), QStringLiteral("Jazz FM"), QStringLiteral("So What"), nineOFive);
        r.description = QStringLiteral("Morning show");
        r.tags = {QStringLiteral("bebop")};
        QCOMPARE(recordingMatches(r, query), matches);
    }

    // Filtering comes before sorting by start time, newest first: with query "a", "ten" and
    // "other" stay, and "other", two hours later, comes first; with an empty query nothing is
    // dropped and "eleven" leads.
    void listedNewestFirst()
    {
        const QDateTime ten(QDate(2026, 12, 14), QTime(10, 0), Qt::LocalTime);
        const QList<Recording> shown = recordingsShown(
                {recording(QStringLiteral("ten"), QStringLiteral("A"), {}, ten),
                 recording(QStringLiteral("eleven"), QStringLiteral("B"), {}, ten.addSecs(3600)),
                 recording(QStringLiteral("other"), QStringLiteral("Talk"), {}, ten.addSecs(7200))},
                QStringLiteral("a"));
        QCOMPARE(shown.size(), 2); // "Talk" has an "a" too: it matches; "B" does not
        QCOMPARE(shown[0].id, QStringLiteral("other"));
        QCOMPARE(shown[1].id, QStringLiteral("ten"));
        const QList<Recording> all = recordingsShown(
                {recording(QStringLiteral("ten"), QStringLiteral("A"), {}, ten),
                 recording(QStringLiteral("eleven"), QStringLiteral("B"), {}, ten.addSecs(3600))}, {});
        QCOMPARE(all[0].id, QStringLiteral("eleven"));
    }

    // Length is endedAt minus startedAt, cut rather than rounded: 4 500 900 ms is 4500.9 s, shown
    // as 75m 0s. Size uses 1024×1024 bytes per MB with one decimal: 1 572 864 bytes is 1.5 MB, and
    // 100 000 bytes, about 0.095, shows as 0.1. A size of 0 or a missing end leaves that part out,
    // and the parts present join with a middle dot.
    void subtitleShowsThePartsPresent_data()
    {
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("subtitle");
        QTest::addRow("only the date") << qint64(-1) << qint64(0) << "2026-12-14 09:05";
        QTest::addRow("minutes not padded") << qint64(187'000) << qint64(0) << "3m 7s \u00b7 2026-12-14 09:05";
        QTest::addRow("minutes not wrapped into hours") << qint64(4'500'900) << qint64(0) << "75m 0s \u00b7 2026-12-14 09:05";
        QTest::addRow("1.5 MB") << qint64(-1) << qint64(1572864) << "1.5 MB \u00b7 2026-12-14 09:05";
        QTest::addRow("0.1 MB") << qint64(61'000) << qint64(100000) << "1m 1s \u00b7 0.1 MB \u00b7 2026-12-14 09:05";
    }
    void subtitleShowsThePartsPresent()
    {
        QFETCH(qint64, lengthMs);
        QFETCH(qint64, size);
        QFETCH(QString, subtitle);
        Recording r = recording(QStringLiteral("a"), {}, {}, nineOFive);
        // A length of -1 marks the row with no end time, so endedAt stays unset.
        if (lengthMs >= 0)
            r.endedAt = nineOFive.addMSecs(lengthMs);
        r.fileSize = size;
        QCOMPARE(recordingSubtitle(r), subtitle);
    }

    // The text keeps the wall-clock time in the value's own zone rather than converting it: the +5
    // h value stays at 00:01 on its own day, and 23:59:59 is cut to 23:59, not rounded into the
    // next day.
    void theDateIsShownAsTheServiceWroteIt()
    {
        const QDateTime utc(QDate(2026, 1, 2), QTime(23, 59, 59), Qt::UTC);
        QCOMPARE(recordingDateText(utc), QStringLiteral("2026-01-02 23:59"));
        const QDateTime offset(QDate(2026, 1, 2), QTime(0, 1), QTimeZone(5 * 3600));
        QCOMPARE(recordingDateText(offset), QStringLiteral("2026-01-02 00:01"));
    }

    // The player line shows the day without the time; an empty codec and a bitrate of 0 drop out
    // along with their separators.
    void detailLineOfThePlayer_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("bitrate");
        QTest::addColumn<QString>("line");
        QTest::addRow("all") << "MP3" << 128 << "MP3 \u00b7 128 kbps \u00b7 2026-12-14";
        QTest::addRow("no codec, no bitrate") << "" << 0 << "2026-12-14";
    }
    void detailLineOfThePlayer()
    {
        QFETCH(QString, codec);
        QFETCH(int, bitrate);
        QFETCH(QString, line);
        Recording r = recording(QStringLiteral("a"), {}, {}, nineOFive);
        r.codec = codec;
        r.bitrate = bitrate;
        QCOMPARE(recordingDetailLine(r), line);
    }

    // Negative seconds clamp to zero and fractions round to the nearest second, so 59.5 becomes
    // 1:00; 725 s is 12:05, and from an hour on the hours lead and the minutes get two digits, so
    // 3725 s is 1:02:05.
    void timeFigures_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addRow("zero") << 0.0 << "0:00";
        QTest::addRow("negative") << -3.0 << "0:00";
        QTest::addRow("rounded up") << 59.5 << "1:00";
        QTest::addRow("minutes") << 725.0 << "12:05";
        QTest::addRow("an hour and more") << 3725.0 << "1:02:05";
    }
    void timeFigures()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(trimTimeText(seconds), text);
    }

    void dialogTexts()
    {
        QCOMPARE(deleteQuestion(QStringLiteral("So What")), QStringLiteral("Delete \"So What\"?"));
        // Start 5 s and end 65 s use the same time format as trimTimeText, and the length in
        // brackets is their difference, 60 s, shown as 1:00.
        QCOMPARE(cropQuestion(5, 65),
                 QStringLiteral("Trim this recording to 0:05\u20131:05 (1:00)?\n\nThis replaces the original and can't be undone."));
    }

    // The window spans 6 s around the centre and is shifted, not shortened, at either edge: centre
    // 1 gives -2..4, moved to 0..6; centre 59 of 60 gives 56..62, moved to 54..60. A recording
    // shorter than 6 s gets its whole length, 0..4.
    void fineTuneWindows_data()
    {
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addRow("a start at 1 s") << 1.0 << 60.0 << 0.0 << 6.0;
        QTest::addRow("an end at total - 1") << 59.0 << 60.0 << 54.0 << 60.0;
        QTest::addRow("in the middle") << 30.0 << 60.0 << 27.0 << 33.0;
        QTest::addRow("a 4-second recording") << 1.0 << 4.0 << 0.0 << 4.0;
    }
    void fineTuneWindows()
    {
        QFETCH(double, centre);
        QFETCH(double, total);
        QFETCH(double, start);
        QFETCH(double, end);
        QCOMPARE(fineTuneWindow(centre, total), std::optional<FineTuneWindow>(FineTuneWindow{.start = start, .end = end}));
    }
    // A total length of zero or below yields no window at all.
    void noFineTuneWithoutLength()
    {
        QVERIFY(!fineTuneWindow(0, 0));
        QVERIFY(!fineTuneWindow(0, -1));
    }

    // Each row adds its text to a list holding "jazz": the text is trimmed, an exact repeat is
    // dropped while a different case counts as a new tag, and blank text leaves the list
    // unchanged.
    void addingTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tags");
        QTest::addRow("trimmed and appended") << "  live " << QStringList{QStringLiteral("jazz"), QStringLiteral("live")};
        QTest::addRow("the same twice keeps one") << "jazz" << QStringList{QStringLiteral("jazz")};
        QTest::addRow("another case is another tag") << "Jazz" << QStringList{QStringLiteral("jazz"), QStringLiteral("Jazz")};
        QTest::addRow("spaces only add nothing") << "   " << QStringList{QStringLiteral("jazz")};
    }
    void addingTags()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tags);
        QCOMPARE(tagsWith({QStringLiteral("jazz")}, text), tags);
    }
};

QTEST_GUILESS_MAIN(RecordingRulesTest)
#include "recording_rules_test.moc"
