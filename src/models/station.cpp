/*
 * Converts RadioStations to and from the directory's JSON, makes edited copies, and splits the
 * comma-separated tag text into a list. toJson uses OrderedJsonWriter so that keys come out in the
 * order they are added, with "version" appended last only when it is set. copyWith builds a new
 * station field by field, taking each replacement from Changes when it is set and always keeping
 * stationuuid and version.
 */
#include "station.h"

#include "core/json_read.h"
#include "ordered_json.h"

namespace halcyra {

RadioStation RadioStation::fromJson(const QJsonObject &json)
{
    return {
        .stationuuid = json::text(json, u"stationuuid"),
        .name = json::text(json, u"name"),
        .url = json::text(json, u"url"),
        .urlResolved = json::text(json, u"url_resolved"),
        .favicon = json::text(json, u"favicon"),
        .homepage = json::text(json, u"homepage"),
        .country = json::text(json, u"country"),
        .countrycode = json::text(json, u"countrycode"),
        .tags = json::text(json, u"tags"),
        .codec = json::text(json, u"codec"),
        .bitrate = json::integer(json, u"bitrate"),
        .description = json::text(json, u"description"),
        .version = json::optionalText(json, u"version"),
    };
}

QByteArray RadioStation::toJson() const
{
    OrderedJsonWriter writer;
    // The order of this chain is the order of the keys in the output. A new key goes at the place
    // the service expects it.
    writer.add(u"stationuuid", stationuuid)
        .add(u"name", name)
        .add(u"url", url)
        .add(u"url_resolved", urlResolved)
        .add(u"favicon", favicon)
        .add(u"homepage", homepage)
        .add(u"country", country)
        .add(u"countrycode", countrycode)
        .add(u"tags", tags)
        .add(u"codec", codec)
        .add(u"bitrate", bitrate)
        .add(u"description", description);
    if (version)
        writer.add(u"version", *version);
    return writer.finish();
}

// value_or keeps the current value only when a field in Changes is unset. A set empty text still
// replaces it, so a name of "" gives a station with an empty name.
RadioStation RadioStation::copyWith(const Changes &changes) const
{
    return {
        .stationuuid = stationuuid,
        .name = changes.name.value_or(name),
        .url = changes.url.value_or(url),
        .urlResolved = changes.urlResolved.value_or(urlResolved),
        .favicon = changes.favicon.value_or(favicon),
        .homepage = changes.homepage.value_or(homepage),
        .country = changes.country.value_or(country),
        .countrycode = changes.countrycode.value_or(countrycode),
        .tags = changes.tags.value_or(tags),
        .codec = changes.codec.value_or(codec),
        .bitrate = changes.bitrate.value_or(bitrate),
        .description = changes.description.value_or(description),
        .version = version,
    };
}

QStringList RadioStation::tagList() const
{
    QStringList names;
    // For example, "jazz, blues,,  ,rock" gives ["jazz","blues","rock"]. Empty pieces are dropped,
    // duplicates are kept, and an empty tags text gives an empty list.
    for (const QStringView piece : QStringView(tags).split(u',')) {
        const QStringView trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            names.append(trimmed.toString());
    }
    return names;
}

} // namespace halcyra
