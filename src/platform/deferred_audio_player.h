#pragma once

#include "platform/audio_player.h"

#include <functional>
#include <memory>

namespace halcyra {

// An audio player made only when the first address is opened, so that a window that plays
// nothing never loads the audio engine and its libraries. Until then it keeps what it is
// told (volume, speed, whether to play) and hands it over; afterwards it passes every call
// and event through. When the player cannot be made, each open fails with an AppError
// naming why, and the next open tries again.
class DeferredAudioPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    // Throws AppError (or any error) when no player can be made.
    using Factory = std::function<std::unique_ptr<AudioPlayer>()>;

    explicit DeferredAudioPlayer(Factory factory, QObject *parent = nullptr);
    ~DeferredAudioPlayer() override;

    QCoro::Task<> open(QUrl url, AudioOpenOptions options) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(std::chrono::milliseconds position) override;
    void setVolume(double volume) override;
    void setSpeed(double speed) override;

    ProcessingState processingState() const override;
    bool isPlaying() const override;
    std::chrono::milliseconds position() const override;
    std::optional<std::chrono::milliseconds> duration() const override;

    bool isMade() const { return m_player != nullptr; }

private:
    AudioPlayer &player();
    void setWantsPlaying(bool playing);

    Factory m_factory;
    std::unique_ptr<AudioPlayer> m_player;
    // Kept until the player is made.
    double m_volume = 1.0;
    double m_speed = 1.0;
    bool m_wantsPlaying = false;
};

} // namespace halcyra
