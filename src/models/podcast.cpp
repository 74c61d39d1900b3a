/*
 * Reads a Podcast from JSON and writes it back out in two forms. Reading takes each field from its
 * snake_case key. Both writers start from one ordered field list, showFields. toJson writes that
 * list as compact text in list order. toJsonObject turns it into a QJsonObject, which sorts its
 * keys. Both outputs therefore always carry the same keys and values.
 */
#include "podcast.h"

#include "core/json_read.h"
#include "podcast_json.h"

namespace halcyra {

namespace {
// The order of the pairs here is the order toJson writes. A new field has to be added here and in
// fromJson under the same key, or the two will disagree.
OrderedFields showFields(const Podcast &show)
{
    return {
        {QStringLiteral("show_id"), show.showId},
        {QStringLiteral("feed_url"), show.feedUrl},
        {QStringLiteral("title"), show.title},
        {QStringLiteral("author"), show.author},
        {QStringLiteral("description"), show.description},
        {QStringLiteral("image_url"), show.imageUrl},
        {QStringLiteral("homepage"), show.homepage},
        {QStringLiteral("categories"), show.categories},
        {QStringLiteral("episode_count"), show.episodeCount},
        {QStringLiteral("last_published_at"), dateValue(show.lastPublishedAt)},
    };
}
} // namespace

// Each key read here is one that showFields writes.
Podcast Podcast::fromJson(const QJsonObject &json)
{
    return {
        .showId = json::text(json, u"show_id"),
        .feedUrl = json::text(json, u"feed_url"),
        .title = json::text(json, u"title"),
        .author = json::text(json, u"author"),
        .description = json::text(json, u"description"),
        .imageUrl = json::text(json, u"image_url"),
        .homepage = json::text(json, u"homepage"),
        .categories = json::text(json, u"categories"),
        .episodeCount = json::integer(json, u"episode_count"),
        .lastPublishedAt = json::date(json, u"last_published_at"),
    };
}

QByteArray Podcast::toJson() const
{
    return orderedJsonText(showFields(*this));
}

QJsonObject Podcast::toJsonObject() const
{
    return toObject(showFields(*this));
}

} // namespace halcyra
