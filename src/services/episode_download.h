#pragma once

#include "core/errors.h"
#include "platform/http_client.h"

#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace halcyra {

// A download that could not finish; the message is meant for the listener as it is.
class DownloadError : public AppError {
public:
    using AppError::AppError;
};

struct DownloadOptions {
    // No byte for this long (before or after the reply head) ends the download as failed.
    std::chrono::milliseconds stallLimit = std::chrono::seconds(60);
    // Room left on the disk beyond the announced size, so a download never fills it up.
    qint64 spaceMarginBytes = 64LL * 1024 * 1024;
    // Free bytes on the file system of a folder; the real disk unless a test says otherwise.
    std::function<qint64(const QString &folder)> freeBytes;
};

// The listener's hold on one running download: its progress, and the way to stop it.
class DownloadControl {
public:
    // Stops the download; the writer removes its partial file and gives no result.
    void cancel();
    // Stops the download and keeps the partial file for a later attempt (the app is closing).
    void stop();
    bool isCancelled() const { return m_cancelled; }
    bool isStopped() const { return m_stopped || m_cancelled; }

    // Bytes in the file so far and the whole size (-1 while unknown), after every chunk.
    std::function<void(qint64 receivedBytes, qint64 totalBytes)> onProgress;

private:
    friend class EpisodeDownloadRun;
    bool m_cancelled = false;
    bool m_stopped = false;
    HttpStream *m_stream = nullptr; // the reply being read, to abort it
};

// Streams address into finalPath. The body goes chunk by chunk into finalPath + ".part",
// which is renamed to finalPath only when the whole body is there. A partial file left by an
// earlier attempt is continued with a Range request (or restarted when the server sends the
// whole body again). Gives the file's size, or none when cancelled; failures throw
// DownloadError with the listener's message (none also when stopped). A broken or stalled transfer keeps its partial
// file for the next attempt; a failed write (a full disk) removes it.
QCoro::Task<std::optional<qint64>> downloadToFile(HttpClient &http, QUrl address, QString finalPath,
                                                  DownloadOptions options, std::shared_ptr<DownloadControl> control);

// Free bytes for the current user on the file system that holds folder (or its nearest
// existing parent).
qint64 freeDiskBytes(const QString &folder);

// "12.3 MB", "940 kB", "512 bytes": decimal units, as the desktop's file manager shows them.
QString formatByteSize(qint64 bytes);

} // namespace halcyra
