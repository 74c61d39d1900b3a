#pragma once

#include "models/podcast.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halcyra {

// Where an episode's local copy stands. Stored by the member's name.
enum class DownloadStatus { queued, downloading, downloaded, failed };

QString downloadStatusName(DownloadStatus status);                    // "queued"
std::optional<DownloadStatus> downloadStatusFromName(QStringView name);
QString downloadStatusText(DownloadStatus status);                    // "DownloadStatus.queued"

// One episode of the downloads registry; immutable.
struct PodcastDownload {
    PodcastEpisode episode;
    Podcast show;
    DownloadStatus status = DownloadStatus::queued;
    std::optional<QString> filePath;      // where the finished file is (or will be)
    double progress = 0;                  // 0 to 1
    qint64 bytesTotal = -1;               // -1: size not known
    std::optional<QDateTime> downloadedAt;

    struct Changes {
        std::optional<DownloadStatus> status;
        std::optional<QString> filePath;
        std::optional<double> progress;
        std::optional<qint64> bytesTotal;
        std::optional<QDateTime> downloadedAt;
    };
    PodcastDownload copyWith(const Changes &changes) const;

    // FormatError when "episode" or "show" is not an object, or "status" names no member.
    static PodcastDownload fromJson(const QJsonObject &object);
    // Compact JSON text with the seven keys in their fixed order.
    QByteArray toJson() const;

    bool operator==(const PodcastDownload &other) const = default;
};

} // namespace halcyra
