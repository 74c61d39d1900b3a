/*
 * Reads and writes PodcastEpisode JSON and formats an episode's duration for display. As with
 * Podcast, one ordered field list, episodeFields, feeds both toJson and toJsonObject. An unset
 * duration or date is written through optionalNumber and dateValue. durationLabel turns whole
 * seconds into minutes, or hours and zero-padded minutes.
 */
#include "podcast_episode.h"

#include "core/json_read.h"
#include "podcast_json.h"

namespace halcyra {

namespace {
// The order of the pairs here is the order toJson writes. Each key matches one that fromJson
// reads.
OrderedFields episodeFields(const PodcastEpisode &episode)
{
    return {
        {QStringLiteral("episode_id"), episode.episodeId},
        {QStringLiteral("show_id"), episode.showId},
        {QStringLiteral("title"), episode.title},
        {QStringLiteral("audio_url"), episode.audioUrl},
        {QStringLiteral("description"), episode.description},
        {QStringLiteral("duration_seconds"), optionalNumber(episode.durationSeconds)},
        {QStringLiteral("image_url"), episode.imageUrl},
        {QStringLiteral("published_at"), dateValue(episode.publishedAt)},
    };
}
} // namespace

PodcastEpisode PodcastEpisode::fromJson(const QJsonObject &json)
{
    return {
        .episodeId = json::text(json, u"episode_id"),
        .showId = json::text(json, u"show_id"),
        .title = json::text(json, u"title"),
        .audioUrl = json::text(json, u"audio_url"),
        .description = json::text(json, u"description"),
        .durationSeconds = json::optionalInteger(json, u"duration_seconds"),
        .imageUrl = json::text(json, u"image_url"),
        .publishedAt = json::date(json, u"published_at"),
    };
}

QByteArray PodcastEpisode::toJson() const
{
    return orderedJsonText(episodeFields(*this));
}

QJsonObject PodcastEpisode::toJsonObject() const
{
    return toObject(episodeFields(*this));
}

std::optional<QString> PodcastEpisode::durationLabel() const
{
    if (!durationSeconds || *durationSeconds <= 0)
        return std::nullopt;
    // For example, 3930 s gives 1 hour, and 3930 % 3600 = 330, then 330 / 60 = 5, so the label is
    // "1h 05m". 3599 s gives "59m". 45 s gives "0m".
    const int hours = *durationSeconds / 3600;
    const int minutes = *durationSeconds % 3600 / 60;
    if (hours == 0)
        return QString::number(minutes) + u'm';
    // Minutes are padded to two digits only when an hour part comes before them.
    return QString::number(hours) + QStringLiteral("h ") + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'))
         + u'm';
}

} // namespace halcyra
