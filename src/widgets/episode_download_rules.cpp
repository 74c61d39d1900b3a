/*
 * Turns one episode's stored download and its live activity into the button's state, action,
 * label, tool tip and progress. Equal inputs give equal looks, so the control can compare results
 * and signal only on a change.
 */
#include "episode_download_rules.h"

#include <algorithm>

namespace halcyra {

DownloadButtonLook downloadButtonLook(const std::optional<PodcastDownload> &download, const DownloadActivity &activity)
{
    using Look = DownloadButtonLook;
    if (!download)
        return {.state = Look::NotDownloaded, .action = Look::StartDownload, .text = QStringLiteral("Download"),
                .toolTip = QStringLiteral("Download this episode to listen offline")};
    switch (download->status) {
    case DownloadStatus::queued:
        return {.state = Look::Queued, .action = Look::CancelDownload, .text = QStringLiteral("Queued"),
                .toolTip = QStringLiteral("Waiting for another download to finish. Press to cancel")};
    case DownloadStatus::downloading: {
        const qint64 total = download->bytesTotal;
        // Live received bytes win when there are any; otherwise they are estimated from the stored
        // fraction, so 0.4 of 50 000 000 gives 20 000 000.
        const qint64 received = activity.receivedBytes > 0 ? activity.receivedBytes
            : total > 0 ? qint64(download->progress * double(total)) : 0;
        // With a known size the label is the truncated percentage after clamping to 0..1: progress
        // 0.456 shows 45%.
        if (total > 0) {
            const double progress = std::clamp(download->progress, 0.0, 1.0);
            return {.state = Look::Downloading, .action = Look::CancelDownload,
                    .text = QString::number(int(progress * 100)) + u'%',
                    .toolTip = QStringLiteral("Downloading: %1 of %2. Press to cancel")
                                   .arg(formatByteSize(received), formatByteSize(total)),
                    .progress = progress};
        }
        // Unknown size: the label is the byte count and progress stays -1, so the ring stays
        // empty.
        return {.state = Look::Downloading, .action = Look::CancelDownload, .text = formatByteSize(received),
                .toolTip = QStringLiteral("Downloading: %1 so far. Press to cancel").arg(formatByteSize(received))};
    }
    case DownloadStatus::downloaded:
        return {.state = Look::Downloaded, .action = Look::OfferDelete, .text = QStringLiteral("Downloaded"),
                .toolTip = download->bytesTotal > 0
                    ? QStringLiteral("Downloaded (%1). Press to delete the file").arg(formatByteSize(download->bytesTotal))
                    : QStringLiteral("Downloaded. Press to delete the file")};
    case DownloadStatus::failed:
        break;
    }
    // Failed, and any status not handled above, ends here with the retry look; an empty failure
    // message gets a generic reason.
    const QString reason = activity.failureMessage.isEmpty() ? QStringLiteral("The download did not finish")
                                                             : activity.failureMessage;
    return {.state = Look::Failed, .action = Look::RetryDownload, .text = QStringLiteral("Retry"),
            .toolTip = QStringLiteral("Download failed: %1. Press to try again").arg(reason)};
}

} // namespace halcyra
