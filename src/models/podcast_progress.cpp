/*
 * Reads one episode's listening progress from JSON and derives the fraction played from its
 * position and duration.
 */
#include "podcast_progress.h"

#include "core/json_read.h"

#include <algorithm>

namespace halcyra {

EpisodeProgress EpisodeProgress::fromJson(const QJsonObject &json)
{
    return {
        .episodeId = json::text(json, u"episode_id"),
        .positionSeconds = json::integer(json, u"position_seconds"),
        .durationSeconds = json::optionalInteger(json, u"duration_seconds"),
        .completed = json.value(u"completed") == QJsonValue(true),
    };
}

std::optional<double> EpisodeProgress::fraction() const
{
    if (!durationSeconds || *durationSeconds <= 0)
        return std::nullopt;
    // For example, 900 of 1800 s gives 0.5. A position of 2000 gives 1.11, which is clamped to
    // 1.0, and a negative position gives 0.
    return std::clamp(double(positionSeconds) / double(*durationSeconds), 0.0, 1.0);
}

} // namespace halcyra
