/*
 * Maps DownloadStatus members to and from their stored names through one text table, and converts
 * PodcastDownload records to and from JSON. copyWith returns a copy in which only the fields set
 * in Changes are replaced. toJson writes its seven keys by hand so their order stays fixed. The
 * episode and show go in as their own ordered JSON text, so their key order carries through as
 * well.
 */
#include "podcast_download.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "models/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace halcyra {

namespace podcast_download_local {
// Index i holds the name of DownloadStatus(i), and both lookups rely on this. A new enum member
// needs its name at the same position here and a larger loop bound in downloadStatusFromName.
constexpr const char *statusNames[] = {"queued", "downloading", "downloaded", "failed"};

// The records' own JSON, whichever form (object or text) they give it in.
QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
// Both episode.toJson() and show.toJson() return QByteArray, so this overload is the one chosen,
// and it passes their text through unchanged.
[[maybe_unused]] QByteArray compactJson(const QByteArray &text)
{
    return text;
}

QByteArray realJson(double value)
{
    // QJson writes reals in their shortest exact form; a top-level scalar needs an array.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the brackets. For example, 0.5 is written as "[0.5]" and comes back as "0.5".
    return text.mid(1, text.size() - 2);
}
} // namespace podcast_download_local
using namespace podcast_download_local;

QString downloadStatusName(DownloadStatus status)
{
    // Uses the enum's underlying value as the index: DownloadStatus::failed is 3, which gives
    // "failed".
    return QString::fromLatin1(statusNames[int(status)]);
}

std::optional<DownloadStatus> downloadStatusFromName(QStringView name)
{
    // The match is exact and case-sensitive. "Queued" gives none.
    for (int i = 0; i < 4; ++i) {
        if (name == QLatin1String(statusNames[i]))
            return DownloadStatus(i);
    }
    return std::nullopt;
}

QString downloadStatusText(DownloadStatus status)
{
    return QStringLiteral("DownloadStatus.") + downloadStatusName(status);
}

PodcastDownload PodcastDownload::copyWith(const Changes &changes) const
{
    PodcastDownload next = *this;
    if (changes.status)
        next.status = *changes.status;
    // A set optional in Changes is already the new value, so it is copied whole. An unset one
    // means "keep", so Changes can never clear filePath or downloadedAt.
    if (changes.filePath)
        next.filePath = changes.filePath;
    if (changes.progress)
        next.progress = *changes.progress;
    if (changes.bytesTotal)
        next.bytesTotal = *changes.bytesTotal;
    if (changes.downloadedAt)
        next.downloadedAt = changes.downloadedAt;
    return next;
}

PodcastDownload PodcastDownload::fromJson(const QJsonObject &object)
{
    PodcastDownload download;
    download.episode = PodcastEpisode::fromJson(json::asObject(object.value(u"episode"), u"episode"));
    download.show = Podcast::fromJson(json::asObject(object.value(u"show"), u"show"));
    // When "status" yields no text, the default queued stays. A name that is not in the table
    // throws instead of falling back to a member.
    if (const auto name = json::optionalText(object, u"status")) {
        const auto status = downloadStatusFromName(*name);
        if (!status)
            throw FormatError(QStringLiteral("Unknown download status \"%1\"").arg(*name));
        download.status = *status;
    }
    download.filePath = json::optionalText(object, u"file_path");
    download.progress = json::real(object, u"progress", 0);
    // The fallback -1 is the same value as the member's default.
    download.bytesTotal = json::integer64(object, u"bytes_total", -1);
    download.downloadedAt = json::date(object, u"downloaded_at");
    return download;
}

QByteArray PodcastDownload::toJson() const
{
    // Embedding the text keeps the nested objects' key order, which inserting them into a
    // QJsonObject would lose.
    QByteArray text = "{\"episode\":" + compactJson(episode.toJson());
    text += ",\"show\":" + compactJson(show.toJson());
    text += ",\"status\":" + jsonString(downloadStatusName(status));
    text += ",\"file_path\":" + (filePath ? jsonString(*filePath) : QByteArray("null"));
    text += ",\"progress\":" + realJson(progress);
    text += ",\"bytes_total\":" + QByteArray::number(bytesTotal);
    // The time is converted to UTC and always written with milliseconds. This differs from the
    // episode's and show's dates, which go through dateValue.
    text += ",\"downloaded_at\":"
        + (downloadedAt ? jsonString(downloadedAt->toUTC().toString(Qt::ISODateWithMs)) : QByteArray("null"));
    return text + '}';
}

} // namespace halcyra
