#pragma once

#include "station_icon_hold.h"

#include "platform/media_session.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace halcyra {

class AudioNotifier;
class Registry;

// Connects the playback engine to the desktop's media controls: publishes what the engine
// does on every change of its state (nothing is polled), and carries out the desktop's
// requests on the engine and the window. What to show and do is MediaSessionRules' call.
class MediaSessionBridge : public QObject, public MediaSessionCommands {
    Q_OBJECT
public:
    MediaSessionBridge(Registry &registry, MediaSession &session, QWindow *window);
    ~MediaSessionBridge() override;

    void play() override;
    void pause() override;
    void playPause() override;
    void stop() override;
    void next() override;
    void previous() override;
    void setVolume(double volume) override;
    void seekTo(std::chrono::milliseconds position) override;
    void openAddress(const QUrl &address) override;
    void raise() override;
    void quit() override;

private:
    void republish();
    void onFaviconReady(const QUrl &address);

    Registry &m_registry;
    MediaSession &m_session;
    QPointer<QWindow> m_window;
    std::shared_ptr<AudioNotifier> m_engine;
    StationIconHold m_art; // the station's icon, as the desktop shows it
    MediaSessionState m_published;
};

} // namespace halcyra
