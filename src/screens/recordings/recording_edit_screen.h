#pragma once

#include "core/scheduler.h"
#include "models/recording.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace halcyra {

class AudioNotifier;
class Registry;
struct PlayerState;

// The recording editor behind RecordingEditScreen: the text fields and tags, and the trim
// section that plays the recording in the app's engine, selects a range on its waveform
// (refined in a zoomed six-second view) and asks the service to cut it. Every step that
// awaits checks that the screen is still open before it changes anything.
class RecordingEditController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant recording READ recordingValue WRITE setRecordingValue NOTIFY recordingChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY fieldsChanged)
    Q_PROPERTY(QString station MEMBER m_station NOTIFY fieldsChanged)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList tags READ tags NOTIFY fieldsChanged)
    Q_PROPERTY(QString tagInput MEMBER m_tagInput NOTIFY fieldsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(bool cropping READ cropping NOTIFY busyChanged)
    // The trim section: loading, a message in place of the controls, or the controls.
    Q_PROPERTY(bool loading READ loading NOTIFY trimChanged)
    Q_PROPERTY(QString trimMessage READ trimMessage NOTIFY trimChanged)
    Q_PROPERTY(bool trimmable READ trimmable NOTIFY trimChanged)
    Q_PROPERTY(double total READ total NOTIFY trimChanged)
    Q_PROPERTY(double trimStart READ trimStart NOTIFY trimChanged)
    Q_PROPERTY(double trimEnd READ trimEnd NOTIFY trimChanged)
    Q_PROPERTY(QString startText READ startText NOTIFY trimChanged)
    Q_PROPERTY(QString lengthText READ lengthText NOTIFY trimChanged)
    Q_PROPERTY(QString endText READ endText NOTIFY trimChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY trimChanged)
    Q_PROPERTY(bool canCrop READ canCrop NOTIFY trimChanged)
    Q_PROPERTY(QList<qreal> peaks READ peaks NOTIFY trimChanged)
    Q_PROPERTY(bool fineTuneOpen READ fineTuneOpen NOTIFY trimChanged)
    Q_PROPERTY(bool fineTuneEnd READ fineTuneEnd NOTIFY trimChanged)
    Q_PROPERTY(QString fineTuneTitle READ fineTuneTitle NOTIFY trimChanged)
    Q_PROPERTY(double fineWindowStart READ fineWindowStart NOTIFY trimChanged)
    Q_PROPERTY(double fineWindowEnd READ fineWindowEnd NOTIFY trimChanged)
    Q_PROPERTY(double fineHandle READ fineHandle NOTIFY trimChanged)
    Q_PROPERTY(double skipStep READ skipStep NOTIFY trimChanged)
    // Seconds; -1 while nobody drags the playhead.
    Q_PROPERTY(double scrubPosition READ scrubPosition NOTIFY trimChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY trimChanged)
    // Where the playhead is (seconds): the engine's position, or where playback paused.
    Q_PROPERTY(double headPosition READ headPosition NOTIFY headChanged)
    Q_PROPERTY(double volume READ volume NOTIFY headChanged)
    Q_PROPERTY(double speed READ speed NOTIFY headChanged)
    // The two timelines: the view sets the playhead time it shows (seconds, or null) and the
    // ink colour; regions and markers follow in PlaybackTimeline's form.
    Q_PROPERTY(QVariant shownPosition READ shownPosition WRITE setShownPosition NOTIFY barsChanged)
    Q_PROPERTY(QColor ink READ ink WRITE setInk NOTIFY barsChanged)
    Q_PROPERTY(double viewEnd READ viewEnd NOTIFY barsChanged)
    Q_PROPERTY(QVariantList trimRegions READ trimRegions NOTIFY barsChanged)
    Q_PROPERTY(QVariantList trimMarkers READ trimMarkers NOTIFY barsChanged)
    Q_PROPERTY(QVariantList fineRegions READ fineRegions NOTIFY barsChanged)
    Q_PROPERTY(QVariantList fineMarkers READ fineMarkers NOTIFY barsChanged)

public:
    explicit RecordingEditController(QObject *parent = nullptr);
    ~RecordingEditController() override;

    void setRegistry(Registry *registry);
    QVariant recordingValue() const { return QVariant::fromValue(m_recording); }
    void setRecordingValue(const QVariant &value);
    void setRecording(const Recording &recording);
    const Recording &recording() const { return m_recording; }

    QStringList tags() const { return m_tags; }
    bool busy() const { return m_saving || m_cropping; }
    bool saving() const { return m_saving; }
    bool cropping() const { return m_cropping; }
    bool loading() const { return m_loading; }
    QString trimMessage() const;
    bool trimmable() const { return !m_loading && m_errorText.isEmpty() && m_total.has_value(); }
    double total() const { return m_total.value_or(0); }
    double trimStart() const { return m_trimStart; }
    double trimEnd() const { return m_trimEnd; }
    QString startText() const;
    QString lengthText() const;
    QString endText() const;
    QString totalText() const;
    bool canCrop() const;
    QList<qreal> peaks() const { return m_peaks; }
    bool fineTuneOpen() const { return m_fineTuneOpen; }
    bool fineTuneEnd() const { return m_fineTuneEnd; }
    QString fineTuneTitle() const;
    double fineWindowStart() const { return m_fineWindowStart; }
    double fineWindowEnd() const { return m_fineWindowEnd; }
    double fineHandle() const;
    double skipStep() const { return m_fineTuneOpen ? 1 : 15; }
    double scrubPosition() const { return m_scrubPosition.value_or(-1); }
    bool playing() const { return m_playing; }
    double headPosition() const;
    double volume() const;
    double speed() const;
    QVariant shownPosition() const;
    void setShownPosition(const QVariant &seconds);
    QColor ink() const { return m_ink; }
    void setInk(const QColor &ink);
    double viewEnd() const;
    QVariantList trimRegions() const;
    QVariantList trimMarkers() const;
    QVariantList fineRegions() const;
    QVariantList fineMarkers() const;
    // A marker of the trim bar or of the zoomed view was dragged (released: let go).
    Q_INVOKABLE void dragTrimMarker(int index, double seconds, bool released);
    Q_INVOKABLE void dragFineMarker(int index, double seconds, bool released);
    Q_INVOKABLE void setSpeed(double speed);

    // Opens the recording in the engine, paused, and reads its waveform (again after a crop).
    QCoro::Task<> loadPlayer();
    // A handle moved: the start stays within [0, end], the end within [start, total], so a
    // handle dragged past the other stops at it.
    Q_INVOKABLE void moveTrimStart(double seconds);
    Q_INVOKABLE void moveTrimEnd(double seconds);
    // The zoomed view's handle moved.
    Q_INVOKABLE void setFineHandle(double seconds);
    Q_INVOKABLE void scrub(double seconds);
    Q_INVOKABLE void commitScrub(double seconds);
    Q_INVOKABLE void togglePlay();
    // direction -1 back, +1 forward, by the skip step.
    Q_INVOKABLE void skip(int direction);
    Q_INVOKABLE void openFineTune(bool endSide);
    Q_INVOKABLE void closeFineTune();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void addTag();
    Q_INVOKABLE void removeTag(const QString &tag);
    Q_INVOKABLE QString cropQuestion() const;
    // After the listener said yes to cropQuestion().
    Q_INVOKABLE void crop();
    Q_INVOKABLE void save();
    // Leaving the screen stops playback.
    Q_INVOKABLE void leave();

    QCoro::Task<> cropNow();
    QCoro::Task<> saveNow();
    QCoro::Task<> seekTo(double seconds);
    QCoro::Task<> togglePlayNow();
    QCoro::Task<> openFineTuneNow(bool endSide);

Q_SIGNALS:
    void recordingChanged();
    void fieldsChanged();
    void busyChanged();
    void trimChanged();
    void headChanged();
    void barsChanged();
    void closeRequested();

private:
    void watchPlayback();
    void onPlayback(const PlayerState &state);
    void notify(const QString &text);
    QCoro::Task<> loadWaveform(QString token);
    std::optional<QString> accessToken() const;

    QPointer<Registry> m_registry;
    std::shared_ptr<AudioNotifier> m_audio;
    QMetaObject::Connection m_playbackConnection;
    Recording m_recording;
    QString m_title;
    QString m_station;
    QString m_description;
    QStringList m_tags;
    QString m_tagInput;
    bool m_saving = false;
    bool m_cropping = false;
    bool m_loading = true;
    QString m_errorText;
    std::optional<double> m_total;
    double m_trimStart = 0;
    double m_trimEnd = 0;
    QList<qreal> m_peaks;
    bool m_fineTuneOpen = false;
    bool m_fineTuneEnd = false;
    double m_fineWindowStart = 0;
    double m_fineWindowEnd = 0;
    std::optional<double> m_scrubPosition;
    bool m_playing = false;
    std::optional<double> m_pausedAt;
    bool m_left = false;
    std::optional<double> m_shownPosition;
    QColor m_ink = Qt::black;
};

} // namespace halcyra
