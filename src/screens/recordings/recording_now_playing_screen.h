#pragma once

#include "models/recording.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace halcyra {

class AudioNotifier;
class Registry;

// The texts of the full-screen recording player, from the recording the engine plays. When
// playback moves away from recordings it has nothing to show and asks to be closed.
class RecordingNowPlayingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasRecording READ hasRecording NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString detailLine READ detailLine NOTIFY changed)
    Q_PROPERTY(QString previousTooltip READ previousTooltip CONSTANT)
    Q_PROPERTY(QString nextTooltip READ nextTooltip CONSTANT)

public:
    explicit RecordingNowPlayingController(QObject *parent = nullptr);
    ~RecordingNowPlayingController() override;

    void setRegistry(Registry *registry);

    bool hasRecording() const { return m_recording.has_value(); }
    QString title() const;
    // The station, only when the title is the track's own.
    QString subtitle() const;
    QString detailLine() const;
    QString previousTooltip() const { return QStringLiteral("Previous recording"); }
    QString nextTooltip() const { return QStringLiteral("Next recording"); }

Q_SIGNALS:
    void changed();
    // Nothing to show any more: the screen closes after the current frame.
    void closeRequested();

private:
    void update();

    std::shared_ptr<AudioNotifier> m_audio;
    QMetaObject::Connection m_connection;
    std::optional<Recording> m_recording;
};

} // namespace halcyra
