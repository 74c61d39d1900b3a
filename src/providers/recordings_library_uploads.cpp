/*
 * Drives the upload of recordings to the service. uploadRecording lists a recording as pending
 * before sending it, sendUpload makes one attempt and tracks its progress in m_uploads, and
 * retryPendingUploads walks the pending list again later. A failed attempt either marks the id
 * refused (a 4xx status other than 401, 408 or 429), which retryPendingUploads then skips, or
 * schedules a retry whose delay doubles up to 15 minutes. Only a successful upload deletes the
 * local file, drops the pending entry, resets the delay and reloads the library. The coroutines
 * hold a QPointer and stop touching members once the notifier is gone.
 */
#include "recordings_library.h"
#include "recordings_library_pending.h"

#include "core/errors.h"
#include "core/start_detached.h"

#include <QFile>
#include <QPointer>

namespace halcyra {

using namespace std::chrono_literals;

namespace {
constexpr std::chrono::milliseconds lastUploadRetryDelay = 15min;

// A refusal that sending the same file again will not change (too large, malformed): the
// file waits for the next start instead of going out again and again.
bool isUploadRefusal(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpStatusError &status) {
        const int code = status.statusCode();
        // For example, 413 counts as a refusal, while 401, 408, 429 and any 5xx return false and
        // are retried.
        return code >= 400 && code <= 499 && code != 401 && code != 408 && code != 429;
    } catch (...) {
        // Errors that carry no HTTP status, such as network failures, are always retried.
        return false;
    }
}
} // namespace

QList<Recording> RecordingsLibraryNotifier::pendingUploads() const
{
    return m_pending->all();
}

QCoro::Task<> RecordingsLibraryNotifier::uploadRecording(Recording recording)
{
    if (!recording.filePath)
        co_return;
    // Listed before anything is sent, so a failure or an ended app cannot lose the file.
    m_pending->add(recording);
    // A new explicit upload clears an earlier refusal, so retryPendingUploads will consider the id
    // again.
    m_refused.remove(recording.id);
    co_await sendUpload(std::move(recording));
}

QCoro::Task<> RecordingsLibraryNotifier::retryPendingUploads()
{
    QPointer<RecordingsLibraryNotifier> self(this);
    // A copy, because sendUpload removes entries from m_pending while this loop runs.
    const QList<Recording> waiting = m_pending->all();
    for (const Recording &recording : waiting) {
        if (!self)
            co_return;
        // Skips ids with an upload already running (they have a progress entry) and ids refused
        // since their last explicit upload.
        if (self->m_uploads.contains(recording.id) || self->m_refused.contains(recording.id))
            continue;
        co_await self->sendUpload(recording);
    }
}

QCoro::Task<> RecordingsLibraryNotifier::sendUpload(Recording recording)
{
    const std::optional<QString> token = accessToken();
    // Without a token nothing is sent and no retry is scheduled; the entry stays on the list for a
    // later pass. The m_uploads check keeps two uploads of one id from running at once.
    if (!token || m_uploads.contains(recording.id))
        co_return;
    const QString id = recording.id;
    const QString path = *recording.filePath;
    // A missing file cannot be sent, so its entry is dropped for good instead of being retried.
    if (!QFile::exists(path)) {
        qCDebug(lcRecordingsLibrary).noquote() << QStringLiteral("Pending recording file is gone: ") + path;
        m_pending->remove(id);
        co_return;
    }
    // Inserts the id into m_uploads before the first await, so a second caller already sees it in
    // the check above.
    setProgress(id, 0, QFile(path).size());
    QPointer<RecordingsLibraryNotifier> self(this);
    std::shared_ptr<RecordingsApi> client = api();
    std::exception_ptr failure;
    try {
        const auto onProgress = [self, id](qint64 sent, qint64 total) {
            if (self)
                self->setProgress(id, sent, total);
        };
        QCoro::Task<> sending = client->upload(token, recording, path, onProgress);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    // If the notifier is gone, the entry stays on the pending file and is sent at the next start.
    if (!self)
        co_return;
    // The progress entry goes on success and failure alike, so listeners see the attempt end.
    self->m_uploads.remove(id);
    Q_EMIT self->uploadsChanged();
    if (failure) {
        qCDebug(lcRecordingsLibrary).noquote() << QStringLiteral("Failed to upload recording: ") + errorText(failure);
        if (isUploadRefusal(failure))
            self->m_refused.insert(id);
        else
            self->scheduleRetry();
        co_return;
    }
    // The service has the file: only now may the local copy go.
    QFile file(path);
    // A file that cannot be deleted is only logged; the pending entry is dropped anyway because
    // the service has the recording.
    if (file.exists() && !file.remove())
        qCDebug(lcRecordingsLibrary).noquote() << QStringLiteral("Failed to delete local recording file: ") + file.errorString();
    self->m_pending->remove(id);
    self->m_retryDelay = firstRetryDelay;
    co_await self->load();
}

void RecordingsLibraryNotifier::scheduleRetry()
{
    // Only one retry is armed at a time; calls while it is pending neither shorten the wait nor
    // double the delay again.
    if (m_retryTimer.isActive())
        return;
    const std::chrono::milliseconds wait = m_retryDelay;
    // A 10-minute delay waits 10 minutes now and leaves 15 minutes, not 20, for the next retry.
    m_retryDelay = std::min(m_retryDelay * 2, lastUploadRetryDelay);
    QPointer<RecordingsLibraryNotifier> self(this);
    m_retryTimer = Scheduler::current().singleShot(wait, [self] {
        if (self)
            startDetached(self->retryPendingUploads(), QStringLiteral("Failed to upload recording: "), lcRecordingsLibrary());
    });
}

void RecordingsLibraryNotifier::setProgress(const QString &id, qint64 sent, qint64 total)
{
    const RecordingUploadProgress next{.id = id, .sentBytes = sent, .totalBytes = total};
    auto found = m_uploads.find(id);
    // An unchanged reading emits nothing, so repeated callbacks with the same numbers do not flood
    // listeners.
    if (found != m_uploads.end() && *found == next)
        return;
    m_uploads.insert(id, next);
    Q_EMIT uploadsChanged();
}

} // namespace halcyra
