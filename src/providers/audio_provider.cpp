#include "audio_provider.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/start_detached.h"
#include "marlowen/providers/providers.h"
#include "platform/platform.h"
#include "playback_notices.h"
#include "proxy_api_provider.h"
#include "quor/src/core/quor.h"
#include "radio_providers.h"
#include "sonos_cast.h"

#include <QPointer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPlayback, "halcyra.playback", QtInfoMsg)

namespace halcyra {

namespace {
using ProcessingState = AudioPlayer::ProcessingState;

QString playStatusName(PlayStatus status)
{
    switch (status) {
    case PlayStatus::stopped:
        return QStringLiteral("stopped");
    case PlayStatus::loading:
        return QStringLiteral("loading");
    case PlayStatus::playing:
        return QStringLiteral("playing");
    case PlayStatus::paused:
        return QStringLiteral("paused");
    }
    return QString();
}

// The directory counts plays; a lost count is not worth a notice or a crash report.
QCoro::Task<> registerClickWith(std::shared_ptr<RadioApi> api, QString stationuuid)
{
    try {
        co_await api->registerClick(stationuuid);
    } catch (...) {
        qCDebug(lcPlayback).noquote() << "Click not registered:" << errorText(std::current_exception());
    }
}
} // namespace

AudioNotifier::AudioNotifier(Registry &registry, std::unique_ptr<AudioPlayer> player, std::shared_ptr<SonosNotifier> output)
    : m_registry(registry)
    , m_player(std::move(player))
    , m_output(std::move(output))
{
    connect(m_player.get(), &AudioPlayer::stateChanged, this, &AudioNotifier::onPlayerState);
    connect(m_player.get(), &AudioPlayer::positionChanged, this, &AudioNotifier::onPlayerPosition);
    connect(m_player.get(), &AudioPlayer::durationChanged, this, &AudioNotifier::onPlayerDuration);
    connect(m_player.get(), &AudioPlayer::streamTitleChanged, this, &AudioNotifier::onStreamTitle);
    connect(m_player.get(), &AudioPlayer::liveSegmentOpened, this, &AudioNotifier::onLiveSegment);
    connect(m_player.get(), &AudioPlayer::audioOutputFailed, this, [this](const QString &reason) {
        if (!ignoresPlayerEvents() && state().status != PlayStatus::stopped)
            failAudioOutput(reason);
    });
    // A listener running the app from a terminal sees what plays without turning on fine lines.
    listen(this, [](const PlayerState &s) { return s.status; }, [](PlayStatus, PlayStatus status) {
        qCInfo(lcPlayback).noquote() << QStringLiteral("Playback status: ") + playStatusName(status);
    }, this);
    // A change of output moves what plays to the new one (the first value is no change).
    if (m_output) {
        listen(m_output.get(), [](const SonosState &s) { return s.activeTarget; },
               [this](const OutputTarget &previous, const OutputTarget &) { onTargetChanged(previous); }, this);
    }
    listen(this, [](const PlayerState &s) { return s.streamTitle; }, [](const auto &, const std::optional<QString> &title) {
        if (title)
            qCInfo(lcPlayback).noquote() << QStringLiteral("Stream title: ") + *title;
    }, this);
}

AudioNotifier::~AudioNotifier()
{
    dispose();
}

QCoro::Task<> AudioNotifier::play(RadioStation station, QList<RadioStation> context)
{
    return startPlay(std::move(station), std::move(context), PlayOrigin::listener);
}

QCoro::Task<> AudioNotifier::startPlay(RadioStation station, QList<RadioStation> context, PlayOrigin origin)
{
    if (m_disposed)
        co_return;
    // The list is kept only when the station is in it: skipping needs a place to start from.
    const bool inContext = std::any_of(context.cbegin(), context.cend(), [&](const RadioStation &s) {
        return s.stationuuid == station.stationuuid;
    });
    m_stationContext = inContext ? std::move(context) : QList<RadioStation>{};
    if (origin == PlayOrigin::listener)
        m_localPauseTime.reset();
    // The previous play ends here: its relay, mirror, titles and pending retry.
    endPlay();
    const PlayToken token = currentPlay();
    // A new item starts from a fresh record: the last title, position and notices are gone.
    PlayerState next;
    next.station = station;
    next.status = PlayStatus::loading;
    next.volume = state().volume;
    publish(std::move(next));
    co_await playOnce(std::move(station), token, origin);
}

QCoro::Task<> AudioNotifier::playOnce(RadioStation station, PlayToken token, PlayOrigin origin)
{
    QPointer<AudioNotifier> self(this);
    try {
        if (renderer()) {
            co_await playOnRenderer(station, token);
            co_return;
        }
        const QUrl address = co_await resolveLiveAddress(station, token);
        if (!self || !isCurrent(token))
            co_return;
        const bool toSpeaker = outputIsSpeaker();
        publish(state().copyWith({.liveSeekable = isHlsUrl(address.toString()) && !toSpeaker}));
        if (toSpeaker) {
            const bool cast = co_await castLiveToSpeaker(address, token);
            if (!self || !isCurrent(token) || !cast)
                co_return;
            startStationTitles(station.playUrl());
            registerClick(station.stationuuid);
            co_return;
        }
        co_await playLocally(address, token);
        if (!self || !isCurrent(token))
            co_return;
        // The mirror's segments carry no titles: they come from the station itself.
        if (m_mirror)
            startStationTitles(station.playUrl());
        registerClick(station.stationuuid);
    } catch (const AudioOutputError &error) {
        if (self && isCurrent(token))
            failAudioOutput(error.message());
    } catch (...) {
        // A play that was superseded (newer play, stop, dispose) fails quietly: its outcome
        // belongs to nobody.
        if (!self || !isCurrent(token))
            co_return;
        if (origin == PlayOrigin::recovery)
            failRecoveryAttempt(station, std::current_exception());
        else
            failPlay(station, std::current_exception());
    }
}

QCoro::Task<> AudioNotifier::playLocally(QUrl address, PlayToken token)
{
    m_player->setVolume(state().volume);
    m_player->setSpeed(1.0);
    if (m_mirror)
        m_mirror->window().clearOrigin();
    m_awaitingOrigin = true;
    const bool throughMirror = m_mirror && address == m_mirror->playlist();
    if (throughMirror) {
        // Whether it starts at the live edge shows only once it has opened, so the play
        // waits until then; what played before must not carry its play into this open.
        m_mirrorOpening = true;
        m_player->pause();
    }
    auto opening = m_player->open(address, {.live = true,
                                            .timeLimit = liveOpenTimeLimit,
                                            .startAt = std::nullopt,
                                            .liveStartIndex = std::nullopt,
                                            .refillBeforeResume = throughMirror ? std::optional<std::chrono::milliseconds>(mirrorRefill)
                                                                                : std::nullopt});
    if (!throughMirror) {
        // Wanted from the start, so audio flows as soon as the open has decoded some.
        if (isCurrent(token))
            m_player->play();
        co_await std::move(opening);
        co_return;
    }
    // The window, which tells where the player starts, is read alongside the open.
    QPointer<AudioNotifier> self(this);
    m_mirror->readPlaylistNow();
    try {
        co_await std::move(opening);
    } catch (...) {
        if (self && isCurrent(token))
            m_mirrorOpening = false;
        throw;
    }
    if (self && isCurrent(token))
        playFromMirror(token);
}

void AudioNotifier::failPlay(const RadioStation &station, std::exception_ptr error)
{
    // Nothing of a failed play is kept alive: no relay reconnect, no mirror keep-alive, and
    // the local player holds nothing, so no earlier station can be heard again.
    endPlay();
    if (!outputIsSpeaker())
        stopLocalPlayer();
    const QString context = QStringLiteral("Playback failed for ") + station.name + QStringLiteral(": ");
    qCDebug(lcPlayback).noquote() << redactSecrets(context + errorText(error));
    if (Platform &platform = m_registry.platform(); platform.hasCrashReporter())
        platform.crashReporter().captureException(error, context);
    publish(state().copyWith({.status = PlayStatus::stopped, .errorNotice = playbackErrorMessage(error, station.name)}));
}

void AudioNotifier::failAudioOutput(const QString &reason)
{
    // Not the station's fault and not helped by trying again: recovery would only flap
    // between playing and loading and then blame the stream.
    qCWarning(lcPlayback).noquote() << QStringLiteral("Audio output failed: ") + reason;
    endPlay();
    m_recoveryReset.cancel();
    m_recoveryAttempts = 0;
    stopLocalPlayer();
    publish(state().copyWith({.status = PlayStatus::stopped, .errorNotice = audioOutputErrorMessage()}));
}

void AudioNotifier::stopLocalPlayer()
{
    if (!m_player)
        return;
    const bool wasStopping = std::exchange(m_stoppingPlayer, true);
    m_player->stop();
    m_stoppingPlayer = wasStopping;
}

void AudioNotifier::registerClick(const QString &stationuuid)
{
    startDetached(registerClickWith(m_registry.read(radioApiProvider), stationuuid),
                  QStringLiteral("Click registration failed: "), lcPlayback());
}

QCoro::Task<> AudioNotifier::pause()
{
    if (m_disposed)
        co_return;
    if (quor::Quor *target = speaker()) {
        co_await pauseSpeaker(target);
        co_return;
    }
    if (auto target = renderer()) {
        co_await pauseRenderer(std::move(target));
        co_return;
    }
    m_player->pause();
    // A play still to come through the mirror does not come; held at the live edge, the
    // player is ready, so only this tells that it is paused.
    m_mirrorOpening = false;
    if (m_edgeHold.isActive()) {
        m_edgeHold.cancel();
        publish(state().copyWith({.status = PlayStatus::paused}));
    }
    // Only live radio goes stale while paused; see resume().
    m_localPauseTime = state().isLiveRadio() ? std::optional(Scheduler::current().elapsed()) : std::nullopt;
    // With nothing open (a dropped stream waiting for its retry) no player event follows,
    // yet the pause must hold: the retry leaves a paused station alone.
    if (state().isLiveRadio() && state().status == PlayStatus::loading && hasNothingOpen())
        publish(state().copyWith({.status = PlayStatus::paused}));
}

QCoro::Task<> AudioNotifier::resume()
{
    if (m_disposed)
        co_return;
    if (quor::Quor *target = speaker()) {
        co_await resumeSpeaker(target);
        co_return;
    }
    if (auto target = renderer()) {
        co_await resumeRenderer(std::move(target));
        co_return;
    }
    const auto pausedAt = std::exchange(m_localPauseTime, std::nullopt);
    const bool stale = pausedAt && Scheduler::current().elapsed() - *pausedAt >= staleLivePause;
    if (state().isLiveRadio() && (stale || hasNothingOpen())) {
        // The buffer is long out of date (or gone): live radio resumes at live, never
        // minutes behind.
        co_await play(*state().station, m_stationContext);
        co_return;
    }
    m_edgeHold.cancel();
    m_player->play();
}

QCoro::Task<> AudioNotifier::stop()
{
    if (m_disposed)
        co_return;
    if (quor::Quor *target = speaker()) {
        // Reset only once the speaker has stopped: a failure leaves everything as it was.
        co_await stopSpeaker(target);
        co_return;
    }
    if (auto target = renderer()) {
        co_await stopRenderer(std::move(target));
        co_return;
    }
    stopSonosPolling();
    resetToStopped();
    stopLocalPlayer();
}

void AudioNotifier::endPlay()
{
    supersedePlay();
    m_mirror.reset();
    m_stationTitles.reset();
    cancelRelayReconnect();
    m_relaySource.reset();
    m_recoveryRetry.cancel();
    m_edgeHold.cancel();
    m_mirrorOpening = false;
    m_awaitingOrigin = false;
    m_transportMarker.reset();
}

void AudioNotifier::resetToStopped()
{
    endPlay();
    m_recoveryReset.cancel();
    m_recoveryAttempts = 0;
    m_localPauseTime.reset();
    PlayerState next;
    next.volume = state().volume;
    publish(std::move(next));
}

void AudioNotifier::seek(std::chrono::milliseconds position)
{
    if (m_disposed || !state().liveDvrAvailable())
        return;
    if (quor::Quor *target = speaker()) {
        seekSpeaker(target, position);
        return;
    }
    if (mirrorWindowActive()) {
        seekInLiveWindow(position);
        return;
    }
    m_player->seek(position);
}

QCoro::Task<> AudioNotifier::setVolume(double volume)
{
    if (m_disposed)
        co_return;
    const double clamped = std::clamp(volume, 0.0, 1.0);
    if (quor::Quor *target = speaker()) {
        co_await setSpeakerVolume(target, clamped);
        co_return;
    }
    if (auto target = renderer()) {
        co_await setRendererVolume(std::move(target), clamped);
        co_return;
    }
    m_player->setVolume(clamped);
    publish(state().copyWith({.volume = clamped}));
}

QCoro::Task<> AudioNotifier::setSpeakerVolume(quor::Quor *target, double volume)
{
    QPointer<AudioNotifier> self(this);
    const PlayToken token = currentPlay();
    co_await target->setVolume(speakerVolume(volume));
    if (self && isCurrent(token))
        publish(state().copyWith({.volume = volume}));
}

void AudioNotifier::clearErrorNotice()
{
    if (state().errorNotice)
        publish(state().copyWith({.clearErrorNotice = true}));
}

void AudioNotifier::dispose()
{
    if (m_disposed)
        return;
    endPlay();
    m_disposed = true;
    stopSonosPolling();
    m_recoveryReset.cancel();
    if (m_player) {
        disconnect(m_player.get(), nullptr, this, nullptr);
        m_player.reset();
    }
}

bool AudioNotifier::hasNothingOpen() const
{
    const auto processing = m_player->processingState();
    return processing == ProcessingState::Idle || processing == ProcessingState::Completed;
}

bool AudioNotifier::outputIsSpeaker() const
{
    if (!m_output)
        return false;
    const OutputTarget &target = m_output->state().activeTarget;
    return target.isSpeaker() || target.isRenderer();
}

bool AudioNotifier::ignoresPlayerEvents() const
{
    // While a speaker plays, the local player has nothing to say about playback.
    return m_disposed || outputIsSpeaker();
}

void AudioNotifier::onPlayerState(ProcessingState processing, bool playing)
{
    if (ignoresPlayerEvents() || m_stoppingPlayer)
        return;
    if (processing == ProcessingState::Loading || processing == ProcessingState::Buffering) {
        publish(state().copyWith({.status = PlayStatus::loading}));
    } else if (processing == ProcessingState::Ready && playing) {
        publish(state().copyWith({.status = PlayStatus::playing}));
        armLiveRecoverReset();
    } else if (processing == ProcessingState::Ready) {
        // Opened through the mirror or held at its live edge, the play is still on its way.
        const bool playComing = m_mirrorOpening || m_edgeHold.isActive();
        publish(state().copyWith({.status = playComing ? PlayStatus::loading : PlayStatus::paused}));
    } else if (state().status == PlayStatus::paused || state().status == PlayStatus::stopped) {
        publish(state().copyWith({.status = PlayStatus::stopped}));
    } else if (playing) {
        // Nothing open yet but playing wanted (a player whose module is still to load, or
        // failed to): no stream was lost, the open's own outcome decides.
        return;
    } else {
        // The stream ended or broke by itself: not an error, it is brought back.
        recoverLiveRadio();
    }
}

void AudioNotifier::onPlayerPosition(std::chrono::milliseconds position)
{
    if (ignoresPlayerEvents() || !state().isLiveRadio())
        return;
    // Through the mirror the place in the window is what counts, not the player's own count.
    if (mirrorWindowActive())
        publishLiveWindow();
    else
        publish(state().copyWith({.position = position}));
}

void AudioNotifier::onPlayerDuration(std::optional<std::chrono::milliseconds> duration)
{
    if (!ignoresPlayerEvents() && duration && state().isLiveRadio() && !mirrorWindowActive())
        publish(state().copyWith({.duration = duration}));
}

void AudioNotifier::onStreamTitle(const QString &title)
{
    // An empty title (between tracks, or a stream without titles) keeps the one shown.
    if (ignoresPlayerEvents() || title.trimmed().isEmpty() || !state().isLiveRadio())
        return;
    publish(state().copyWith({.streamTitle = title}));
}

const Provider<AudioNotifier> audioPlayerProvider{
    .name = QStringLiteral("audioPlayer"),
    .create = [](Ref &ref) {
        // The output selection is read, not watched: a change of output must reach the
        // running engine, never replace it.
        auto engine = std::make_shared<AudioNotifier>(ref.registry(), ref.platform().createAudioPlayer(),
                                                      ref.read(sonosProvider));
        ref.onDispose([weak = std::weak_ptr<AudioNotifier>(engine)] {
            if (auto current = weak.lock())
                current->dispose();
        });
        return engine;
    },
};

} // namespace halcyra
