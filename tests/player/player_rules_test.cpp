#include "app/routes.h"
#include "providers/player_state.h"
#include "providers/sonos_provider.h"
#include "quor/src/core/quor.h"
#include "quor/src/renderers/media_renderer.h"
#include "widgets/player/on_demand_rules.h"
#include "widgets/player/player_rules.h"

#include <QTest>

using namespace halcyra;
using namespace std::chrono_literals;
using OptionalMs = std::optional<std::chrono::milliseconds>;
// Lets QTest columns hold an optional millisecond count, where an empty value means unknown.
Q_DECLARE_METATYPE(OptionalMs)

namespace {
// A station with a fixed uuid and a favicon at a closed loopback port; only the name and the
// country vary per test.
RadioStation station(QString name, QString country)
{
    RadioStation s;
    s.stationuuid = QStringLiteral("uuid-1");
    s.name = std::move(name);
    s.country = std::move(country);
    s.favicon = QStringLiteral("http://127.0.0.1:9/icon.png");
    return s;
}

OutputTarget kitchen()
{
    return OutputTarget::sonos(QStringLiteral("127.0.0.1"), QStringLiteral("Kitchen"), &quor::Quor::forAddress(QStringLiteral("127.0.0.1")));
}
// A generic renderer made directly from a description, not found on the network.
OutputTarget livingRoomTv()
{
    quor::RendererDescription tv;
    tv.udn = QStringLiteral("uuid:tv");
    tv.friendlyName = QStringLiteral("Living Room TV");
    tv.location = QUrl(QStringLiteral("http://127.0.0.1:49152/description.xml"));
    return OutputTarget::upnpRenderer(std::make_shared<quor::MediaRenderer>(tv));
}
} // namespace

// The player bar's and the volume row's texts and decisions.
class PlayerRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Skips are 30 s and clamp to the ends. 60 s forward gives 90000 ms. 590 s forward passes the
    // 600 s end and stops at 600000, and 12 s back stops at 0. Without a positive duration there
    // is no end, so 590 s forward gives 620000. A missing position is read as 0.
    void onDemandSkip_data()
    {
        QTest::addColumn<OptionalMs>("position");
        QTest::addColumn<OptionalMs>("duration");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<qint64>("targetMs");
        QTest::addRow("forward 30 s") << OptionalMs(60s) << OptionalMs(600s) << true << qint64(90000);
        QTest::addRow("back 30 s") << OptionalMs(60s) << OptionalMs(600s) << false << qint64(30000);
        QTest::addRow("10 s before the end: to the end") << OptionalMs(590s) << OptionalMs(600s) << true << qint64(600000);
        QTest::addRow("back near the start: to the start") << OptionalMs(12s) << OptionalMs(600s) << false << qint64(0);
        QTest::addRow("no duration: no end to stop at") << OptionalMs(590s) << OptionalMs() << true << qint64(620000);
        QTest::addRow("zero duration is none") << OptionalMs(590s) << OptionalMs(0ms) << true << qint64(620000);
        QTest::addRow("no position counts as 0") << OptionalMs() << OptionalMs(600s) << true << qint64(30000);
        QTest::addRow("no position, back") << OptionalMs() << OptionalMs() << false << qint64(0);
    }
    void onDemandSkip()
    {
        QFETCH(OptionalMs, position);
        QFETCH(OptionalMs, duration);
        QFETCH(bool, forward);
        QFETCH(qint64, targetMs);
        // count() gives milliseconds, the unit of the expected column.
        QCOMPARE(onDemandSkipTarget(position, duration, forward).count(), targetMs);
    }

    // The title is always the station name. The subtitle is the stream title once one is read,
    // else the country, else empty.
    void barLinesOfAStation_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("streamTitle");
        QTest::addColumn<QString>("subtitle");
        QTest::addRow("no title yet: the country") << u"Austria"_qs << QString() << u"Austria"_qs;
        QTest::addRow("a title read: the title") << u"Austria"_qs << u"Artist - Song"_qs << u"Artist - Song"_qs;
        QTest::addRow("no country and no title: empty") << QString() << QString() << QString();
        QTest::addRow("no country, a title") << QString() << u"News"_qs << u"News"_qs;
    }
    void barLinesOfAStation()
    {
        QFETCH(QString, country);
        QFETCH(QString, streamTitle);
        QFETCH(QString, subtitle);
        PlayerState state;
        state.station = station(u"Ö1"_qs, country);
        // An empty column means no title was read, so the field is left as a fresh state has it.
        if (!streamTitle.isEmpty())
            state.streamTitle = streamTitle;
        QCOMPARE(playerBarLines(state), (PlayerBarLines{.title = u"Ö1"_qs, .subtitle = subtitle}));
    }

    // An empty player with the default output gives no item, no artwork, empty lines and no route.
    void nothingLoadedShowsNothing()
    {
        const PlayerView view = playerView(PlayerState{}, SonosState{});
        QCOMPARE(view.item, LoadedItem::none);
        QCOMPARE(view.artwork, ArtworkKind::none);
        QCOMPARE(view.lines, PlayerBarLines{});
        QCOMPARE(view.fullScreenRoute, QString());
    }

    // One artwork kind per item kind: the favicon for a station, the image for an episode, the
    // note box for a recording, none for nothing.
    void artworkByKind_data()
    {
        QTest::addColumn<LoadedItem>("item");
        QTest::addColumn<ArtworkKind>("artwork");
        QTest::addRow("station: its favicon") << LoadedItem::station << ArtworkKind::stationFavicon;
        QTest::addRow("episode: its image") << LoadedItem::episode << ArtworkKind::episodeImage;
        QTest::addRow("recording: the note box") << LoadedItem::recording << ArtworkKind::recordingNote;
        QTest::addRow("nothing") << LoadedItem::none << ArtworkKind::none;
    }
    void artworkByKind()
    {
        QFETCH(LoadedItem, item);
        QFETCH(ArtworkKind, artwork);
        QCOMPARE(artworkFor(item), artwork);
    }

    void aStationOpensTheLiveNowPlayingRoute()
    {
        PlayerState state;
        state.station = station(u"Jazz"_qs, u"France"_qs);
        const PlayerView view = playerView(state, SonosState{});
        QCOMPARE(view.item, LoadedItem::station);
        QCOMPARE(view.artworkUrl, state.station->favicon);
        QCOMPARE(view.fullScreenRoute, u"/now-playing"_qs);
        // The route is one the frame knows, and it shows the live screen.
        QCOMPARE(Routes().screenFor(view.fullScreenRoute), QUrl(u"qrc:/Halcyra/screens/now_playing/NowPlayingScreen.qml"_qs));
    }

    // Only the playing status turns the button into pause. Loading offers resume but shows the
    // spinner, and a stop after a failure offers resume just as a pause does.
    void playPauseFollowsTheStatus_data()
    {
        QTest::addColumn<PlayStatus>("status");
        QTest::addColumn<bool>("pauses");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("loading");
        QTest::addRow("playing: pause") << PlayStatus::playing << true << true << false;
        QTest::addRow("paused: resume") << PlayStatus::paused << false << false << false;
        QTest::addRow("loading: resume, spinner") << PlayStatus::loading << false << false << true;
        QTest::addRow("stopped after a failure: resume") << PlayStatus::stopped << false << false << false;
    }
    void playPauseFollowsTheStatus()
    {
        QFETCH(PlayStatus, status);
        QFETCH(bool, pauses);
        QFETCH(bool, playing);
        QFETCH(bool, loading);
        // Checks both the int-taking button rule and the view built from a loaded station with
        // that status.
        QCOMPARE(playPausePauses(int(status)), pauses);
        PlayerState state;
        state.station = station(u"Jazz"_qs, QString());
        state.status = status;
        const PlayerView view = playerView(state, SonosState{});
        QCOMPARE(view.playing, playing);
        QCOMPARE(view.loading, loading);
    }

    // Levels below 0.5 are low and 0.5 and above are high, with 0.499 and 0.5 pinning the
    // boundary; 0 is muted. Muting any nonzero level gives 0, and unmuting from 0 always gives
    // 0.33, because the level before muting is not kept.
    void volumeSymbolAndMute_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<double>("afterMute");
        QTest::addRow("silent: muted, unmutes to a third") << 0.0 << u"volumeMuted"_qs << 0.33;
        QTest::addRow("0.2: low, mutes (not remembered)") << 0.2 << u"volumeLow"_qs << 0.0;
        QTest::addRow("just under a half: low") << 0.499 << u"volumeLow"_qs << 0.0;
        QTest::addRow("a half: high") << 0.5 << u"volumeHigh"_qs << 0.0;
        QTest::addRow("full: high") << 1.0 << u"volumeHigh"_qs << 0.0;
    }
    void volumeSymbolAndMute()
    {
        QFETCH(double, volume);
        QFETCH(QString, symbol);
        QFETCH(double, afterMute);
        QCOMPARE(volumeSymbol(volume), symbol);
        QCOMPARE(muteToggledVolume(volume), afterMute);
    }

    // With the default output, the bar shows the plain speaker and the row shows a computer named
    // This device. With a Sonos target, the bar symbol fills and the row shows a speaker named
    // after the target.
    void outputSymbolsAndName_data()
    {
        QTest::addColumn<bool>("speaker");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("barSymbol");
        QTest::addColumn<QString>("rowSymbol");
        QTest::addRow("this device") << false << u"This device"_qs << u"speaker"_qs << u"computer"_qs;
        QTest::addRow("a speaker") << true << u"Kitchen"_qs << u"speakerFilled"_qs << u"speaker"_qs;
    }
    void outputSymbolsAndName()
    {
        QFETCH(bool, speaker);
        QFETCH(QString, name);
        QFETCH(QString, barSymbol);
        QFETCH(QString, rowSymbol);
        SonosState output;
        if (speaker)
            output = output.copyWith({.activeTarget = kitchen()});
        const PlayerView view = playerView(PlayerState{}, output);
        QCOMPARE(view.outputName, name);
        QCOMPARE(view.outputIsSpeaker, speaker);
        QCOMPARE(view.barOutputSymbol, barSymbol);
        QCOMPARE(view.deviceSymbol, rowSymbol);
    }

    // The bar's filled symbol follows any target that is not this device, a generic renderer as
    // well as Sonos. Only the row symbol and the marker tell the kinds apart, and the marker is
    // empty for this device.
    void eachKindOfOutputHasItsSymbolAndMarker_data()
    {
        QTest::addColumn<QString>("kind"); // local, sonos or renderer
        QTest::addColumn<QString>("rowSymbol");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("elsewhere");
        QTest::addRow("this device") << u"local"_qs << u"computer"_qs << QString() << false;
        QTest::addRow("a Sonos speaker") << u"sonos"_qs << u"speaker"_qs << u"Sonos"_qs << true;
        QTest::addRow("a generic renderer") << u"renderer"_qs << u"renderer"_qs << u"DLNA"_qs << true;
    }
    void eachKindOfOutputHasItsSymbolAndMarker()
    {
        QFETCH(QString, kind);
        QFETCH(QString, rowSymbol);
        QFETCH(QString, marker);
        QFETCH(bool, elsewhere);
        const OutputTarget target = kind == u"sonos" ? kitchen() : kind == u"renderer" ? livingRoomTv() : OutputTarget::local();
        QCOMPARE(deviceSymbol(target), rowSymbol);
        QCOMPARE(outputKind(target), marker);
        const PlayerView view = playerView(PlayerState{}, SonosState{}.copyWith({.activeTarget = target}));
        QCOMPARE(view.outputIsSpeaker, elsewhere);
        QCOMPARE(view.barOutputSymbol, elsewhere ? u"speakerFilled"_qs : u"speaker"_qs);
    }

    // Space toggles playback only when something is loaded and neither Ctrl nor Shift is held; the
    // keypad flag does not stop it. Escape closes only the full-screen player. Other keys, such as
    // Ctrl+F, are left alone. Keys and modifiers are stored as ints in the table and cast back for
    // the call.
    void windowKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<WindowKeyAction>("action");
        const int none = Qt::NoModifier;
        QTest::addRow("space with a station: toggle") << int(Qt::Key_Space) << none << true << false << WindowKeyAction::togglePlayback;
        QTest::addRow("space with nothing loaded: nothing") << int(Qt::Key_Space) << none << false << false << WindowKeyAction::none;
        QTest::addRow("ctrl+space: not ours") << int(Qt::Key_Space) << int(Qt::ControlModifier) << true << false << WindowKeyAction::none;
        QTest::addRow("shift+space: not ours") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << true << false << WindowKeyAction::none;
        QTest::addRow("escape on the player: close") << int(Qt::Key_Escape) << none << true << true << WindowKeyAction::closeFullScreen;
        QTest::addRow("escape elsewhere: nothing") << int(Qt::Key_Escape) << none << true << false << WindowKeyAction::none;
        QTest::addRow("ctrl+f: not ours") << int(Qt::Key_F) << int(Qt::ControlModifier) << true << false << WindowKeyAction::none;
        QTest::addRow("keypad space counts") << int(Qt::Key_Space) << int(Qt::KeypadModifier) << true << false << WindowKeyAction::togglePlayback;
    }
    void windowKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, loaded);
        QFETCH(bool, fullScreen);
        QFETCH(WindowKeyAction, action);
        QCOMPARE(windowKeyAction(key, Qt::KeyboardModifiers(modifiers), loaded, fullScreen), action);
    }
};

// The rules are plain functions, so a core application with no GUI is enough.
QTEST_GUILESS_MAIN(PlayerRulesTest)
#include "player_rules_test.moc"
