// What the track history keeps of the engine's state, and how it shows an entry.
#include "providers/player_state.h"
#include "services/track_history_rules.h"

#include <QTest>
#include <QUrlQuery>

Q_DECLARE_METATYPE(halcyra::TrackPlay)
Q_DECLARE_METATYPE(std::optional<halcyra::TrackPlay>)

using namespace halcyra;

namespace {
// A fixed moment that every row treats as "now", so entry times and the day-relative texts never
// depend on the real clock.
const QDateTime noon(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);

// Builds a station with only name, uuid and stream address set; the defaults let each row name
// just what it varies, and passing an empty name and uuid exercises the fallback to the address's
// host.
RadioStation station(const QString &name, const QString &uuid = u"uuid-1"_qs, const QString &url = u"http://127.0.0.1:8787/demo/lofi"_qs)
{
    RadioStation s;
    s.name = name;
    s.stationuuid = uuid;
    s.url = url;
    return s;
}

// Assembles the engine state that entryFor reads from a station (or none), a stream title (or
// none) and a status; status defaults to playing, so only the rows about other statuses spell it
// out.
PlayerState playing(std::optional<RadioStation> s, std::optional<QString> title, PlayStatus status = PlayStatus::playing)
{
    PlayerState state;
    state.station = std::move(s);
    state.streamTitle = std::move(title);
    state.status = status;
    return state;
}
} // namespace

class TrackHistoryRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs an engine state with whether an entry is made and, if so, its expected title
    // and station name; rows with kept false leave both texts empty because they are never
    // compared.
    void entryFor_data()
    {
        QTest::addColumn<PlayerState>("player");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("stationName");
        // The baseline: playing, with a station and a non-blank title, yields an entry; each row
        // after it takes away one of these conditions.
        QTest::addRow("a title playing on a station") << playing(station(u"Lofi"_qs), u"Artist - Song"_qs) << true
                                                       << u"Artist - Song"_qs << u"Lofi"_qs;
        QTest::addRow("no title yet") << playing(station(u"Lofi"_qs), std::nullopt) << false << QString() << QString();
        QTest::addRow("a title of blanks") << playing(station(u"Lofi"_qs), u" \t "_qs) << false << QString() << QString();
        // A title alone is not enough: without a station no entry is made.
        QTest::addRow("nothing but a title (an episode)") << playing(std::nullopt, u"Song"_qs) << false << QString() << QString();
        // Loading and, in the next row, paused both yield nothing even with a station and a title,
        // so only the playing status records.
        QTest::addRow("still loading") << playing(station(u"Lofi"_qs), u"Song"_qs, PlayStatus::loading) << false << QString() << QString();
        QTest::addRow("paused") << playing(station(u"Lofi"_qs), u"Song"_qs, PlayStatus::paused) << false << QString() << QString();
        // Title and station name are both trimmed, and every run of whitespace, line breaks and
        // tabs included, collapses to one space: "  Artist\r\n-\tSong  " becomes "Artist - Song",
        // " Lofi\n FM " becomes "Lofi FM".
        QTest::addRow("line breaks and runs of blanks become one blank")
                << playing(station(u" Lofi\n FM "_qs), u"  Artist\r\n-\tSong  "_qs) << true << u"Artist - Song"_qs << u"Lofi FM"_qs;
        // With an empty name the station name falls back to the host part of the stream address,
        // without scheme, port or path.
        QTest::addRow("an address without a station name: its host")
                << playing(station(QString(), QString(), u"http://radio.example:8000/live"_qs), u"Song"_qs) << true << u"Song"_qs
                << u"radio.example"_qs;
        // Fifty characters over the limit, so the expected title is exactly the first
        // maximumTitleLength characters.
        const QString longTitle = QString(TrackHistoryRules::maximumTitleLength + 50, u'x');
        QTest::addRow("a huge title is cut") << playing(station(u"Lofi"_qs), longTitle) << true
                                             << longTitle.left(TrackHistoryRules::maximumTitleLength) << u"Lofi"_qs;
        // An emoji (two UTF-16 units) across the cut is dropped whole, never split in half.
        const QString beforeEmoji = QString(TrackHistoryRules::maximumTitleLength - 1, u'x');
        // The emoji's two UTF-16 units sit at indexes maximumTitleLength - 1 and
        // maximumTitleLength, so keeping it whole would exceed the limit and keeping one unit
        // would leave half a pair; the title stops one short of the limit.
        QTest::addRow("the cut falls inside an emoji") << playing(station(u"Lofi"_qs), beforeEmoji + u"\U0001F3B5 tail"_qs) << true
                                                      << beforeEmoji << u"Lofi"_qs;
    }
    // Fetches a row, asks for the entry at noon, and compares the fields only when one was made,
    // since the optional is empty otherwise.
    void entryFor()
    {
        QFETCH(PlayerState, player);
        QFETCH(bool, kept);
        QFETCH(QString, title);
        QFETCH(QString, stationName);
        const auto entry = TrackHistoryRules::entryFor(player, noon);
        QCOMPARE(entry.has_value(), kept);
        if (!entry)
            return;
        QCOMPARE(entry->title, title);
        QCOMPARE(entry->stationName, stationName);
        // player.station is dereferenced only after an entry exists, and every row that keeps an
        // entry supplies a station.
        QCOMPARE(entry->stationUuid, player.station->stationuuid);
        // The entry's time is the moment passed to entryFor, not one read from a clock.
        QCOMPARE(entry->playedAt, noon);
    }

    // Each row compares the history's newest entry, absent for an empty history, with the next
    // candidate; repeated means the candidate would duplicate that newest entry.
    void repeats_data()
    {
        QTest::addColumn<std::optional<TrackPlay>>("newest");
        QTest::addColumn<TrackPlay>("next");
        QTest::addColumn<bool>("repeated");
        // The variants below each copy this play and change one aspect, so each row isolates what
        // decides a repeat.
        const TrackPlay song{.title = u"Song"_qs, .stationName = u"Lofi"_qs, .stationUuid = u"a"_qs, .playedAt = noon};
        TrackPlay later = song;
        // Only the time differs, an hour later; the row expects a repeat, so the time plays no
        // part in the decision.
        later.playedAt = noon.addSecs(3600);
        TrackPlay otherStation = song;
        // Uuid and name both change, so the same title on another station counts as new.
        otherStation.stationUuid = u"b"_qs;
        otherStation.stationName = u"Jazz"_qs;
        TrackPlay otherTitle = song;
        otherTitle.title = u"Another song"_qs;
        // With no newest entry there is nothing to repeat.
        QTest::addRow("an empty history") << std::optional<TrackPlay>() << song << false;
        QTest::addRow("the same title on the same station, later") << std::optional(song) << later << true;
        QTest::addRow("the same title on another station") << std::optional(song) << otherStation << false;
        QTest::addRow("another title on the same station") << std::optional(song) << otherTitle << false;
    }
    void repeats()
    {
        QFETCH(std::optional<TrackPlay>, newest);
        QFETCH(TrackPlay, next);
        QFETCH(bool, repeated);
        QCOMPARE(TrackHistoryRules::repeats(newest, next), repeated);
    }

    void clipboardText_data()
    {
        QTest::addColumn<TrackPlay>("play");
        QTest::addColumn<QString>("text");
        // Title and station are joined with a spaced em dash.
        QTest::addRow("title and station") << TrackPlay{.title = u"Artist - Song"_qs, .stationName = u"Lofi"_qs} << u"Artist - Song — Lofi"_qs;
        // With no station name the title stands alone, with no dangling separator.
        QTest::addRow("no station name") << TrackPlay{.title = u"Artist - Song"_qs} << u"Artist - Song"_qs;
    }
    void clipboardText()
    {
        QFETCH(TrackPlay, play);
        QFETCH(QString, text);
        QCOMPARE(TrackHistoryRules::clipboardText(play), text);
    }

    void webSearchUrl_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("url");
        QTest::addRow("words") << u"Artist - Song"_qs << u"https://duckduckgo.com/?q=Artist%20-%20Song"_qs;
        // A plus would read as a blank, an ampersand or hash would end the query.
        QTest::addRow("query delimiters") << u"C++ & Co #1"_qs << u"https://duckduckgo.com/?q=C%2B%2B%20%26%20Co%20%231"_qs;
        // Letters outside ASCII are percent-escaped as their UTF-8 bytes: ó becomes %C3%B3.
        QTest::addRow("not ASCII") << u"Sigur Rós"_qs << u"https://duckduckgo.com/?q=Sigur%20R%C3%B3s"_qs;
    }
    void webSearchUrl()
    {
        QFETCH(QString, title);
        QFETCH(QString, url);
        // Besides the exact encoded text, decoding the q item must give back the title unchanged,
        // so the encoding loses nothing.
        const QUrl search = TrackHistoryRules::webSearchUrl(title);
        QCOMPARE(search.toString(QUrl::FullyEncoded), url);
        QCOMPARE(QUrlQuery(search).queryItemValue(u"q"_qs, QUrl::FullyDecoded), title);
    }

    // Each row gives a play time, the listener's zone and the expected text; "now" is always noon
    // UTC.
    void playedAtText_data()
    {
        QTest::addColumn<QDateTime>("playedAt");
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QString>("text");
        const QTimeZone utc = QTimeZone::utc();
        // Noon less three hours plus five minutes is 09:05 on the same day, shown as the time
        // alone.
        QTest::addRow("today") << noon.addSecs(-3 * 3600 + 5 * 60) << utc << u"09:05"_qs;
        // The previous day at 20:00, shown with a word for the day instead of a date.
        QTest::addRow("yesterday") << noon.addDays(-1).addSecs(8 * 3600) << utc << u"Yesterday, 20:00"_qs;
        // Fourteen days back is still the same year, so month and day appear without the year.
        QTest::addRow("this year") << noon.addDays(-14) << utc << u"Dec 3, 12:00"_qs;
        // A year back, so the year is included.
        QTest::addRow("an earlier year") << noon.addYears(-1) << utc << u"Dec 17, 2025, 12:00"_qs;
        // 23:30 UTC yesterday is already today in Berlin: days are the listener's own.
        QTest::addRow("a zone ahead of UTC") << QDateTime(QDate(2026, 12, 16), QTime(23, 30), Qt::UTC)
                                             << QTimeZone(QByteArrayLiteral("Europe/Berlin")) << u"00:30"_qs;
    }
    void playedAtText()
    {
        QFETCH(QDateTime, playedAt);
        QFETCH(QTimeZone, zone);
        QFETCH(QString, text);
        // Passing noon as "now" and the row's zone fixes where each day begins and ends.
        QCOMPARE(TrackHistoryRules::playedAtText(playedAt, noon, zone), text);
    }
};

QTEST_GUILESS_MAIN(TrackHistoryRulesTest)
#include "track_history_rules_test.moc"
