/*
 * Checks the pure rules behind the live now-playing screen: the text lines and tag chips built
 * from a station, the star's state, the play/pause label, and the live timeline on a 600-unit
 * scale where 600 is live. Most slots are data-driven, with a _data table feeding the slot of the
 * same name through QFETCH or QTEST. Timeline rows go from dvrModel through dvrRewindableNow into
 * dvrView, and from that view into the regions and markers DvrTimelineModel draws. Taps go from
 * dvrBehindForTap to dvrSeekFor.
 */
#include "providers/player_state.h"
#include "screens/now_playing/dvr_window.h"
#include "screens/now_playing/dvr_timeline_model.h"
#include "screens/now_playing/now_playing_rules.h"
#include "widgets/playback/play_pause_texts.h"

#include <QTest>

using namespace halcyra;
using namespace std::chrono_literals;

namespace {
// Builds a playing station whose local player can seek within its live stream: the window is given
// as the duration and the listener's place as the position, so a position equal to the window
// means at live.
PlayerState liveHls(std::chrono::milliseconds window, std::chrono::milliseconds position)
{
    PlayerState state;
    state.station = RadioStation{};
    state.status = PlayStatus::playing;
    state.liveSeekable = true;
    state.duration = window;
    state.position = position;
    return state;
}

// Builds a playing station rewound on a speaker, with back as the seconds the speaker is behind
// live and window as the speaker's whole window in seconds.
PlayerState speakerDvr(int back, int window)
{
    PlayerState state;
    state.station = RadioStation{};
    state.status = PlayStatus::playing;
    state.sonosDvrActive = true;
    state.sonosDvrBackSec = back;
    state.sonosDvrWindowSec = window;
    return state;
}
} // namespace

// The live now-playing screen's station lines, star and live timeline.
class NowPlayingRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Codec and bitrate are joined with a middle dot when both are known; a bitrate of zero or
    // below counts as unknown, and with neither known the line is an empty string.
    void codecAndBitrateLine_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("bitrate");
        QTest::addColumn<QString>("line");
        QTest::addRow("both") << u"MP3"_qs << 128 << u"MP3 · 128 kbps"_qs;
        QTest::addRow("codec, bitrate 0: codec alone") << u"AAC"_qs << 0 << u"AAC"_qs;
        QTest::addRow("no codec, bitrate 64") << QString() << 64 << u"64 kbps"_qs;
        QTest::addRow("neither: no line") << QString() << 0 << QString();
        QTest::addRow("a negative bitrate counts as none") << u"OGG"_qs << -1 << u"OGG"_qs;
    }
    void codecAndBitrateLine()
    {
        QFETCH(QString, codec);
        QFETCH(int, bitrate);
        QFETCH(QString, line);
        QCOMPARE(codecBitrateLine(codec, bitrate), line);
    }

    // Tags are split on commas, each one trimmed, empty ones dropped, and only the first eight
    // kept.
    void tagChips_data()
    {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QStringList>("chips");
        QTest::addRow("none") << QString() << QStringList{};
        QTest::addRow("blanks and spaces dropped") << u" jazz, ,blues "_qs << QStringList{u"jazz"_qs, u"blues"_qs};
        QTest::addRow("twelve: the first eight")
            << u"a,b,c,d,e,f,g,h,i,j,k,l"_qs
            << QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs, u"g"_qs, u"h"_qs};
    }
    void tagChips()
    {
        QFETCH(QString, tags);
        QFETCH(QStringList, chips);
        RadioStation s;
        s.tags = tags;
        QCOMPARE(halcyra::tagChips(s), chips);
    }

    // A default state has no station; once one is set its fields pass into the view, with the
    // codec line built as codecBitrateLine builds it and the tags as tagChips builds them.
    void viewOfAStation()
    {
        PlayerState state;
        QVERIFY(!nowPlayingView(state, false).hasStation);
        RadioStation s;
        s.name = u"Radio Swiss Jazz"_qs;
        s.country = u"Switzerland"_qs;
        s.codec = u"MP3"_qs;
        s.bitrate = 128;
        s.tags = u"jazz,swing"_qs;
        state.station = s;
        state.status = PlayStatus::loading;
        state.streamTitle = u"Miles Davis - So What"_qs;
        const NowPlayingView view = nowPlayingView(state, true);
        QVERIFY(view.hasStation);
        QCOMPARE(view.name, s.name);
        QCOMPARE(view.streamTitle, u"Miles Davis - So What"_qs);
        QCOMPARE(view.country, u"Switzerland"_qs);
        QCOMPARE(view.codecLine, u"MP3 · 128 kbps"_qs);
        QCOMPARE(view.tags, (QStringList{u"jazz"_qs, u"swing"_qs}));
        // Loading status reports loading but not playing; the second argument to nowPlayingView is
        // true here and canSkip comes out true, while a plain stream with no live window is
        // neither rewindable nor rewindable now.
        QVERIFY(view.loading && !view.playing && view.canSkip);
        QVERIFY(!view.rewindable && !view.rewindableNow);
    }

    // The notice is taken from the state as it is, and an unset notice gives an empty string.
    void theRewindNoticeOfTheOutputIsShown()
    {
        PlayerState state;
        state.station = RadioStation{};
        QCOMPARE(nowPlayingView(state, false).rewindNotice, QString());
        state.rewindNotice = u"Rewind is not available on \"Kodi\": it can't play the station's rewindable stream."_qs;
        QCOMPARE(nowPlayingView(state, false).rewindNotice, *state.rewindNotice);
    }

    // Each row sets some of a station's details and lists, as letters in a fixed order, which
    // lines the view says to show under the name; unset optional values are given as a dash.
    void linesUnderTheName_data()
    {
        QTest::addColumn<QString>("streamTitle"); // "-": none read yet
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("bitrate");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("rewindNotice"); // "-": none
        QTest::addColumn<QString>("shown"); // t(itle) c(ountry) k (codec line) r(ewind) g (tags)
        QTest::addRow("everything known") << u"Song"_qs << u"Austria"_qs << u"MP3"_qs << 128 << u"jazz"_qs << u"Why"_qs << u"tckrg"_qs;
        QTest::addRow("nothing but the name") << u"-"_qs << QString() << QString() << 0 << QString() << u"-"_qs << QString();
        // A title that was read but is empty hides the title line, just like a title never read.
        QTest::addRow("an empty title read") << QString() << QString() << QString() << 0 << QString() << u"-"_qs << QString();
        QTest::addRow("bitrate alone makes the codec line") << u"-"_qs << QString() << QString() << 64 << QString() << u"-"_qs << u"k"_qs;
        QTest::addRow("codec alone makes the codec line") << u"-"_qs << QString() << u"AAC"_qs << 0 << QString() << u"-"_qs << u"k"_qs;
        // The tag line follows the chips, not the raw text: commas and spaces alone give no chips
        // and so no line.
        QTest::addRow("tags of commas only make no chips") << u"-"_qs << QString() << QString() << 0 << u", ,"_qs << u"-"_qs << QString();
        // A notice set to an empty string is hidden just like an unset one.
        QTest::addRow("empty rewind notice") << u"-"_qs << QString() << QString() << 0 << QString() << QString() << QString();
    }
    void linesUnderTheName()
    {
        QFETCH(QString, streamTitle);
        QFETCH(QString, country);
        QFETCH(QString, codec);
        QFETCH(int, bitrate);
        QFETCH(QString, tags);
        QFETCH(QString, rewindNotice);
        QFETCH(QString, shown);
        RadioStation s;
        s.name = u"Station"_qs;
        s.country = country;
        s.codec = codec;
        s.bitrate = bitrate;
        s.tags = tags;
        PlayerState state;
        state.station = s;
        // The dash leaves the optional value unset, which differs from setting it to an empty
        // string.
        if (streamTitle != u"-")
            state.streamTitle = streamTitle;
        if (rewindNotice != u"-")
            state.rewindNotice = rewindNotice;
        const NowPlayingView view = nowPlayingView(state, false);
        // The letters are appended in the same order as in the shown column, so a row matches only
        // when exactly those lines are shown.
        QString lines;
        if (view.showsStreamTitle)
            lines += u't';
        if (view.showsCountry)
            lines += u'c';
        if (view.showsCodecLine)
            lines += u'k';
        if (view.showsRewindNotice)
            lines += u'r';
        if (view.showsTags)
            lines += u'g';
        QCOMPARE(lines, shown);
    }

    // The inset is the left margin that centres the chip rows as one block: chips are packed into
    // rows with a 6-unit gap, and half of the room beside the widest row is used, rounded down and
    // never below zero.
    void chipsAreCentredAsABlock_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<double>>("chips");
        QTest::addColumn<double>("inset");
        // With no chips the whole width is free, giving half of 300.
        QTest::addRow("no chips") << 300.0 << QList<double>{} << 150.0;
        // Two 50-wide chips plus one 6-unit gap: (300 - 106) / 2 = 97.
        QTest::addRow("one row: half of what is left") << 300.0 << QList<double>{50, 50} << 97.0; // a row 106 wide
        // (301 - 106) / 2 = 97.5, rounded down to 97.
        QTest::addRow("odd remainder rounds down") << 301.0 << QList<double>{50, 50} << 97.0;
        QTest::addRow("a row that just fits") << 106.0 << QList<double>{50, 50} << 0.0;
        // 90 + 6 + 90 = 186 fits in 200, but adding 6 + 120 would not, so the third chip starts a
        // second row; (200 - 186) / 2 = 7.
        QTest::addRow("two rows: the wider one counts") << 200.0 << QList<double>{90, 90, 120} << 7.0; // rows 186, 120
        // A chip wider than the room would give a negative inset, which is held at zero.
        QTest::addRow("a chip wider than the room") << 100.0 << QList<double>{150} << 0.0;
        QTest::addRow("no width yet") << 0.0 << QList<double>{50} << 0.0;
    }
    void chipsAreCentredAsABlock()
    {
        QFETCH(double, width);
        QFETCH(QList<double>, chips);
        QFETCH(double, inset);
        QCOMPARE(chipRowsInset(width, chips, 6), inset);
    }

    // The label names the action a press takes: while playing, the button reads Pause.
    void playPauseIsNamedByWhatAPressDoes()
    {
        QCOMPARE(PlayPauseTexts::label(true), u"Pause"_qs);
        QCOMPARE(PlayPauseTexts::label(false), u"Play"_qs);
    }

    // The star shows only when signed in, whatever the station; it is filled only when the station
    // is also among the user's own.
    void star_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("users");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("filled");
        QTest::addRow("signed out: no star") << false << false << false << false;
        QTest::addRow("signed out, even for a known station") << false << true << false << false;
        QTest::addRow("signed in, not theirs: outlined") << true << false << true << false;
        QTest::addRow("signed in, theirs: filled") << true << true << true << true;
    }
    void star()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, users);
        QFETCH(bool, visible);
        QFETCH(bool, filled);
        QCOMPARE(starView(signedIn, users), (StarView{.visible = visible, .filled = filled}));
    }

    // The timeline spans 600 units with 600 at live, so one unit is one second behind live. A
    // local window shorter than 20 s gives a flat bar that cannot be seeked, and the handle snaps
    // to live 5 s behind but not 8 s behind.
    void dvrTimeline_data()
    {
        QTest::addColumn<PlayerState>("state");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<double>("reachableStart");
        QTest::addColumn<double>("handleAt");
        QTest::addColumn<bool>("rewindableNow");
        PlayerState plain;
        plain.station = RadioStation{};
        // The reachable start and handle values of an invisible row are never compared.
        QTest::addRow("plain stream: no timeline") << plain << false << false << 600.0 << 600.0 << false;
        QTest::addRow("local window of 15 s: flat grey") << liveHls(15s, 15s) << true << true << 0.0 << 600.0 << false;
        // 19.9 s is below the 20 s mark, so the bar stays flat and the handle sits at live.
        QTest::addRow("local window of 19.9 s: still flat") << liveHls(19'900ms, 10s) << true << true << 0.0 << 600.0 << false;
        QTest::addRow("local window of 20 s: drawn") << liveHls(20s, 20s) << true << false << 580.0 << 600.0 << true;
        QTest::addRow("5 s behind live: shown at live") << liveHls(120s, 115s) << true << false << 480.0 << 600.0 << true;
        // 8 s behind gives 600 - 8 = 592.
        QTest::addRow("8 s behind: shown behind") << liveHls(120s, 112s) << true << false << 480.0 << 592.0 << true;
        // Only 600 s fit on the scale, so the reachable part starts at 0; the listener is 800 s
        // behind, which is held at the scale's start.
        QTest::addRow("window longer than the scale") << liveHls(900s, 100s) << true << false << 0.0 << 0.0 << true;
        // On a speaker, back 18 counts as at live: the handle sits at 600 - (18 - 18), and nothing
        // before it is reachable.
        QTest::addRow("speaker just after the cast: live, empty region") << speakerDvr(18, 18) << true << false << 600.0 << 600.0 << true;
        // 138 - 18 = 120 s can be reached, starting at 600 - 120 = 480.
        QTest::addRow("speaker window of 138 s: the last 120 s") << speakerDvr(18, 138) << true << false << 480.0 << 600.0 << true;
        // 78 - 18 = 60 s behind live puts the handle at 540.
        QTest::addRow("speaker 60 s back") << speakerDvr(78, 138) << true << false << 480.0 << 540.0 << true;
    }
    void dvrTimeline()
    {
        QFETCH(PlayerState, state);
        QFETCH(bool, visible);
        QFETCH(bool, flat);
        QFETCH(double, reachableStart);
        QFETCH(double, handleAt);
        QFETCH(bool, rewindableNow);
        // Whether the timeline can seek now is checked on its own, then fed to dvrView together
        // with the model.
        QCOMPARE(dvrRewindableNow(state), rewindableNow);
        const DvrView view = dvrView(dvrModel(state), dvrRewindableNow(state));
        QCOMPARE(view.visible, visible);
        QCOMPARE(view.flat, flat);
        // In every row seeking is enabled exactly when the timeline is visible and not flat.
        QCOMPARE(view.seekEnabled, visible && !flat);
        if (visible) {
            QCOMPARE(view.reachableStart, reachableStart);
            QCOMPARE(view.handleAt, handleAt);
        }
    }

    // Turns the view into drawing data: regions with a start, an end and a colour, and markers for
    // the handle.
    void dvrTimelineRegionsAndColours_data()
    {
        QTest::addColumn<PlayerState>("state");
        QTest::addColumn<QVariantList>("regions");
        QTest::addColumn<QVariantList>("markers");
        const QColor accent(u"#ff5500"_qs);
        const QColor muted(u"#888888"_qs);
        const auto region = [](double start, double end, const QColor &color) {
            return QVariant(QVariantMap{{u"start"_qs, start}, {u"end"_qs, end}, {u"color"_qs, color}});
        };
        const auto handle = [&](double at) {
            // The handle is a marker at the listener's place, with style 0, the accent colour and
            // no dragging.
            return QVariant(QVariantMap{{u"time"_qs, at}, {u"style"_qs, 0}, {u"color"_qs, accent}, {u"draggable"_qs, false}});
        };
        PlayerState plain;
        plain.station = RadioStation{};
        QTest::addRow("no timeline: nothing drawn") << plain << QVariantList{} << QVariantList{};
        // A flat bar is drawn as one muted region over all 600 units and has no handle.
        QTest::addRow("too short: the whole bar grey, no handle") << liveHls(15s, 15s) << QVariantList{region(0, 600, muted)} << QVariantList{};
        // A 120 s window reaches from 480 to 600 in the accent colour; 30 s behind live puts the
        // handle at 570.
        QTest::addRow("window: reachable part in the accent, handle where the listener is")
                << liveHls(120s, 90s) << QVariantList{region(480, 600, accent)} << QVariantList{handle(570)};
    }
    void dvrTimelineRegionsAndColours()
    {
        QFETCH(PlayerState, state);
        const DvrView view = dvrView(dvrModel(state), dvrRewindableNow(state));
        const QColor accent(u"#ff5500"_qs);
        const QColor muted(u"#888888"_qs);
        // QTEST compares each result with the column of that name in the current data row.
        QTEST(DvrTimelineModel::regionsFor(view, accent, muted), "regions");
        QTEST(DvrTimelineModel::markersFor(view, accent), "markers");
    }

    // A tap on the scale is turned into whole seconds behind live, held between 0 and the window;
    // that distance becomes either a local seek position in milliseconds or a speaker distance,
    // and the other one is left unset.
    void dvrTapsAndSeeks_data()
    {
        QTest::addColumn<PlayerState>("state");
        QTest::addColumn<double>("tapAt");
        QTest::addColumn<int>("behind");
        QTest::addColumn<qint64>("localPositionMs");
        QTest::addColumn<int>("speakerBehind");
        // Tapping 540 is 600 - 540 = 60 s behind, so the local seek goes to 120 - 60 = 60 s into
        // the window.
        QTest::addRow("local: 60 s back in a 120 s window") << liveHls(120s, 120s) << 540.0 << 60 << qint64(60'000) << -1;
        // 600 - 100 = 500 s is held at the 120 s window, so the seek goes to the window's start.
        QTest::addRow("local: beyond the window stops at its start") << liveHls(120s, 120s) << 100.0 << 120 << qint64(0) << -1;
        // Tapping live seeks to the window's end, 120 000 ms, not to the listener's current 100 s.
        QTest::addRow("local: past live is live") << liveHls(120s, 100s) << 600.0 << 0 << qint64(120'000) << -1;
        // 600 - 569.6 = 30.4 s rounds to 30, and the seek lands at 90 000 ms.
        QTest::addRow("local: a fraction rounds") << liveHls(120'700ms, 100s) << 569.6 << 30 << qint64(90'000) << -1;
        // The speaker seek adds the 18 s the speaker stays behind live: 20 + 18 = 38.
        QTest::addRow("speaker: 20 s back keeps the 18 s distance") << speakerDvr(18, 138) << 580.0 << 20 << qint64(-1) << 38;
    }
    void dvrTapsAndSeeks()
    {
        QFETCH(PlayerState, state);
        QFETCH(double, tapAt);
        QFETCH(int, behind);
        QFETCH(qint64, localPositionMs);
        QFETCH(int, speakerBehind);
        const auto model = dvrModel(state);
        QVERIFY(model);
        QCOMPARE(dvrBehindForTap(tapAt, model->windowSec), behind);
        const DvrSeek seek = dvrSeekFor(state, behind);
        // value_or(-1) lets an unset optional compare equal to the -1 in the columns.
        QCOMPARE(seek.localPositionMs.value_or(-1), localPositionMs);
        QCOMPARE(seek.speakerBehindSec.value_or(-1), speakerBehind);
    }
};

// Runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(NowPlayingRulesTest)
#include "now_playing_rules_test.moc"
