#pragma once

#include "platform/media_session.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace halcyra {

class AudioNotifier;
class FaviconCache;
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
    // The local file of the station's icon, asked of the cache once per station.
    QUrl artFor(const QString &faviconAddress);
    void onFaviconReady(const QUrl &address);

    Registry &m_registry;
    MediaSession &m_session;
    QPointer<QWindow> m_window;
    std::shared_ptr<AudioNotifier> m_engine;
    std::shared_ptr<FaviconCache> m_favicons;
    QUrl m_faviconAddress; // the icon asked for, released when the station changes
    MediaSessionState m_published;
};

} // namespace halcyra
