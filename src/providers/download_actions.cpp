// The operations that change the downloads registry, and the queue's reports that follow them.
#include "download_providers.h"

#include "core/scheduler.h"
#include "download_queue.h"
#include "services/download_file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcDownloads)

namespace halcyra {

namespace download_actions_local {
// Progress is published in steps, not for every chunk: a fast download sends hundreds a second.
constexpr double progressStep = 0.01;
// Without a known total, progress is published once per mebibyte received; with one, once per
// percent.
constexpr qint64 unknownSizeStepBytes = 1024 * 1024;
} // namespace download_actions_local
using namespace download_actions_local;

QString DownloadsNotifier::targetPathFor(const PodcastEpisode &episode, const Podcast &show) const
{
    // Each show gets its own folder under the storage root; titles go through safeFileName with
    // the given fallback name.
    const QString folder = QDir(m_storage.root).filePath(safeFileName(show.title, QStringLiteral("Podcast")));
    const QString base = safeFileName(episode.title, QStringLiteral("Episode"));
    // Every path already held by any entry, failed ones included, is passed as taken, so
    // uniqueDownloadPath can steer around them.
    QSet<QString> taken;
    for (const PodcastDownload &other : state().downloads) {
        if (other.filePath)
            taken.insert(*other.filePath);
    }
    return uniqueDownloadPath(folder, base, enclosureExtension(episode.audioUrl), taken);
}

bool DownloadsNotifier::isInsideRoot(const QString &path) const
{
    // The trailing slash keeps a sibling such as root2 from matching root, and cleanPath folds
    // '..' first, so root/../x is rejected; the root itself is not inside.
    const QString root = QDir::cleanPath(QFileInfo(m_storage.root).absoluteFilePath()) + u'/';
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(root);
}

void DownloadsNotifier::download(const PodcastEpisode &episode, const Podcast &show)
{
    const QString id = episode.episodeId;
    if (id.isEmpty())
        return;
    const auto existing = entry(id);
    // Queued, downloading and downloaded entries are left alone, so a repeated request does
    // nothing; only a failed entry is retried.
    if (existing && existing->status != DownloadStatus::failed)
        return;
    // A retry continues the partial file of the earlier attempt, so it keeps its path.
    const bool keepPath = existing && existing->filePath && isInsideRoot(*existing->filePath);
    // A retry keeps its earlier progress and total until the queue's reports replace them.
    PodcastDownload next{
        .episode = episode,
        .show = show,
        .status = DownloadStatus::queued,
        .filePath = keepPath ? *existing->filePath : targetPathFor(episode, show),
        .progress = existing ? existing->progress : 0,
        .bytesTotal = existing ? existing->bytesTotal : -1,
        .downloadedAt = std::nullopt,
    };
    // The entry is published and stored before the address is checked, because fail only acts on
    // an entry that exists; clearing its activity drops an earlier failure message.
    DownloadsState state = this->state();
    state.downloads.insert(id, next);
    state.activity.remove(id);
    publishAndStore(std::move(state));
    const QUrl address(episode.audioUrl);
    const QString scheme = address.scheme().toLower();
    // Anything but an http or https address ends failed at once and never reaches the queue.
    if (!address.isValid() || (scheme != u"http" && scheme != u"https")) {
        fail(id, QStringLiteral("This episode has no web address to download from"));
        return;
    }
    m_queue->enqueue({.episodeId = id, .address = address, .finalPath = *next.filePath});
}

void DownloadsNotifier::cancel(const QString &episodeId)
{
    const auto existing = entry(episodeId);
    // A finished download is not cancelled here; remove deletes it instead.
    if (!existing || existing->status == DownloadStatus::downloaded)
        return;
    m_queue->cancel(episodeId);
    // A running writer removes its own partial file when it stops; a waiting one has none
    // of this attempt, but may have one from an earlier attempt.
    if (!m_queue->isRunning(episodeId) && existing->filePath && isInsideRoot(*existing->filePath))
        QFile::remove(partialPathFor(*existing->filePath));
    DownloadsState state = this->state();
    state.downloads.remove(episodeId);
    state.activity.remove(episodeId);
    publishAndStore(std::move(state));
}

void DownloadsNotifier::remove(const QString &episodeId)
{
    const auto existing = entry(episodeId);
    if (!existing)
        return;
    // Anything not yet downloaded goes through cancel, which also deals with partial files.
    if (existing->status != DownloadStatus::downloaded) {
        cancel(episodeId);
        return;
    }
    // Only files of our own folder: the stored path is outside input.
    if (existing->filePath && isInsideRoot(*existing->filePath))
        QFile::remove(*existing->filePath);
    // The entry is dropped even when its file lay outside the root and so was left on disk.
    DownloadsState state = this->state();
    state.downloads.remove(episodeId);
    state.activity.remove(episodeId);
    publishAndStore(std::move(state));
}

void DownloadsNotifier::onStarted(const QString &episodeId)
{
    // Reports for an entry that was cancelled or removed meanwhile find nothing and are dropped.
    const auto existing = entry(episodeId);
    if (!existing)
        return;
    DownloadsState state = this->state();
    state.downloads.insert(episodeId, existing->copyWith({.status = DownloadStatus::downloading}));
    publishAndStore(std::move(state));
}

void DownloadsNotifier::onProgress(const QString &episodeId, qint64 receivedBytes, qint64 totalBytes)
{
    const auto existing = entry(episodeId);
    if (!existing)
        return;
    const double progress = totalBytes > 0 ? std::clamp(double(receivedBytes) / double(totalBytes), 0.0, 1.0) : 0.0;
    const qint64 lastBytes = state().activity.value(episodeId).receivedBytes;
    // Example: total 100 MB, last published 0.420, now 0.425: the change is below 0.01, so no
    // step; reaching 1.0 always counts, so completion is never held back.
    const bool step = totalBytes > 0 ? std::abs(progress - existing->progress) >= progressStep || progress >= 1.0
                                     : receivedBytes - lastBytes >= unknownSizeStepBytes;
    // Even without a step, a changed total or the first report (no bytes recorded yet) is
    // published.
    if (!step && existing->bytesTotal == totalBytes && lastBytes != 0)
        return;
    DownloadsState state = this->state();
    state.downloads.insert(episodeId, existing->copyWith({.progress = progress, .bytesTotal = totalBytes}));
    state.activity[episodeId].receivedBytes = receivedBytes;
    // Uses publish, not publishAndStore as the other handlers do, so each progress step is shown
    // without being stored.
    publish(std::move(state));
}

void DownloadsNotifier::onFinished(const QString &episodeId, qint64 fileBytes)
{
    const auto existing = entry(episodeId);
    if (!existing)
        return;
    DownloadsState state = this->state();
    // The total becomes the finished file's size, and the finish time is read from the scheduler's
    // clock.
    state.downloads.insert(episodeId, existing->copyWith({.status = DownloadStatus::downloaded, .progress = 1.0,
                                                           .bytesTotal = fileBytes,
                                                           .downloadedAt = Scheduler::current().now()}));
    // A fresh activity record also drops any failure message from an earlier attempt.
    state.activity[episodeId] = {.receivedBytes = fileBytes, .failureMessage = {}};
    publishAndStore(std::move(state));
}

void DownloadsNotifier::onFailed(const QString &episodeId, const QString &message)
{
    fail(episodeId, message);
}

void DownloadsNotifier::fail(const QString &episodeId, const QString &message)
{
    const auto existing = entry(episodeId);
    if (!existing)
        return;
    qCDebug(lcDownloads).noquote() << QStringLiteral("Download of episode %1 failed: %2").arg(episodeId, message);
    DownloadsState state = this->state();
    // Only the status changes: file path, progress and total stay, so a later download call keeps
    // the same path for the partial file.
    state.downloads.insert(episodeId, existing->copyWith({.status = DownloadStatus::failed}));
    state.activity[episodeId].failureMessage = message;
    publishAndStore(std::move(state));
}

} // namespace halcyra
