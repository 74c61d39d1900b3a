#pragma once

#include "providers/download_providers.h"

#include <QString>

#include <optional>

namespace halcyra {

// What the download button at the end of an episode row shows, and what pressing it does.
struct DownloadButtonLook {
    enum State { NotDownloaded, Queued, Downloading, Downloaded, Failed };
    enum Action { StartDownload, CancelDownload, OfferDelete, RetryDownload };

    State state = NotDownloaded;
    Action action = StartDownload;
    QString text;      // the short label beside (or instead of) the symbol
    QString toolTip;   // says what a press does
    double progress = -1; // 0 to 1 while the size is known; -1 otherwise

    bool operator==(const DownloadButtonLook &) const = default;
};

DownloadButtonLook downloadButtonLook(const std::optional<PodcastDownload> &download, const DownloadActivity &activity);

} // namespace halcyra
