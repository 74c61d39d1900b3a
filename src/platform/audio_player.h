#pragma once

#include "core/errors.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <chrono>
#include <optional>

namespace halcyra {

// How an address is opened. Live sources have no end and no length: when one ends anyway,
// the player reports it as lost instead of completed.
struct AudioOpenOptions {
    bool live = false;
    // Time from the request to the first decoded audio; none waits as long as the
    // connection itself allows (episodes, recordings).
    std::optional<std::chrono::milliseconds> timeLimit;
    std::optional<std::chrono::milliseconds> startAt;
    // A live HLS playlist starts this many segments before its newest end (negative, as
    // FFmpeg counts); none starts near the live end.
    std::optional<int> liveStartIndex;
    // Once it has run dry, audio resumes only when this much is buffered again; none resumes
    // as soon as a little has arrived. A live HLS source arrives a whole segment at a time,
    // so near its live edge only more than a segment gives the next one time to appear.
    std::optional<std::chrono::milliseconds> refillBeforeResume;
};

// The sound output of this computer (its sound server or device) cannot be opened. No
// fault of the address played, and trying the address again does not help.
class AudioOutputError : public AppError {
public:
    using AppError::AppError;
};

// The local audio engine: opens an address, plays it, and reports what happens.
// Events arrive as signals on the main thread.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    // Idle: nothing is open (before the first open, after stop, after the source was lost).
    // Loading: opening. Buffering: open but waiting for data (network or seek).
    // Ready: audio can flow (it does when playing is true). Completed: a finite item ended;
    // play() then starts it over, seek() opens it at that position.
    enum class ProcessingState { Idle, Loading, Buffering, Ready, Completed };
    Q_ENUM(ProcessingState)

    using QObject::QObject;
    ~AudioPlayer() override = default;

    // Opens the address, replacing whatever was open, and resolves once the first audio is
    // decoded. Failures: TimeoutError when the time limit passes (the open is then abandoned);
    // SocketError when the server cannot be reached (refused, unknown host, reset);
    // AppError with the engine's own explanation otherwise (HTTP 404, not audio ...).
    // AudioOutputError when the sound output cannot be opened.
    // An address the player refuses (ArgumentError) leaves it idle, whatever was open before.
    // A newer open, stop() or destroying the player ends a pending open with an AppError.
    // Whether audio is heard is decided by play()/pause(), before or after the open.
    virtual QCoro::Task<> open(QUrl url, AudioOpenOptions options) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(std::chrono::milliseconds position) = 0;
    virtual void setVolume(double volume) = 0;  // 0.0 ... 1.0
    // Pitch stays the same at any speed.
    virtual void setSpeed(double speed) = 0;

    virtual ProcessingState processingState() const = 0;
    // Whether playback is wanted (play() was called and not undone); audio flows only
    // while the processing state is also Ready. False again once the item ends or is lost.
    virtual bool isPlaying() const = 0;
    virtual std::chrono::milliseconds position() const = 0;
    // Known for finite items only; a live source never has one.
    virtual std::optional<std::chrono::milliseconds> duration() const = 0;

Q_SIGNALS:
    // One signal for both values, emitted once per change of either, so that an observer
    // never sees a half-updated pair (buffering while playing is a normal combination).
    void stateChanged(halcyra::AudioPlayer::ProcessingState state, bool playing);
    // Emitted at most about once a second while playing, and after every seek.
    void positionChanged(std::chrono::milliseconds position);
    void durationChanged(std::optional<std::chrono::milliseconds> duration);
    // The title carried inside the stream (ICY, or the container's own tags of a live source).
    void streamTitleChanged(const QString &title);
    // A live HLS playlist: the player began reading this media segment. The first one after
    // an open is where its position 0 lies.
    void liveSegmentOpened(const QUrl &segment);
    // The source ended or broke after it had opened: a live stream that the server closed,
    // that stalled past the network limit, or a file whose transfer broke off. Emitted just
    // before the state becomes Idle. Failures while opening are reported by open() instead.
    void sourceLost(const QString &reason);
    // The sound output failed after the open: playback cannot go on, and it is not the
    // source's fault. Emitted before the state becomes Idle.
    void audioOutputFailed(const QString &reason);
};

} // namespace halcyra
