// Titles read live from the station, placed on the mirror's time line where they came and
// shown where the playhead is. Times are given by hand, as the engine's scheduler would.
#include "providers/playhead_titles.h"

#include <QTest>

#include <limits>

using namespace halcyra;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

class PlayheadTitlesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The playlist read at 10 s ends at 30 s on the time line (segments of 6 s); "A" comes
    // first, "B" later; where is the playhead, and what does it hear?
    void aTitleBelongsToThePlaceThatWasLiveWhenItCame_data()
    {
        QTest::addColumn<bool>("edgeKnown");
        QTest::addColumn<qint64>("bArrivesAtMs");
        QTest::addColumn<double>("playheadSec");
        QTest::addColumn<QString>("heard");
        QTest::addRow("the first title holds behind the edge at once") << true << qint64(10000) << 12.0 << u"A"_qs;
        QTest::addRow("a change is not heard before its place") << true << qint64(10000) << 29.9 << u"A"_qs;
        QTest::addRow("a change is heard from its place on") << true << qint64(10000) << 30.0 << u"B"_qs;
        QTest::addRow("the edge grows with the clock: 4 s later, 4 s further") << true << qint64(14000) << 33.9 << u"A"_qs;
        QTest::addRow("... and heard there") << true << qint64(14000) << 34.0 << u"B"_qs;
        QTest::addRow("by one segment at most") << true << qint64(40000) << 35.9 << u"A"_qs;
        QTest::addRow("... heard a segment past the edge") << true << qint64(40000) << 36.0 << u"B"_qs;
        QTest::addRow("no playlist read yet: a change holds at once") << false << qint64(10000) << 0.0 << u"B"_qs;
        QTest::addRow("no playlist, no place known for the playhead")
            << false << qint64(10000) << -std::numeric_limits<double>::infinity() << u"B"_qs;
    }
    void aTitleBelongsToThePlaceThatWasLiveWhenItCame()
    {
        QFETCH(bool, edgeKnown);
        QFETCH(qint64, bArrivesAtMs);
        QFETCH(double, playheadSec);
        QFETCH(QString, heard);
        PlayheadTitles titles;
        titles.arrived(u"A"_qs, 1s);
        if (edgeKnown)
            titles.edgeRead(30.0, 6.0, 10s);
        titles.arrived(u"B"_qs, milliseconds(bArrivesAtMs));
        QCOMPARE(titles.titleAt(playheadSec), std::optional(heard));
    }

    void rewoundAndPlayedOnTheTitlesFollowThePlayhead()
    {
        PlayheadTitles titles;
        QVERIFY(!titles.titleAt(0));
        titles.edgeRead(30.0, 6.0, 0s);
        titles.arrived(u"A"_qs, 0s);
        titles.edgeRead(36.0, 6.0, 8s);
        titles.arrived(u"B"_qs, 9s);            // at 37
        titles.arrived(QString(), 10s);         // between tracks: nothing changes
        titles.arrived(u"  "_qs, 10s);
        titles.edgeRead(42.0, 6.0, 16s);
        titles.arrived(u"C"_qs, 17s);           // at 43
        titles.arrived(u"C"_qs, 20s);           // the same again keeps its first place
        QCOMPARE(titles.titleAt(36.9), std::optional<QString>(u"A"_qs));
        QCOMPARE(titles.titleAt(37.0), std::optional<QString>(u"B"_qs));
        QCOMPARE(titles.titleAt(42.9), std::optional<QString>(u"B"_qs));
        QCOMPARE(titles.titleAt(43.0), std::optional<QString>(u"C"_qs));
        // A rewind to before both changes hears the first title again.
        QCOMPARE(titles.titleAt(5.0), std::optional<QString>(u"A"_qs));
    }

    void aMirrorThatStartsOverKeepsOnlyWhatPlaysNow()
    {
        PlayheadTitles titles;
        titles.edgeRead(300.0, 6.0, 0s);
        titles.arrived(u"A"_qs, 0s);
        titles.arrived(u"B"_qs, 2s);            // at 302
        // A new time line from 0: the player there hears what came last.
        titles.edgeRead(12.0, 6.0, 30s);
        QCOMPARE(titles.titleAt(0), std::optional<QString>(u"B"_qs));
        titles.arrived(u"C"_qs, 30s);           // at 12 on the new line
        QCOMPARE(titles.titleAt(11.9), std::optional<QString>(u"B"_qs));
        QCOMPARE(titles.titleAt(12.0), std::optional<QString>(u"C"_qs));
    }

    void onlySoManyTitlesAreKept()
    {
        PlayheadTitles titles;
        titles.edgeRead(0.0, 0.0, 0s);
        for (int n = 0; n < PlayheadTitles::titlesKept + 10; ++n) {
            titles.edgeRead(double(n * 10), 0.0, std::chrono::seconds(n * 10));
            titles.arrived(QString::number(n), std::chrono::seconds(n * 10));
        }
        // The oldest have gone: before the oldest kept place nothing is known.
        QVERIFY(!titles.titleAt(0));
        QCOMPARE(titles.titleAt(100.0), std::optional<QString>(u"10"_qs));
        QCOMPARE(titles.titleAt(1e9), std::optional<QString>(QString::number(PlayheadTitles::titlesKept + 9)));
    }
};

QTEST_GUILESS_MAIN(PlayheadTitlesTest)
#include "playhead_titles_test.moc"
