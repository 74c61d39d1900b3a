// The engine's construction, its registry entry and its end.
#include "audio_provider.h"

#include "core/logging.h"
#include "marlowen/providers/providers.h"
#include "platform/platform.h"

// Enabled from info level by default, so the playback lines below reach the log without any
// configuration.
Q_LOGGING_CATEGORY(lcPlayback, "halcyra.playback", QtInfoMsg)

namespace halcyra {

namespace {
using ProcessingState = AudioPlayer::ProcessingState;

// Names a status for the log; a value outside the four enumerators gives an empty string.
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
} // namespace

AudioNotifier::AudioNotifier(Registry &registry, std::unique_ptr<AudioPlayer> player, std::shared_ptr<SonosNotifier> output)
    : m_registry(registry)
    , m_player(std::move(player))
    , m_output(std::move(output))
    , m_onDemand(std::make_unique<OnDemandPlayback>())
{
    loadSavedSpeed();
    // Every published state is mirrored to the on-demand view, together with whether skipping is
    // possible.
    connect(this, &AudioNotifier::stateChanged, m_onDemand.get(), [this] { m_onDemand->show(onDemandView(state(), canSkip())); });
    connect(m_player.get(), &AudioPlayer::stateChanged, this, &AudioNotifier::onPlayerState);
    connect(m_player.get(), &AudioPlayer::positionChanged, this, &AudioNotifier::onPlayerPosition);
    connect(m_player.get(), &AudioPlayer::durationChanged, this, &AudioNotifier::onPlayerDuration);
    connect(m_player.get(), &AudioPlayer::streamTitleChanged, this, &AudioNotifier::onStreamTitle);
    connect(m_player.get(), &AudioPlayer::liveSegmentOpened, this, &AudioNotifier::onLiveSegment);
    connect(m_player.get(), &AudioPlayer::audioOutputFailed, this, [this](const QString &reason) {
        // An output failure matters only while the local player is in charge and something is
        // playing; a stopped engine or a speaker output ignores it.
        if (!ignoresPlayerEvents() && state().status != PlayStatus::stopped)
            failAudioOutput(reason);
    });
    // A listener running the app from a terminal sees what plays without turning on fine lines.
    listen(this, [](const PlayerState &s) { return s.status; }, [](PlayStatus, PlayStatus status) {
        qCInfo(lcPlayback).noquote() << QStringLiteral("Playback status: ") + playStatusName(status);
    }, this);
    // A change of output moves what plays to the new one (the first value is no change).
    if (m_output) {
        // The callback receives the previous target, which the move to the new output needs.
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

void AudioNotifier::clearErrorNotice()
{
    // Publishes only when a notice is set, so clearing twice produces no extra state change.
    if (state().errorNotice)
        publish(state().copyWith({.clearErrorNotice = true}));
}

void AudioNotifier::dispose()
{
    // Dispose runs at most once, although both the destructor and the registry's dispose hook call
    // it.
    if (m_disposed)
        return;
    // The play is ended while the engine is not yet marked disposed; the recovery reset timer is
    // cancelled explicitly further down.
    endPlay();
    m_disposed = true;
    stopSonosPolling();
    stopEpisodeSave();
    stopTakeoverTimer();
    m_recoveryReset.cancel();
    if (m_player) {
        // Disconnecting before the reset keeps signals the player emits while being destroyed from
        // reaching a half-disposed engine.
        disconnect(m_player.get(), nullptr, this, nullptr);
        m_player.reset();
    }
}

bool AudioNotifier::hasNothingOpen() const
{
    const auto processing = m_player->processingState();
    // Idle and Completed both mean no stream is loaded; any other processing state counts as
    // something open.
    return processing == ProcessingState::Idle || processing == ProcessingState::Completed;
}

bool AudioNotifier::outputIsSpeaker() const
{
    if (!m_output)
        return false;
    const OutputTarget &target = m_output->state().activeTarget;
    // A UPnP renderer counts as a speaker here too, so local player events are ignored for either.
    return target.isSpeaker() || target.isRenderer();
}

bool AudioNotifier::ignoresPlayerEvents() const
{
    // While a speaker plays, the local player has nothing to say about playback.
    return m_disposed || outputIsSpeaker();
}

const Provider<AudioNotifier> audioPlayerProvider{
    .name = QStringLiteral("audioPlayer"),
    .create = [](Ref &ref) {
        // The output selection is read, not watched: a change of output must reach the
        // running engine, never replace it.
        auto engine = std::make_shared<AudioNotifier>(ref.registry(), ref.platform().createAudioPlayer(),
                                                      ref.read(sonosProvider));
        // The hook holds only a weak reference, so it never keeps the engine alive; if the engine
        // is already gone it does nothing.
        ref.onDispose([weak = std::weak_ptr<AudioNotifier>(engine)] {
            if (auto current = weak.lock())
                current->dispose();
        });
        return engine;
    },
};

} // namespace halcyra
