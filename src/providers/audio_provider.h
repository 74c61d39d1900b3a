#pragma once

#include "core/notifier.h"
#include "core/registry.h"
#include "core/scheduler.h"
#include "live_transport.h"
#include "live_window.h"
#include "mirror_session.h"
#include "models/podcast.h"
#include "models/podcast_episode.h"
#include "models/station.h"
#include "platform/audio_player.h"
#include "on_demand_playback.h"
#include "player_state.h"
#include "skip_context.h"
#include "sonos_provider.h"
#include "station_titles.h"

#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcPlayback)

namespace halcyra {

// The playback engine: plays one thing at a time on this computer or on the chosen speaker,
// and publishes what it does as a PlayerState. Operations are not serialised; one rule
// settles which of them may still publish or send: every operation that does so after an
// await takes the current play's token at its start and goes on after each await only
// while the token is still current (a newer play, stop, change of output or dispose has
// not taken over). Stop and output changes invalidate the token before they send anything.
class AudioNotifier : public Notifier<PlayerState> {
    Q_OBJECT
    Q_PROPERTY(halcyra::PlayerState state READ state NOTIFY stateChanged)
    // Compiled QML on Qt 6.4 cannot read the gadget's enum: the status as an int.
    Q_PROPERTY(int status READ statusValue NOTIFY stateChanged)
    // What an episode (or recording) shows while it plays, read by the screens, the tray
    // and the desktop's media controls.
    Q_PROPERTY(halcyra::OnDemandPlayback *onDemand READ onDemand CONSTANT)
public:
    static constexpr std::chrono::seconds liveOpenTimeLimit{15};
    static constexpr std::chrono::seconds staleLivePause{30};
    // The relay address holds a token: it is reopened with a fresh one this often, and
    // looked at again this soon while nothing plays.
    static constexpr std::chrono::seconds relayReconnectInterval{3000};
    static constexpr std::chrono::seconds relayRetryWhileIdle{60};
    // A player that starts at a new mirror's only segment reaches its end just as FFmpeg
    // looks for the next one, so it falls silent at every boundary. Held back this long
    // once, it starts that far behind the edge and stays clear of it for minutes.
    static constexpr std::chrono::seconds liveEdgeCushion{2};
    // A player that runs dry on the mirror anyway (FFmpeg finds each segment a little later
    // than the one before) resumes only with more than one of its 6 s segments in hand:
    // one longer pause, after which it stays a segment behind and never runs dry again.
    static constexpr std::chrono::seconds mirrorRefill{7};
    // A speaker given the mirror's live edge buffers this far behind it; nearer is not offered.
    static constexpr int sonosMinimumBehindSec = 18;
    // Before the first cast the mirror must hold more than this many segments, looked at this
    // often, waited for at most this long.
    static constexpr int sonosCushionSegments = 3;
    static constexpr std::chrono::seconds sonosCushionPoll{2};
    static constexpr std::chrono::seconds sonosCushionLongest{45};
    // The speaker's window is read from the mirror's playlist at each look of the stall watch.
    static constexpr std::chrono::seconds sonosWindowPollInterval = HlsStallWatch::interval;
    static constexpr std::chrono::seconds sonosPositionPollInterval{1};
    // The listening place of an episode goes to the service this often while it is loaded.
    static constexpr std::chrono::seconds episodeSaveInterval{15};
    // The on-demand speed the listener can choose, and where it is kept between runs.
    static constexpr double minimumSpeed = 0.25;
    static constexpr double maximumSpeed = 3.0;
    static const QString playbackSpeedKey;
    using SkipContext = SkipContextOf<RadioStation, PodcastEpisode, Podcast, NoRecording>;

    AudioNotifier(Registry &registry, std::unique_ptr<AudioPlayer> player, std::shared_ptr<SonosNotifier> output);
    ~AudioNotifier() override;

    int statusValue() const { return state().statusValue(); }
    OnDemandPlayback *onDemand() const { return m_onDemand.get(); }

    // Plays a live station; failures end as a notice in the state, never as an exception.
    // context: the stations among which next and previous skip.
    QCoro::Task<> play(RadioStation station, QList<RadioStation> context = {});
    // Plays an episode from where the listener left it (on any device of the account), from
    // its downloaded file when this computer has one. context: the episodes among which next
    // and previous skip. A failed start ends stopped, without a notice.
    QCoro::Task<> playEpisode(PodcastEpisode episode, Podcast show, QList<PodcastEpisode> context = {});
    QCoro::Task<> pause();
    QCoro::Task<> resume();
    QCoro::Task<> stop();
    void seek(std::chrono::milliseconds position);
    // On a speaker the volume is published once the speaker has taken it.
    QCoro::Task<> setVolume(double volume);

    // Skipping moves within the list the current item was played from, wrapping round.
    bool canSkip() const;
    QCoro::Task<> skipToNext();
    QCoro::Task<> skipToPrevious();
    // Moves within the live window by deltaSeconds (positive: towards live); nothing
    // happens while there is no window to move in.
    QCoro::Task<> dvrNudge(int deltaSeconds);
    // Recasts the mirror to the speaker this many seconds behind live, kept within the window;
    // a failure is only logged.
    QCoro::Task<> sonosDvrSeek(int backSec);
    void clearErrorNotice();
    // The speed of episodes and recordings, kept between runs (0.25 to 3; live radio stays at 1).
    void setSpeed(double speed);
    double savedSpeed() const { return m_savedSpeed; }
    const SkipContext &skipContext() const { return m_skip; }
    // The position of what the speaker plays, read every second (on-demand items).
    void startSonosPolling();
    void stopSonosPolling();
    // Ends the engine: timers stop, the player is released, later events are ignored.
    void dispose();

    // The listener's other devices (handoff_reporting.cpp): while this device plays, the
    // service's now-playing record is looked at this often, and playback stops here when
    // another device has taken over.
    static constexpr std::chrono::seconds takeoverCheckInterval{8};
    void clearTakeoverNotice();
    // Plays here what another device reported ("item" of the service's record).
    QCoro::Task<> playFromNowPlaying(QJsonObject record);

private:
    using PlayToken = quint64;
    // The token of the play now current; see the class comment.
    PlayToken currentPlay() const { return m_playToken; }
    bool isCurrent(PlayToken token) const { return token == m_playToken && !m_disposed; }
    // Work of the current play still under way publishes and sends nothing more.
    void supersedePlay() { ++m_playToken; }
    // What stops when a play ends, for any reason (stop, a new play, a change of output,
    // a failure, recovery giving up, dispose): its pending work is superseded, its mirror
    // session (keep-alive, stall watch, playlist, live window) and station titles are
    // destroyed, the relay reconnect and a pending recovery retry are cancelled.
    void endPlay();

    enum class PlayOrigin { listener, recovery };
    QCoro::Task<> startPlay(RadioStation station, QList<RadioStation> context, PlayOrigin origin);
    QCoro::Task<> playOnce(RadioStation station, PlayToken token, PlayOrigin origin);
    QCoro::Task<> skipBy(int step);
    const QList<RadioStation> &stationContext() const { return m_skip.stations.items(); }
    void setStationContext(QList<RadioStation> list, const RadioStation &station);
    void setEpisodeContext(QList<PodcastEpisode> list, const PodcastEpisode &episode, const Podcast &show);

    // The on-demand speed (playback_speed.cpp).
    static double clampedSpeed(double speed);
    void loadSavedSpeed();
    void applyEngineSpeed(double speed);

    // Episodes (episode_play.cpp, episode_position_sync.cpp).
    QCoro::Task<std::chrono::seconds> episodeStartPosition(QString episodeId);
    QUrl episodeAddress(const PodcastEpisode &episode) const;
    QCoro::Task<> playEpisodeLocally(QUrl address, std::chrono::seconds start, PlayToken token);
    QCoro::Task<> playEpisodeOnSpeaker(quor::Quor *target, PodcastEpisode episode, std::chrono::seconds start, PlayToken token);
    QCoro::Task<> playEpisodeOnRenderer(std::shared_ptr<quor::MediaRenderer> target, PodcastEpisode episode,
                                        std::chrono::seconds start, PlayToken token);
    // A local item of its own end (an episode or a recording) reached it, or the player
    // went idle under it.
    void onOnDemandEnded(bool completed);
    std::optional<QString> accessToken() const;
    QCoro::Task<> saveEpisodePosition(bool completed = false);
    void startEpisodeSave();
    void stopEpisodeSave();
    QCoro::Task<> playLocally(QUrl address, PlayToken token);
    void failPlay(const RadioStation &station, std::exception_ptr error);
    // A failed open while recovering is that attempt: the back-off goes on.
    void failRecoveryAttempt(const RadioStation &station, std::exception_ptr error);
    // The audio output itself cannot be opened: no stream is at fault, nothing is retried.
    void failAudioOutput(const QString &reason);
    // What every stop ends with: the play ended, recovery forgotten, an empty stopped state
    // that keeps the volume.
    void resetToStopped();
    void registerClick(const QString &stationuuid);

    void onPlayerState(AudioPlayer::ProcessingState processing, bool playing);
    void onPlayerPosition(std::chrono::milliseconds position);
    void onPlayerDuration(std::optional<std::chrono::milliseconds> duration);
    void onStreamTitle(const QString &title);
    bool ignoresPlayerEvents() const;
    bool outputIsSpeaker() const;
    bool hasNothingOpen() const;
    // Stops the local player; the idle event that follows is the engine's own doing.
    void stopLocalPlayer();

    // Casting to a speaker (sonos_cast.cpp, sonos_dvr.cpp, sonos_polling.cpp,
    // sonos_target_change.cpp). The speaker is read afresh at every step.
    quor::Quor *speaker() const;
    // The speaker branch of play; false when a newer play or a change of output took over.
    QCoro::Task<bool> castLiveToSpeaker(QUrl address, PlayToken token);
    // Casts the mirror backSec behind live; false when the token was superseded meanwhile
    // (the speaker is then not told to play).
    QCoro::Task<bool> sonosCastAt(int backSec, PlayToken token);
    QCoro::Task<> waitForSonosCushion(PlayToken token);
    QCoro::Task<bool> sonosTransportHijacked();
    QCoro::Task<> pauseSpeaker(quor::Quor *target);
    QCoro::Task<> resumeSpeaker(quor::Quor *target);
    QCoro::Task<> stopSpeaker(quor::Quor *target);
    void seekSpeaker(quor::Quor *target, std::chrono::milliseconds position);
    QCoro::Task<> setSpeakerVolume(quor::Quor *target, double volume);
    void onSonosPositionTick();
    QCoro::Task<> readSonosPosition(quor::Quor *target, PlayToken token);
    void onTargetChanged(const OutputTarget &previous);
    QCoro::Task<> moveEpisodeToNewOutput(PodcastEpisode episode, Podcast show, QList<PodcastEpisode> context);

    // Casting to a generic UPnP renderer (renderer_cast.cpp, renderer_watch.cpp).
    std::shared_ptr<quor::MediaRenderer> renderer() const;
    QCoro::Task<> playOnRenderer(RadioStation station, PlayToken token);
    QCoro::Task<> pauseRenderer(std::shared_ptr<quor::MediaRenderer> target);
    QCoro::Task<> resumeRenderer(std::shared_ptr<quor::MediaRenderer> target);
    QCoro::Task<> stopRenderer(std::shared_ptr<quor::MediaRenderer> target);
    QCoro::Task<> setRendererVolume(std::shared_ptr<quor::MediaRenderer> target, double volume);
    void startRendererWatch(PlayToken token);
    void seekRenderer(std::shared_ptr<quor::MediaRenderer> target, std::chrono::milliseconds position);
    // What an on-demand item's renderer reports as its position and length.
    void publishRendererPosition(const QString &relTime, const QString &trackDuration);
    void onRendererWatchTick();
    QCoro::Task<> readRendererPosition(std::shared_ptr<quor::MediaRenderer> target, PlayToken token);
    // The renderer was taken or is gone: playback stops there, with a notice, and the output
    // goes back to this computer.
    void leaveRenderer(const QString &notice);

    // Reporting what plays, and the takeover check (handoff_reporting.cpp).
    QCoro::Task<> reportNowPlaying(bool playing);
    // A play or resume has started (reported, heartbeat on); a pause (reported, heartbeat off).
    void reportPlayStarted();
    void reportPaused();
    void startTakeoverTimer();
    void stopTakeoverTimer();
    QCoro::Task<> heartbeat();
    QCoro::Task<> stopForTakeover(QString deviceName);

    // Live recovery: a live stream that ends by itself is started again after a back-off.
    void recoverLiveRadio();
    void onRecoveryRetryDue(const QString &stationuuid);
    void armLiveRecoverReset();

    // Live transports: how a station reaches the player (live_transport.cpp).
    LiveTransport liveTransport() const;
    QCoro::Task<std::optional<QString>> ensureFreshStreamToken();
    // The address to open; an empty one when a newer play or stop took over meanwhile.
    QCoro::Task<QUrl> resolveLiveAddress(RadioStation station, PlayToken token);
    QUrl hlsFallbackUrl(const RadioStation &station, const std::optional<QString> &token);
    void startMirrorSession(const QString &stationKey, const QUrl &playlist);
    void onHlsStall(bool gone);
    // The platform's HTTP client without the service's headers, for the mirror's playlist
    // and the station's own stream.
    std::shared_ptr<HttpClient> plainHttp() const;
    std::optional<QString> mirrorStationKey() const;
    // The relay's fresh-token reconnect (relay_reconnect.cpp).
    void armRelayReconnect(std::optional<std::chrono::milliseconds> delay = std::nullopt);
    void cancelRelayReconnect();
    void onRelayReconnectDue();
    QCoro::Task<> reconnectRelay(QString source, PlayToken token);
    QCoro::Task<> reopenLive(QUrl address, PlayToken token);
    // Rewinding the mirror's window on this computer (live_rewind.cpp).
    bool mirrorWindowActive() const;
    void onLiveSegment(const QUrl &segment);
    void onMirrorPlaylist(const HlsMediaPlaylist &playlist);
    void publishLiveWindow();
    // After an open through the mirror: plays at once, or after the cushion at the live edge.
    void playFromMirror(PlayToken token);
    void seekInLiveWindow(std::chrono::milliseconds position);
    QCoro::Task<> reopenInWindow(LiveWindow::Target target, PlayToken token);
    // Titles read from the station itself while a speaker or the mirror plays it.
    void startStationTitles(const QString &stationAddress);
    // Through the mirror here a title waits for the playhead (station_titles_at_playhead.cpp).
    void onStationTitle(const QString &title);
    void publishTitleAtPlayhead();

    Registry &m_registry;
    std::unique_ptr<AudioPlayer> m_player;
    std::shared_ptr<SonosNotifier> m_output;
    bool m_disposed = false;
    PlayToken m_playToken = 0;
    bool m_stoppingPlayer = false;
    std::optional<PlayToken> m_localOpenOf;   // the play whose open of the local player is under way
    SkipContext m_skip;
    double m_savedSpeed = 1.0;
    TimerHandle m_episodeSave;
    std::unique_ptr<OnDemandPlayback> m_onDemand;
    std::optional<std::chrono::milliseconds> m_localPauseTime;
    int m_recoveryAttempts = 0;
    TimerHandle m_recoveryRetry;
    TimerHandle m_recoveryReset;
    std::optional<QString> m_relaySource;
    TimerHandle m_relayReconnect;
    // The current play's mirror, while it plays through one.
    std::unique_ptr<MirrorSession> m_mirror;
    bool m_awaitingOrigin = false;   // the next segment the player opens is its position 0
    TimerHandle m_edgeHold;          // a play held back at the mirror's live edge
    bool m_mirrorOpening = false;    // an open through the mirror whose play is not yet decided
    std::unique_ptr<StationTitles> m_stationTitles;
    // What the speaker was last given, without its scheme (or the mirror's path): the
    // speaker's own track address contains it while nobody else has taken the speaker.
    std::optional<QString> m_transportMarker;
    TimerHandle m_sonosPositionPoll;
    bool m_sonosPositionReading = false;
    // The renderer's transport, read every second while a play of ours is on it.
    TimerHandle m_rendererWatch;
    PlayToken m_rendererWatchToken = 0;
    bool m_rendererReading = false;
    int m_rendererMisses = 0;
    TimerHandle m_takeoverTimer;
    bool m_heartbeatUnderWay = false;
};

extern const Provider<AudioNotifier> audioPlayerProvider;

} // namespace halcyra
