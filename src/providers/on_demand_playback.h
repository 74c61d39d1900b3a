#pragma once

#include "player_state.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// What a player of an episode (or recording) shows, taken from the engine's state in one
// place, so the episode screen, the player bar, the tray and the desktop's media controls
// all say the same.
struct OnDemandView {
    bool active = false;   // an episode or recording is loaded
    bool episode = false;  // it is an episode
    QString title;
    QString subtitle;      // the show's title for an episode
    QUrl artworkUrl;       // the episode's own image, else its show's
    qint64 positionMs = 0;
    qint64 durationMs = 0; // 0 while unknown
    bool seekable = false;
    double speed = 1.0;
    bool canSkip = false;
    bool operator==(const OnDemandView &) const = default;
};

OnDemandView onDemandView(const PlayerState &state, bool canSkip);

// The engine's on-demand state as one readable object; it changes only with the engine.
class OnDemandPlayback : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The playback engine holds it.")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool episode READ isEpisode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QUrl artworkUrl READ artworkUrl NOTIFY changed)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY changed)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY changed)
    Q_PROPERTY(bool seekable READ seekable NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(bool canSkip READ canSkip NOTIFY changed)
public:
    using QObject::QObject;

    const OnDemandView &view() const { return m_view; }
    // Emits changed only when something shown differs.
    void show(const OnDemandView &view);

    bool active() const { return m_view.active; }
    bool isEpisode() const { return m_view.episode; }
    QString title() const { return m_view.title; }
    QString subtitle() const { return m_view.subtitle; }
    QUrl artworkUrl() const { return m_view.artworkUrl; }
    qint64 positionMs() const { return m_view.positionMs; }
    qint64 durationMs() const { return m_view.durationMs; }
    bool seekable() const { return m_view.seekable; }
    double speed() const { return m_view.speed; }
    bool canSkip() const { return m_view.canSkip; }

Q_SIGNALS:
    void changed();

private:
    OnDemandView m_view;
};

} // namespace halcyra
