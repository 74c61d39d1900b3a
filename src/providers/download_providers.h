#pragma once

#include "core/notifier.h"
#include "core/registry.h"
#include "models/podcast_download.h"
#include "services/episode_download.h"

#include <QMap>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace halcyra {

class DownloadQueue;
class HttpClient;
class Preferences;

// What a download is doing in this run of the app; never stored.
struct DownloadActivity {
    qint64 receivedBytes = 0;
    QString failureMessage; // why the last attempt failed, for the listener
    bool operator==(const DownloadActivity &) const = default;
};

struct DownloadsState {
    // The registry: every episode with a local copy (or one on its way), by episode id.
    QMap<QString, PodcastDownload> downloads;
    QMap<QString, DownloadActivity> activity;
    bool operator==(const DownloadsState &) const = default;
};

// Where downloads go and how they are run; a test points this at a folder of its own.
struct DownloadStorage {
    QString root;             // each show gets a folder below it
    DownloadOptions options;
};

// The downloaded-episode registry, and the downloads that fill it. Every change of an entry's
// status is written to the preferences at once under registryKey, so a restart finds it.
class DownloadsNotifier : public Notifier<DownloadsState> {
public:
    static inline const QString registryKey = QStringLiteral("podcast_downloads");
    static constexpr int maxRunningDownloads = 2;

    DownloadsNotifier(Preferences &preferences, HttpClient &http, DownloadStorage storage);
    ~DownloadsNotifier() override;

    // Reads the stored registry. Entries that did not finish (or whose file is gone) come
    // back as failed; a malformed registry is logged and leaves the registry empty.
    QCoro::Task<> load();

    std::optional<PodcastDownload> entry(const QString &episodeId) const;
    // The local file to play instead of the episode's address: only a finished download
    // whose file still exists.
    std::optional<QString> playableFile(const QString &episodeId) const;

    // Queues the episode (or tries a failed one again, continuing its partial file). An
    // episode already queued, downloading or downloaded is left as it is.
    void download(const PodcastEpisode &episode, const Podcast &show);
    // Stops a queued or running download, removes its partial file and forgets it.
    void cancel(const QString &episodeId);
    // Forgets the episode and deletes its file (finished or partial) from the downloads folder.
    void remove(const QString &episodeId);

    const DownloadStorage &storage() const { return m_storage; }

private:
    void onStarted(const QString &episodeId);
    void onProgress(const QString &episodeId, qint64 receivedBytes, qint64 totalBytes);
    void onFinished(const QString &episodeId, qint64 fileBytes);
    void onFailed(const QString &episodeId, const QString &message);
    void fail(const QString &episodeId, const QString &message);
    QString targetPathFor(const PodcastEpisode &episode, const Podcast &show) const;
    bool isInsideRoot(const QString &path) const;
    void publishAndStore(DownloadsState next);
    void store(const QMap<QString, PodcastDownload> &downloads);

    Preferences &m_preferences;
    DownloadStorage m_storage;
    std::unique_ptr<DownloadQueue> m_queue;
};

// Where downloads go: the music folder's "Halcyra Radio"; tests override it.
extern const Provider<DownloadStorage> downloadStorageProvider;
// The one registry for the app's lifetime; starts loading the stored one when created.
extern const Provider<DownloadsNotifier> downloadsProvider;

// The stored form of a registry: one JSON object of entries by episode id.
QByteArray downloadsRegistryJson(const QMap<QString, PodcastDownload> &downloads);
// Reads a stored registry and repairs it: unfinished entries and those whose file is gone
// become failed. FormatError when the text or any entry is malformed.
QMap<QString, PodcastDownload> readDownloadsRegistry(const QByteArray &text);

} // namespace halcyra
