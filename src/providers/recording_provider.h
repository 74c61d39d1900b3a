#pragma once

#include "core/notifier.h"
#include "core/registry.h"
#include "models/station.h"
#include "services/stream_recorder_service.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace halcyra {

class MarlowenNotifier;
class NoticeController;

enum class RecordingStatus { idle, recording };

// The recording under way, if any, as the screens show it.
struct ActiveRecordingState {
    RecordingStatus status = RecordingStatus::idle;
    std::optional<QString> stationUuid;
    // The file being written: "stream" until the first title arrives.
    std::optional<QString> currentTrackTitle;
    qint64 bytesWritten = 0; // over all files of the recording
    std::optional<QDateTime> startedAt; // local time

    static ActiveRecordingState idle() { return {}; }
    struct Changes {
        std::optional<qint64> bytesWritten;
        std::optional<QString> currentTrackTitle;
    };
    // Only the progress changes; the station and the start stay.
    ActiveRecordingState copyWith(const Changes &changes) const;
    bool operator==(const ActiveRecordingState &) const = default;
};

// What a recording needs from outside: the account (only a signed-in listener records),
// its own HTTP client for the station, the folder, where notices go, and where files are
// written (a test gives a disk that fills up).
struct RecordingDependencies {
    std::shared_ptr<MarlowenNotifier> account;
    std::shared_ptr<HttpClient> http;
    QString recordingsDir;
    std::shared_ptr<NoticeController> notices; // may be null
    RecordingSinkOpener openSink = &FileRecordingSink::open;
};

// Starts and stops the one recording of the app and publishes its progress. A recording
// that stops by itself (the station ends or drops the stream, the disk is full) goes back
// to idle with a notice saying why, so the screens never show a recording that is not.
class RecordingNotifier : public Notifier<ActiveRecordingState> {
    Q_OBJECT
    QML_NAMED_ELEMENT(ActiveRecording)
    QML_SINGLETON
    Q_PROPERTY(bool recording READ isRecording NOTIFY stateChanged)
    Q_PROPERTY(QString stationUuid READ stationUuid NOTIFY stateChanged)
public:
    explicit RecordingNotifier(RecordingDependencies dependencies, QObject *parent = nullptr);
    ~RecordingNotifier() override;
    // The registry's instance, for QML; the registry keeps ownership.
    static RecordingNotifier *create(QQmlEngine *, QJSEngine *);

    bool isRecording() const { return state().status == RecordingStatus::recording; }
    QString stationUuid() const { return state().stationUuid.value_or(QString()); }

    // Does nothing without an access token; ends a recording of any station first.
    QCoro::Task<> startRecording(RadioStation station);
    QCoro::Task<> stopRecording();

Q_SIGNALS:
    // Each finished, non-empty file, at once, with its local path: the recordings library
    // connects here and uploads it.
    void recordingComplete(const halcyra::Recording &recording);

private:
    StreamRecorderCallbacks callbacksFor(quint64 generation, const StreamRecorderSettings &settings);
    void onStoppedByItself(quint64 generation, const QString &notice);

    RecordingDependencies m_dependencies;
    std::unique_ptr<StreamRecorderService> m_recorder;
    quint64 m_generation = 0;
};

extern const Provider<RecordingNotifier> activeRecordingProvider;

} // namespace halcyra
