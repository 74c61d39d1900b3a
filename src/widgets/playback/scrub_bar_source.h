#pragma once

#include "widgets/player/playback_sources.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

class Registry;

// What the scrub bar shows of the engine: the position (the start when none is known), the
// duration (null when none), whether it plays and at what speed. Views hear of a change only
// when one of these changes, not at every other change of the engine.
class ScrubBarSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY changed)
    Q_PROPERTY(QVariant durationMs READ durationMs NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
public:
    explicit ScrubBarSource(QObject *parent = nullptr);
    void setRegistry(Registry *registry);

    qint64 positionMs() const { return m_view.positionMs; }
    QVariant durationMs() const;
    bool playing() const { return m_view.playing; }
    double speed() const { return m_view.speed; }

    // Moves playback to this many milliseconds.
    Q_INVOKABLE void seek(qint64 positionMs);

Q_SIGNALS:
    void changed();

private:
    struct View {
        qint64 positionMs = 0;
        std::optional<qint64> durationMs;
        bool playing = false;
        double speed = 1;
        bool operator==(const View &) const = default;
    };
    void refresh();

    PlaybackSources m_sources;
    View m_view;
};

} // namespace halcyra
