#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace halcyra {

// What the desktop's media controls (MPRIS on Linux: media keys, the shell's player, a
// panel applet) show about the item being played. The app decides every field.
struct MediaSessionState {
    enum class Status { stopped, playing, paused };
    Status status = Status::stopped;
    // Tells items apart for the controllers: a D-Bus object path, the same while one item plays.
    QString trackId;
    QString title;
    QString artist;
    QString album;
    QUrl artUrl; // a local file, or empty
    std::optional<std::chrono::milliseconds> length;
    std::chrono::milliseconds position{0};
    double volume = 0.0;
    bool canPlay = false;
    bool canPause = false;
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canSeek = false;

    bool operator==(const MediaSessionState &) const = default;
};

// What the desktop asks of the app. Each request is carried out as far as the current item
// allows; one that does not apply does nothing.
class MediaSessionCommands {
public:
    virtual ~MediaSessionCommands() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playPause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual void setVolume(double volume) = 0;
    virtual void seekTo(std::chrono::milliseconds position) = 0;
    // A stream address handed over from outside (another start of the program).
    virtual void openAddress(const QUrl &address) = 0;
    // Brings the window to the front.
    virtual void raise() = 0;
    virtual void quit() = 0;
};

// The desktop's media controls. The app publishes each new state and reports jumps of the
// position; the session forwards the desktop's requests to the commands attached.
class MediaSession {
public:
    virtual ~MediaSession() = default;
    // nullptr detaches: requests then do nothing.
    virtual void attach(MediaSessionCommands *commands) = 0;
    virtual void publish(const MediaSessionState &state) = 0;
    virtual void positionJumped(std::chrono::milliseconds position) = 0;
};

} // namespace halcyra
