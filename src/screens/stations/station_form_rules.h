#pragma once

#include "models/station.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halcyra {

// The texts of the add/edit form, as typed.
struct StationFormFields {
    QString homepage, name, url, favicon, tags, description, country, countrycode, codec, bitrate;
    bool operator==(const StationFormFields &) const = default;
};

// One candidate stream of a discovery answer; fields of the wrong type read as empty or 0.
struct DiscoveredStream {
    QString url, type, codec;
    std::optional<double> bitrate; // absent when missing or not a number
    bool operator==(const DiscoveredStream &) const = default;

    QString title() const { return type.toUpper(); }
    // "128kbps", or "" when the bitrate is unknown (missing or 0).
    QString trailing() const;
};

namespace stationform {

// A trimmed whole number of kbit/s, else 0 ("128 kbps", "12.5", "-3" all give 0).
int parseBitrate(const QString &text);
// The text for the bitrate field: empty for 0.
QString bitrateText(int bitrate);
// "Required" when the trimmed text is empty, else "".
QString requiredError(const QString &text);

StationFormFields fieldsOf(const RadioStation &station);
// A new station (adding): the given id, every field trimmed, no resolved address, no version.
RadioStation newStation(const StationFormFields &fields, const QString &stationuuid);
// The station being edited with every field replaced: id and version kept, the resolved
// address set to the new stream address.
RadioStation editedStation(const RadioStation &original, const StationFormFields &fields);

QList<DiscoveredStream> streamsOf(const QJsonObject &answer);
// The site's name and icon go into the name and icon fields only while those are empty.
StationFormFields withMetadata(StationFormFields fields, const QJsonObject &answer);
// The stream address (kept when missing), the codec when not empty, the bitrate when known.
StationFormFields withStream(StationFormFields fields, const DiscoveredStream &stream);

// The detail screen's line: country, "<bitrate> kbps" (above 0) and codec, the non-empty
// ones joined by " · ".
QString detailLine(const RadioStation &station);

} // namespace stationform
} // namespace halcyra
