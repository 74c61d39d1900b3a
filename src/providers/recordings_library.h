#pragma once

#include "core/async_value.h"
#include "core/notifier.h"
#include "core/registry.h"
#include "core/scheduler.h"
#include "models/recording.h"
#include "services/recordings_api.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <qcorotask.h>

#include <memory>

namespace halcyra {

class PendingUploads;

using RecordingsLibraryState = AsyncValue<QList<Recording>>;

// An upload under way: bytes of the request body sent so far, of all.
struct RecordingUploadProgress {
    QString id;
    qint64 sentBytes = 0;
    qint64 totalBytes = 0;
    bool operator==(const RecordingUploadProgress &) const = default;
};

// The signed-in listener's recordings on the service, and the uploads of new ones.
// A recorded file is never lost: it is listed as pending on disk before its upload starts, and
// it is deleted only after the service has taken it. A failed upload stays pending and is sent
// again at the next start, after the next list that the service answers, and on a backing-off
// timer. The token and the client are read from the registry at every call.
class RecordingsLibraryNotifier : public Notifier<RecordingsLibraryState> {
    Q_OBJECT
public:
    // A failed upload is sent again after this, then twice as long each time.
    static constexpr std::chrono::milliseconds firstRetryDelay{30'000};

    RecordingsLibraryNotifier(Registry &registry, std::shared_ptr<PendingUploads> pending);
    ~RecordingsLibraryNotifier() override;

    // Without a token: loaded and empty. Never throws; a failure becomes the failed state.
    // Each call sends its own request; the last to finish decides the list.
    QCoro::Task<> load();
    // The recorder's entry for each finished file (the recording carries its filePath).
    // Never throws: failures go to the debug log and leave the file pending.
    QCoro::Task<> uploadRecording(Recording recording);
    // Sends every pending upload that is not already under way.
    QCoro::Task<> retryPendingUploads();

    // Without a token these do nothing; errors of the service reach the caller.
    QCoro::Task<> deleteRecording(QString id);
    QCoro::Task<> updateRecording(QString id, QString trackTitle, QString stationName, QString description,
                                  QStringList tags);
    // Fails with "Not logged in" without a token; the recording as the service now has it.
    QCoro::Task<Recording> cropRecording(QString id, double startSec, double endSec);

    QList<RecordingUploadProgress> uploads() const { return m_uploads.values(); }
    // Recordings kept on this computer until the service takes them.
    QList<Recording> pendingUploads() const;

Q_SIGNALS:
    void uploadsChanged();

private:
    QCoro::Task<> sendUpload(Recording recording);
    void scheduleRetry();
    void setProgress(const QString &id, qint64 sent, qint64 total);
    std::optional<QString> accessToken() const;
    std::shared_ptr<RecordingsApi> api() const;

    Registry &m_registry;
    std::shared_ptr<PendingUploads> m_pending;
    QHash<QString, RecordingUploadProgress> m_uploads;
    // Refused by the service (too large, malformed): sent again only at the next start.
    QSet<QString> m_refused;
    TimerHandle m_retryTimer;
    std::chrono::milliseconds m_retryDelay;
};

// Rebuilt whenever the account's user or access token changes.
extern const Provider<RecordingsApi> recordingsApiProvider;
// The one library for the application's lifetime.
extern const Provider<RecordingsLibraryNotifier> recordingsLibraryProvider;

} // namespace halcyra
