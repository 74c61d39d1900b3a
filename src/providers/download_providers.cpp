/*
 * Keeps the registry of downloaded episodes, turns it to and from the JSON text stored in the
 * preferences, and feeds download events into the notifier's state. The constructor routes the
 * queue's four reports to member calls, and the queue is owned by the notifier and destroyed with
 * it. The provider starts load once, at creation, and publishAndStore writes the registry before
 * it publishes each change.
 */
#include "download_providers.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "core/start_detached.h"
#include "download_queue.h"
#include "models/ordered_json.h"
#include "platform/platform.h"
#include "services/download_file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

Q_LOGGING_CATEGORY(lcDownloads, "halcyra.podcasts.downloads", QtInfoMsg)

namespace halcyra {

QByteArray downloadsRegistryJson(const QMap<QString, PodcastDownload> &downloads)
{
    // A comma goes before every entry but the first, because the size is 1 only while the text is
    // just "{". An empty map gives "{}", and entries follow QMap key order.
    QByteArray text = "{";
    for (auto it = downloads.cbegin(); it != downloads.cend(); ++it) {
        if (text.size() > 1)
            text += ',';
        text += jsonString(it.key()) + ':' + it.value().toJson();
    }
    return text + '}';
}

QMap<QString, PodcastDownload> readDownloadsRegistry(const QByteArray &text)
{
    const QJsonObject stored = json::parseObject(text);
    QMap<QString, PodcastDownload> downloads;
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        // A malformed entry throws, and no partial registry is returned.
        PodcastDownload download = PodcastDownload::fromJson(json::asObject(it.value(), it.key()));
        const bool fileThere = download.filePath && QFileInfo(*download.filePath).isFile();
        // Any entry that is not downloaded becomes failed, such as one that was downloading when
        // the app quit. So does a downloaded entry whose file is gone or is not a regular file.
        // The entry is kept, not dropped.
        if (download.status != DownloadStatus::downloaded || !fileThere)
            download = download.copyWith({.status = DownloadStatus::failed});
        downloads.insert(it.key(), std::move(download));
    }
    return downloads;
}

DownloadsNotifier::DownloadsNotifier(Preferences &preferences, HttpClient &http, DownloadStorage storage)
    : m_preferences(preferences)
    , m_storage(std::move(storage))
{
    // The lambdas capture this. This holds because the queue lives in m_queue, and its destructor
    // stops reports before the notifier goes.
    DownloadQueue::Reports reports{
        .started = [this](const QString &id) { onStarted(id); },
        .progressed = [this](const QString &id, qint64 received, qint64 total) { onProgress(id, received, total); },
        .finished = [this](const QString &id, qint64 size) { onFinished(id, size); },
        .failed = [this](const QString &id, const QString &message) { onFailed(id, message); },
    };
    // Takes the options from the member, because the storage parameter has already been moved
    // from.
    m_queue = std::make_unique<DownloadQueue>(http, m_storage.options, std::move(reports), maxRunningDownloads);
}

DownloadsNotifier::~DownloadsNotifier() = default;

QCoro::Task<> DownloadsNotifier::load()
{
    // With no stored registry, the initial state stays as it is.
    if (!m_preferences.contains(registryKey))
        co_return;
    const QByteArray text = m_preferences.value(registryKey).toString().toUtf8();
    try {
        // Activity starts empty because nothing is running after a restart. Publishing without
        // storing leaves the repaired statuses unwritten until the next change.
        publish({.downloads = readDownloadsRegistry(text), .activity = {}});
    } catch (const AppError &error) {
        // The error is only logged, and the state stays as it was before.
        qCDebug(lcDownloads).noquote() << QString(QStringLiteral("Failed to load downloads registry: ") + error.toString());
    }
}

std::optional<PodcastDownload> DownloadsNotifier::entry(const QString &episodeId) const
{
    const auto it = state().downloads.constFind(episodeId);
    // Returns a copy, so later publishes do not change what the caller holds.
    return it == state().downloads.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QString> DownloadsNotifier::playableFile(const QString &episodeId) const
{
    const auto download = entry(episodeId);
    // The file is checked on every call, because it can vanish after load has repaired the
    // registry.
    if (!download || download->status != DownloadStatus::downloaded || !download->filePath
        || download->filePath->isEmpty() || !QFileInfo(*download->filePath).isFile())
        return std::nullopt;
    return download->filePath;
}

void DownloadsNotifier::publishAndStore(DownloadsState next)
{
    // Stores before publishing, so any listener that reacts to the change already finds it
    // persisted.
    store(next.downloads);
    publish(std::move(next));
}

void DownloadsNotifier::store(const QMap<QString, PodcastDownload> &downloads)
{
    m_preferences.setValue(registryKey, QString::fromUtf8(downloadsRegistryJson(downloads)));
}

const Provider<DownloadStorage> downloadStorageProvider{
    .name = QStringLiteral("downloadStorage"),
    .create = [](Ref &) { return std::make_shared<DownloadStorage>(DownloadStorage{.root = defaultDownloadsRoot(), .options = {}}); },
};

const Provider<DownloadsNotifier> downloadsProvider{
    .name = QStringLiteral("downloads"),
    .create = [](Ref &ref) {
        // The storage is dereferenced and copied, so the notifier keeps its own copy.
        auto notifier = std::make_shared<DownloadsNotifier>(ref.platform().preferences(), ref.platform().http(),
                                                            *ref.read(downloadStorageProvider));
        // The notifier is returned before load finishes, so its first state can be empty. Errors
        // that escape load are logged with this prefix.
        startDetached(notifier->load(), QStringLiteral("Failed to read the downloads registry: "), lcDownloads());
        return notifier;
    },
};

} // namespace halcyra
