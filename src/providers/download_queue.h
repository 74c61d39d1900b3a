#pragma once

#include "services/episode_download.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace halcyra {

// Runs episode downloads a few at a time, in the order they were asked for, and reports what
// happens to each. Reports stop when the queue is destroyed; running downloads are then
// stopped with their partial files kept.
class DownloadQueue {
public:
    struct Job {
        QString episodeId;
        QUrl address;
        QString finalPath;
    };
    struct Reports {
        std::function<void(const QString &episodeId)> started;
        std::function<void(const QString &episodeId, qint64 receivedBytes, qint64 totalBytes)> progressed;
        std::function<void(const QString &episodeId, qint64 fileBytes)> finished;
        std::function<void(const QString &episodeId, const QString &message)> failed;
    };

    DownloadQueue(HttpClient &http, DownloadOptions options, Reports reports, int maxRunning = 2);
    ~DownloadQueue();
    DownloadQueue(const DownloadQueue &) = delete;
    DownloadQueue &operator=(const DownloadQueue &) = delete;

    // A job for an episode that is already waiting or running is ignored.
    void enqueue(Job job);
    // Forgets a waiting job, or cancels a running one (its partial file is removed). No
    // report follows either way.
    void cancel(const QString &episodeId);

    bool isWaiting(const QString &episodeId) const;
    bool isRunning(const QString &episodeId) const;
    int runningCount() const;

private:
    struct Core;
    static QCoro::Task<> run(std::shared_ptr<Core> core, Job job, std::shared_ptr<DownloadControl> control);

    std::shared_ptr<Core> m_core;
};

} // namespace halcyra
