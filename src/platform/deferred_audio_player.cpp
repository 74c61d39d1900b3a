/*
 * Wraps an AudioPlayer that the factory makes on the first open. Before that, volume, speed and
 * the wish to play are kept in fields and read back by the getters. The first call to player()
 * hands them over and relays the made player's signals as its own, and from then on every call is
 * passed through.
 */
#include "platform/deferred_audio_player.h"

#include "core/errors.h"

namespace halcyra {

DeferredAudioPlayer::DeferredAudioPlayer(Factory factory, QObject *parent)
    : AudioPlayer(parent)
    , m_factory(std::move(factory))
{
}

DeferredAudioPlayer::~DeferredAudioPlayer() = default;

// Returns the player, making it once; a failure leaves m_player empty so the next open tries
// again. AppError passes unchanged, while other std::exception types and a null result become
// AppError.
AudioPlayer &DeferredAudioPlayer::player()
{
    if (m_player)
        return *m_player;
    std::unique_ptr<AudioPlayer> made;
    try {
        made = m_factory();
    } catch (const AppError &) {
        throw;
    } catch (const std::exception &error) {
        throw AppError(QStringLiteral("The audio player could not be started: ") + QString::fromLocal8Bit(error.what()));
    }
    if (!made)
        throw AppError(QStringLiteral("The audio player could not be started"));
    // Settings are handed over before the signals are connected, so state changes they cause are
    // not relayed.
    made->setVolume(m_volume);
    made->setSpeed(m_speed);
    // A play() made before the first open is replayed on the new player.
    if (m_wantsPlaying)
        made->play();
    connect(made.get(), &AudioPlayer::stateChanged, this, &AudioPlayer::stateChanged);
    connect(made.get(), &AudioPlayer::positionChanged, this, &AudioPlayer::positionChanged);
    connect(made.get(), &AudioPlayer::durationChanged, this, &AudioPlayer::durationChanged);
    connect(made.get(), &AudioPlayer::streamTitleChanged, this, &AudioPlayer::streamTitleChanged);
    connect(made.get(), &AudioPlayer::liveSegmentOpened, this, &AudioPlayer::liveSegmentOpened);
    connect(made.get(), &AudioPlayer::sourceLost, this, &AudioPlayer::sourceLost);
    connect(made.get(), &AudioPlayer::audioOutputFailed, this, &AudioPlayer::audioOutputFailed);
    m_player = std::move(made);
    return *m_player;
}

QCoro::Task<> DeferredAudioPlayer::open(QUrl url, AudioOpenOptions options)
{
    // Made inside the coroutine: a failure to make it fails this open like any other.
    AudioPlayer &made = player();
    QCoro::Task<> opening = made.open(std::move(url), std::move(options));
    co_await opening;
}

// Emits Idle with the new wish so observers see isPlaying() change before any player exists; an
// unchanged wish emits nothing.
void DeferredAudioPlayer::setWantsPlaying(bool playing)
{
    if (m_wantsPlaying == playing)
        return;
    m_wantsPlaying = playing;
    Q_EMIT stateChanged(ProcessingState::Idle, playing);
}

void DeferredAudioPlayer::play()
{
    if (m_player)
        m_player->play();
    else
        setWantsPlaying(true);
}

void DeferredAudioPlayer::pause()
{
    if (m_player)
        m_player->pause();
    else
        setWantsPlaying(false);
}

void DeferredAudioPlayer::stop()
{
    if (m_player)
        m_player->stop();
    else
        setWantsPlaying(false);
}

void DeferredAudioPlayer::seek(std::chrono::milliseconds position)
{
    if (m_player) // nothing is open before the first open
        m_player->seek(position);
}

void DeferredAudioPlayer::setVolume(double volume)
{
    m_volume = volume;
    if (m_player)
        m_player->setVolume(volume);
}

void DeferredAudioPlayer::setSpeed(double speed)
{
    m_speed = speed;
    if (m_player)
        m_player->setSpeed(speed);
}

// Before the player is made this reports Idle, a zero position and no duration, and isPlaying()
// reports the kept wish.
AudioPlayer::ProcessingState DeferredAudioPlayer::processingState() const
{
    return m_player ? m_player->processingState() : ProcessingState::Idle;
}

bool DeferredAudioPlayer::isPlaying() const
{
    return m_player ? m_player->isPlaying() : m_wantsPlaying;
}

std::chrono::milliseconds DeferredAudioPlayer::position() const
{
    return m_player ? m_player->position() : std::chrono::milliseconds{0};
}

std::optional<std::chrono::milliseconds> DeferredAudioPlayer::duration() const
{
    return m_player ? m_player->duration() : std::nullopt;
}

} // namespace halcyra
