/*
 * Table-driven tests of MediaSessionRules, which turns the engine's PlayerState into what a
 * desktop media session shows and into transport and seek decisions. Two builders make either a
 * station row, optionally with a rewind window, or a podcast episode row. Both are 12 s in at
 * volume 0.6. Each data slot's rows reach one checking slot through QFETCH. sessionState is
 * checked for status, title, artist and album, the Can* flags, position and length; trackIds
 * checks the form and stability of ids. The rest cover art URLs, the transport chosen for play,
 * pause and toggle, clamped seek targets, and telling a jump from playback between two successive
 * session states.
 */
#include "app/media_session_rules.h"

#include <QRegularExpression>
#include <QTest>

using namespace halcyra;
using namespace std::chrono_literals;
using Status = MediaSessionState::Status;
using Transport = MediaSessionRules::Transport;

// Registering these types with the meta-type system is what lets QTest::addColumn and QFETCH carry
// them as row values.
Q_DECLARE_METATYPE(PlayStatus)
Q_DECLARE_METATYPE(Status)
Q_DECLARE_METATYPE(Transport)

namespace {
// The engine's state for a row: "none" plays nothing; otherwise a station in that status,
// with a rewind window of windowSec seconds (0: none) and its place in it.
PlayerState playerFor(bool hasStation, PlayStatus status, const QString &streamTitle, int windowSec, bool onSpeakerDvr = false)
{
    // Volume is set even when nothing plays, because sessionState compares session.volume with 0.6
    // in every row.
    PlayerState player;
    player.volume = 0.6;
    if (!hasStation)
        return player;
    player.station = RadioStation{.stationuuid = u"a1b2-c3"_qs, .name = u"Halcyra Lofi Loop"_qs,
                                  .url = u"http://127.0.0.1:8080/demo/lofi"_qs, .favicon = u"http://127.0.0.1:8080/lofi.png"_qs};
    player.status = status;
    // A null title leaves streamTitle unset, while a blank but non-null string is stored; that is
    // how the "blank title" row differs from "no title yet".
    if (!streamTitle.isNull())
        player.streamTitle = streamTitle;
    // Position is set only together with a window, e.g. windowSec 20 gives duration 20 s and
    // position 12 s; with no window both stay at their defaults.
    if (windowSec > 0) {
        player.duration = std::chrono::seconds(windowSec);
        player.position = 12s;
    }
    // Marks the window as held on the speaker; the matching row expects no seek flag even with a
    // 60 s window.
    player.sonosDvrActive = onSpeakerDvr;
    return player;
}
// An episode in that status, 12 s in, of durationSec seconds (0: length not known).
PlayerState episodeFor(PlayStatus status, int durationSec, const QString &title = u"Morning Show"_qs)
{
    PlayerState player;
    player.volume = 0.6;
    PodcastEpisode episode;
    episode.episodeId = u"ep-1"_qs;
    episode.title = title;
    episode.audioUrl = u"http://127.0.0.1:8080/ep-1.mp3"_qs;
    player.episode = episode;
    Podcast show;
    show.showId = u"show-1"_qs;
    show.title = u"Halcyra Mornings"_qs;
    player.show = show;
    player.status = status;
    // Unlike playerFor, position is set even when the length is unknown, so the "unknown length"
    // row checks that a position of 12 s is withheld when seek is off.
    player.position = 12s;
    // durationSec 0 leaves duration unset, which sessionState reports as no length and seekTarget
    // as no target.
    if (durationSec > 0)
        player.duration = std::chrono::seconds(durationSec);
    return player;
}
} // namespace

// Each *_data slot builds named rows, and the slot of the same name without the suffix runs once
// per row.
class MediaSessionRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sessionState_data()
    {
        QTest::addColumn<PlayerState>("player");
        QTest::addColumn<bool>("canSkip");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("flags"); // the Can* that are true: play pause next previous seek
        const auto stopped = PlayStatus::stopped, loading = PlayStatus::loading, playing = PlayStatus::playing,
                   paused = PlayStatus::paused;
        // With neither station nor episode, every text is empty and no flag is on; the later
        // trackId check expects noTrackId for this row.
        QTest::addRow("nothing to play") << playerFor(false, stopped, {}, 0) << false << Status::stopped << QString()
                                         << QString() << QString();
        // Loading is reported as playing, and pause is offered while the stream is still opening.
        QTest::addRow("opening counts as playing")
            << playerFor(true, loading, {}, 0) << false << Status::playing << u"Halcyra Lofi Loop"_qs
            << u"Halcyra Lofi Loop"_qs << u"play pause"_qs;
        QTest::addRow("playing, no title yet: the station is the title")
            << playerFor(true, playing, {}, 0) << false << Status::playing << u"Halcyra Lofi Loop"_qs
            << u"Halcyra Lofi Loop"_qs << u"play pause"_qs;
        QTest::addRow("blank title: the station")
            << playerFor(true, playing, u"  "_qs, 0) << false << Status::playing << u"Halcyra Lofi Loop"_qs
            << u"Halcyra Lofi Loop"_qs << u"play pause"_qs;
        // canSkip is passed straight through to next and previous; only this row, "failed open"
        // and the skippable episode pass true.
        QTest::addRow("playing with a title, skippable")
            << playerFor(true, playing, u"Artist - Song"_qs, 0) << true << Status::playing << u"Artist - Song"_qs
            << u"Halcyra Lofi Loop"_qs << u"play pause next previous"_qs;
        QTest::addRow("paused: play only") << playerFor(true, paused, u"Artist - Song"_qs, 0) << false << Status::paused
                                           << u"Artist - Song"_qs << u"Halcyra Lofi Loop"_qs << u"play"_qs;
        QTest::addRow("failed open: stopped, can play again")
            << playerFor(true, stopped, {}, 0) << true << Status::stopped << u"Halcyra Lofi Loop"_qs
            << u"Halcyra Lofi Loop"_qs << u"play next previous"_qs;
        // 20 s is the threshold: a 20 s window turns seek on, the 19 s row below does not.
        QTest::addRow("a rewind window of 20 s can be sought in")
            << playerFor(true, playing, {}, 20) << false << Status::playing << u"Halcyra Lofi Loop"_qs
            << u"Halcyra Lofi Loop"_qs << u"play pause seek"_qs;
        QTest::addRow("a shorter window cannot")
            << playerFor(true, playing, {}, 19) << false << Status::playing << u"Halcyra Lofi Loop"_qs
            << u"Halcyra Lofi Loop"_qs << u"play pause"_qs;
        QTest::addRow("the speaker's window is moved in the player bar only")
            << playerFor(true, playing, {}, 60, true) << false << Status::playing << u"Halcyra Lofi Loop"_qs
            << u"Halcyra Lofi Loop"_qs << u"play pause"_qs;
        // Seek also needs the station to be live: a stopped station with a 60 s window gets only
        // play.
        QTest::addRow("a failed open with a window is not sought in")
            << playerFor(true, stopped, {}, 60) << false << Status::stopped << u"Halcyra Lofi Loop"_qs
            << u"Halcyra Lofi Loop"_qs << u"play"_qs;
        // An episode: its title, the show as artist; seekable within its known length.
        QTest::addRow("an episode playing, skippable")
            << episodeFor(playing, 3600) << true << Status::playing << u"Morning Show"_qs << u"Halcyra Mornings"_qs
            << u"play pause next previous seek"_qs;
        // An episode keeps seek while paused; pause itself is off because it is already paused.
        QTest::addRow("an episode paused is still sought in")
            << episodeFor(paused, 3600) << false << Status::paused << u"Morning Show"_qs << u"Halcyra Mornings"_qs
            << u"play seek"_qs;
        QTest::addRow("an episode of unknown length is not")
            << episodeFor(playing, 0) << false << Status::playing << u"Morning Show"_qs << u"Halcyra Mornings"_qs
            << u"play pause"_qs;
        // A blank episode title falls back to the show name, and loading still reports playing
        // with seek, since the length is known.
        QTest::addRow("an episode without a title: the show")
            << episodeFor(loading, 3600, u" "_qs) << false << Status::playing << u"Halcyra Mornings"_qs
            << u"Halcyra Mornings"_qs << u"play pause seek"_qs;
    }
    void sessionState()
    {
        QFETCH(PlayerState, player);
        QFETCH(bool, canSkip);
        QFETCH(Status, status);
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, flags);
        // The third argument is the art URL; an empty one is enough here, since art is covered by
        // artIsALocalFileOnly.
        const MediaSessionState session = MediaSessionRules::sessionState(player, canSkip, {});
        QCOMPARE(session.status, status);
        QCOMPARE(session.title, title);
        QCOMPARE(session.artist, artist);
        // Album is expected to equal artist in every row.
        QCOMPARE(session.album, artist);
        QCOMPARE(session.volume, 0.6);
        QStringList shown;
        // Flag names are collected in a fixed order so the joined string matches the column
        // exactly, e.g. canPlay and canSeek alone give "play seek".
        const std::pair<const char *, bool> can[] = {{"play", session.canPlay}, {"pause", session.canPause},
                                                     {"next", session.canGoNext}, {"previous", session.canGoPrevious},
                                                     {"seek", session.canSeek}};
        for (const auto &[name, on] : can) {
            if (on)
                shown << QLatin1String(name);
        }
        QCOMPARE(shown.join(u' '), flags);
        // noTrackId is expected exactly when neither a station nor an episode is loaded.
        QCOMPARE(session.trackId == MediaSessionRules::noTrackId(), !player.station && !player.episode);
        // The place in the window is told only where it can be moved.
        QCOMPARE(session.position, session.canSeek ? 12s : 0s);
        // Only an episode has a length, and only when it is known.
        QCOMPARE(session.length, player.episode ? player.duration : std::nullopt);
    }

    // Track ids must match the object-path pattern: one or more slash-led segments of letters,
    // digits and underscores.
    void trackIds()
    {
        const PlayerState player = playerFor(true, PlayStatus::playing, u"One"_qs, 0);
        const QString id = MediaSessionRules::sessionState(player, false, {}).trackId;
        // A valid object path, kept across titles, another for another station.
        QVERIFY(QRegularExpression(u"^(/[A-Za-z0-9_]+)+$"_qs).match(id).hasMatch());
        // Changing only the stream title keeps the id, so the id follows the station, not the
        // title.
        QCOMPARE(MediaSessionRules::sessionState(playerFor(true, PlayStatus::playing, u"Two"_qs, 0), false, {}).trackId, id);
        // This station has no stationuuid, and its URL holds a space, a query and a non-ASCII
        // letter; its id must still match the path pattern and differ from the first.
        RadioStation byAddress{.name = u"x"_qs, .url = u"http://127.0.0.1/a b?c=ü"_qs};
        const QString other = MediaSessionRules::trackIdFor(byAddress);
        QVERIFY(other != id);
        QVERIFY(QRegularExpression(u"^(/[A-Za-z0-9_]+)+$"_qs).match(other).hasMatch());
        const QString episode = MediaSessionRules::sessionState(episodeFor(PlayStatus::playing, 60), false, {}).trackId;
        QVERIFY(QRegularExpression(u"^(/[A-Za-z0-9_]+)+$"_qs).match(episode).hasMatch());
        // An episode's id must differ from both station ids.
        QVERIFY(episode != id && episode != other);
    }

    // A local file passes through unchanged, an empty URL stays empty, and an http address becomes
    // empty.
    void artIsALocalFileOnly_data()
    {
        QTest::addColumn<QUrl>("art");
        QTest::addColumn<QUrl>("shown");
        QTest::addRow("the cached file") << QUrl::fromLocalFile(u"/tmp/favicons/abc.png"_qs)
                                         << QUrl::fromLocalFile(u"/tmp/favicons/abc.png"_qs);
        QTest::addRow("not cached") << QUrl() << QUrl();
        QTest::addRow("a web address is never passed on") << QUrl(u"http://127.0.0.1/x.png"_qs) << QUrl();
    }
    void artIsALocalFileOnly()
    {
        QFETCH(QUrl, art);
        QFETCH(QUrl, shown);
        QCOMPARE(MediaSessionRules::sessionState(playerFor(true, PlayStatus::playing, {}, 0), false, art).artUrl, shown);
    }

    // Each column is what a play, pause or toggle command should do: none when it would change
    // nothing, pause while loading or playing, resume when paused or stopped with a station.
    void transports_data()
    {
        QTest::addColumn<PlayerState>("player");
        QTest::addColumn<Transport>("play");
        QTest::addColumn<Transport>("pause");
        QTest::addColumn<Transport>("playPause");
        QTest::addRow("nothing") << playerFor(false, PlayStatus::stopped, {}, 0) << Transport::none << Transport::none
                                 << Transport::none;
        QTest::addRow("opening") << playerFor(true, PlayStatus::loading, {}, 0) << Transport::none << Transport::pause
                                 << Transport::pause;
        QTest::addRow("playing") << playerFor(true, PlayStatus::playing, {}, 0) << Transport::none << Transport::pause
                                 << Transport::pause;
        QTest::addRow("paused") << playerFor(true, PlayStatus::paused, {}, 0) << Transport::resume << Transport::none
                                << Transport::resume;
        // A stopped station, as after a failed open, is resumed, while an empty player gives none
        // for all three.
        QTest::addRow("failed") << playerFor(true, PlayStatus::stopped, {}, 0) << Transport::resume << Transport::none
                                << Transport::resume;
        QTest::addRow("an episode playing") << episodeFor(PlayStatus::playing, 60) << Transport::none << Transport::pause
                                            << Transport::pause;
        QTest::addRow("an episode paused") << episodeFor(PlayStatus::paused, 60) << Transport::resume << Transport::none
                                           << Transport::resume;
    }
    void transports()
    {
        QFETCH(PlayerState, player);
        QFETCH(Transport, play);
        QFETCH(Transport, pause);
        QFETCH(Transport, playPause);
        QCOMPARE(MediaSessionRules::forPlay(player), play);
        QCOMPARE(MediaSessionRules::forPause(player), pause);
        QCOMPARE(MediaSessionRules::forPlayPause(player), playPause);
    }

    void seekTargets_data()
    {
        QTest::addColumn<PlayerState>("player");
        QTest::addColumn<qint64>("requestedMs");
        QTest::addColumn<qint64>("targetMs"); // -1: not moved
        QTest::addRow("inside the window") << playerFor(true, PlayStatus::playing, {}, 60) << qint64(30000) << qint64(30000);
        // Requests are clamped into the window: -5000 becomes 0, and 90000 with a 60 s window
        // becomes 60000, the live edge.
        QTest::addRow("before it: its start") << playerFor(true, PlayStatus::playing, {}, 60) << qint64(-5000) << qint64(0);
        QTest::addRow("past it: live") << playerFor(true, PlayStatus::playing, {}, 60) << qint64(90000) << qint64(60000);
        QTest::addRow("paused in it") << playerFor(true, PlayStatus::paused, {}, 60) << qint64(1000) << qint64(1000);
        QTest::addRow("no window") << playerFor(true, PlayStatus::playing, {}, 0) << qint64(1000) << qint64(-1);
        QTest::addRow("nothing playing") << playerFor(false, PlayStatus::stopped, {}, 0) << qint64(1000) << qint64(-1);
        QTest::addRow("an episode: within its length") << episodeFor(PlayStatus::playing, 3600) << qint64(1'800'000)
                                                       << qint64(1'800'000);
        // An episode clamps to its own length instead: 5 000 000 ms against 3600 s gives 3 600
        // 000.
        QTest::addRow("an episode: past its end") << episodeFor(PlayStatus::playing, 3600) << qint64(5'000'000)
                                                  << qint64(3'600'000);
        QTest::addRow("an episode of unknown length") << episodeFor(PlayStatus::playing, 0) << qint64(1000) << qint64(-1);
    }
    void seekTargets()
    {
        QFETCH(PlayerState, player);
        QFETCH(qint64, requestedMs);
        QFETCH(qint64, targetMs);
        const auto target = MediaSessionRules::seekTarget(player, std::chrono::milliseconds(requestedMs));
        // An empty optional is compared as -1, matching the column's convention.
        QCOMPARE(target ? target->count() : -1, targetMs);
    }

    // A jump needs the same track and a seekable session, and either a backward move or a forward
    // move of more than 3000 ms.
    void jumps_data()
    {
        QTest::addColumn<bool>("sameItem");
        QTest::addColumn<bool>("seekable");
        QTest::addColumn<qint64>("fromMs");
        QTest::addColumn<qint64>("toMs");
        QTest::addColumn<bool>("jump");
        QTest::addRow("a second of playing") << true << true << qint64(10000) << qint64(11000) << false;
        QTest::addRow("three seconds: still playing") << true << true << qint64(10000) << qint64(13000) << false;
        // 3000 ms forward still counts as playback and 3001 ms is a jump, so the tolerance
        // includes 3 s itself.
        QTest::addRow("forward beyond") << true << true << qint64(10000) << qint64(13001) << true;
        QTest::addRow("backward") << true << true << qint64(40000) << qint64(5000) << true;
        // A change of track is never a jump, even when position falls from 40 s to 0.
        QTest::addRow("another item starts at 0") << false << true << qint64(40000) << qint64(0) << false;
        // Without seek, even a drop from 40 s to 0 on the same track is not a jump.
        QTest::addRow("not seekable") << true << false << qint64(40000) << qint64(0) << false;
    }
    void jumps()
    {
        QFETCH(bool, sameItem);
        QFETCH(bool, seekable);
        QFETCH(qint64, fromMs);
        QFETCH(qint64, toMs);
        QFETCH(bool, jump);
        // Only trackId, position and canSeek are set; the other fields keep their defaults.
        const MediaSessionState before{.trackId = u"/a"_qs, .position = std::chrono::milliseconds(fromMs), .canSeek = seekable};
        const MediaSessionState after{.trackId = sameItem ? u"/a"_qs : u"/b"_qs, .position = std::chrono::milliseconds(toMs),
                                      .canSeek = seekable};
        QCOMPARE(MediaSessionRules::isJump(before, after), jump);
    }
};

// Runs under a QCoreApplication, so no windowing system is needed.
QTEST_GUILESS_MAIN(MediaSessionRulesTest)
#include "media_session_rules_test.moc"
