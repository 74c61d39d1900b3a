#pragma once

#include "platform/media_session.h"

#include <QObject>

#include <memory>

namespace halcyra::host {

class MprisPlayerAdaptor;

// The app's media session as an MPRIS 2 player on the session bus, at
// org.mpris.MediaPlayer2.halcyra. Each published change goes out as PropertiesChanged.
class MprisMediaSession : public QObject, public MediaSession {
    Q_OBJECT
public:
    // A session on the session bus, or none when there is no bus or the name is taken.
    static std::unique_ptr<MprisMediaSession> startOnSessionBus();
    ~MprisMediaSession() override;

    void attach(MediaSessionCommands *commands) override;
    void publish(const MediaSessionState &state) override;
    void positionJumped(std::chrono::milliseconds position) override;

    const MediaSessionState &state() const { return m_state; }
    // Requests from the bus go here; null while nothing is attached.
    MediaSessionCommands *commands() const { return m_commands; }

private:
    MprisMediaSession();
    void announce(const QString &interface, const QVariantMap &changed);

    MediaSessionState m_state;
    MediaSessionCommands *m_commands = nullptr;
    MprisPlayerAdaptor *m_player = nullptr;
    bool m_registered = false;
};

} // namespace halcyra::host
