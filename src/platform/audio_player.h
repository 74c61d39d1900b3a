#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <chrono>
#include <optional>

namespace halcyra {

// The local audio engine: opens an address, plays it, and reports what happens.
// Events arrive as signals on the main thread.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class ProcessingState { Idle, Loading, Buffering, Ready, Completed };
    Q_ENUM(ProcessingState)

    using QObject::QObject;
    ~AudioPlayer() override = default;

    // Opens and prepares the address; fails with TimeoutError when it is not ready within
    // the limit, or AppError when it cannot be opened. Playback starts with play().
    virtual QCoro::Task<> open(QUrl url, std::chrono::milliseconds timeLimit,
                               std::optional<std::chrono::milliseconds> startAt = std::nullopt) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(std::chrono::milliseconds position) = 0;
    virtual void setVolume(double volume) = 0;  // 0.0 ... 1.0
    virtual void setSpeed(double speed) = 0;

    virtual ProcessingState processingState() const = 0;
    virtual bool isPlaying() const = 0;
    virtual std::chrono::milliseconds position() const = 0;
    virtual std::optional<std::chrono::milliseconds> duration() const = 0;

Q_SIGNALS:
    void processingStateChanged(halcyra::AudioPlayer::ProcessingState state);
    void playingChanged(bool playing);
    void positionChanged(std::chrono::milliseconds position);
    void durationChanged(std::optional<std::chrono::milliseconds> duration);
    // The title carried inside the stream (ICY or the container's own tags).
    void streamTitleChanged(const QString &title);
    // The source failed or was lost during playback.
    void errorOccurred(const QString &message);
};

} // namespace halcyra
