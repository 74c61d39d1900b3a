/*
 * Converts between the station add/edit form's texts and RadioStation values, and turns a
 * stream-discovery JSON answer into candidate streams and form updates. fieldsOf fills the form
 * from a stored station, while newStation and editedStation build a station back from the trimmed
 * texts, with the bitrate going through parseBitrate. streamsOf reads the answer's candidates;
 * withMetadata fills only the empty name and icon fields, whereas withStream overwrites address,
 * codec and bitrate whenever the stream supplies them. numberText gives DiscoveredStream::trailing
 * and withStream the same whole-number formatting of a double bitrate.
 */
#include "station_form_rules.h"

#include <QJsonArray>
#include <QStringList>

#include <cmath>

namespace halcyra {

namespace {

// A missing key, or a value of another JSON type (number, bool, null, object), gives an empty
// string rather than a converted one.
QString textOf(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// A bitrate as the form shows it: whole numbers without a fraction ("128", not "128.0").
QString numberText(double value)
{
    // The 1e15 bound keeps the cast inside qint64 and inside the range where doubles hold whole
    // numbers exactly; 128.0 gives "128", while 12.5, NaN and infinities fall to QString::number's
    // default formatting.
    if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value);
}

} // namespace

QString DiscoveredStream::trailing() const
{
    // A bitrate of 0 counts as unknown, like a missing one; 128.0 gives "128kbps" with no space,
    // unlike detailLine's "128 kbps".
    if (!bitrate || *bitrate == 0)
        return {};
    return numberText(*bitrate) + QStringLiteral("kbps");
}

namespace stationform {

int parseBitrate(const QString &text)
{
    bool ok = false;
    // toInt fails on "128 kbps", "12.5" or text beyond the int range; the trim lets " 128 "
    // through, and negatives parse but are dropped by the check below.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok && value >= 0 ? value : 0;
}

QString bitrateText(int bitrate)
{
    // Zero shows as a blank field rather than "0", and parseBitrate reads the blank back as 0, so
    // the round trip through the form is stable.
    return bitrate == 0 ? QString() : QString::number(bitrate);
}

QString requiredError(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("Required") : QString();
}

StationFormFields fieldsOf(const RadioStation &station)
{
    // Only the bitrate is converted; the other texts are copied as stored, untrimmed.
    return {.homepage = station.homepage,
            .name = station.name,
            .url = station.url,
            .favicon = station.favicon,
            .tags = station.tags,
            .description = station.description,
            .country = station.country,
            .countrycode = station.countrycode,
            .codec = station.codec,
            .bitrate = bitrateText(station.bitrate)};
}

RadioStation newStation(const StationFormFields &fields, const QString &stationuuid)
{
    // Every text is trimmed so stray spaces typed in the form are not saved; urlResolved stays
    // empty for a station that is new.
    return RadioStation{.stationuuid = stationuuid,
                        .name = fields.name.trimmed(),
                        .url = fields.url.trimmed(),
                        .urlResolved = QString(),
                        .favicon = fields.favicon.trimmed(),
                        .homepage = fields.homepage.trimmed(),
                        .country = fields.country.trimmed(),
                        .countrycode = fields.countrycode.trimmed(),
                        .tags = fields.tags.trimmed(),
                        .codec = fields.codec.trimmed(),
                        .bitrate = parseBitrate(fields.bitrate),
                        .description = fields.description.trimmed()};
}

RadioStation editedStation(const RadioStation &original, const StationFormFields &fields)
{
    // One trimmed address fills both url and urlResolved, so a changed stream address replaces the
    // previously resolved one instead of leaving it beside the new one.
    const QString url = fields.url.trimmed();
    return original.copyWith({.name = fields.name.trimmed(),
                              .url = url,
                              .urlResolved = url,
                              .favicon = fields.favicon.trimmed(),
                              .homepage = fields.homepage.trimmed(),
                              .country = fields.country.trimmed(),
                              .countrycode = fields.countrycode.trimmed(),
                              .tags = fields.tags.trimmed(),
                              .codec = fields.codec.trimmed(),
                              .bitrate = parseBitrate(fields.bitrate),
                              .description = fields.description.trimmed()});
}

QList<DiscoveredStream> streamsOf(const QJsonObject &answer)
{
    QList<DiscoveredStream> streams;
    const QJsonValue list = answer.value(u"streams");
    // An answer without a "streams" array yields no candidates.
    if (!list.isArray())
        return streams;
    for (const QJsonValue &element : list.toArray()) {
        // Non-object elements are skipped, so a candidate's index in the result can differ from
        // its index in the answer.
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        const QJsonValue bitrate = object.value(u"bitrate");
        // The bitrate is kept only when it is a JSON number; a string such as "128" reads as
        // absent.
        streams.append({.url = textOf(object, u"url"),
                        .type = textOf(object, u"type"),
                        .codec = textOf(object, u"codec"),
                        .bitrate = bitrate.isDouble() ? std::optional<double>(bitrate.toDouble()) : std::nullopt});
    }
    return streams;
}

StationFormFields withMetadata(StationFormFields fields, const QJsonObject &answer)
{
    // A missing or non-object "metadata" reads as an empty object, so both lookups give empty
    // texts and the fields come back unchanged.
    const QJsonObject metadata = answer.value(u"metadata").toObject();
    const QString name = textOf(metadata, u"name");
    const QString favicon = textOf(metadata, u"favicon");
    // The check is isEmpty without trimming, so a name of only spaces counts as typed and is kept.
    if (!name.isEmpty() && fields.name.isEmpty())
        fields.name = name;
    if (!favicon.isEmpty() && fields.favicon.isEmpty())
        fields.favicon = favicon;
    return fields;
}

StationFormFields withStream(StationFormFields fields, const DiscoveredStream &stream)
{
    // An empty stream url keeps the typed address; a missing or 0 bitrate keeps the typed bitrate,
    // and 96.0 becomes "96".
    if (!stream.url.isEmpty())
        fields.url = stream.url;
    if (!stream.codec.isEmpty())
        fields.codec = stream.codec;
    if (stream.bitrate && *stream.bitrate != 0)
        fields.bitrate = numberText(*stream.bitrate);
    return fields;
}

QString detailLine(const RadioStation &station)
{
    QStringList parts;
    if (!station.country.isEmpty())
        parts << station.country;
    // Only a positive bitrate is shown; with all three present the line reads like "France · 128
    // kbps · MP3", and with none it is empty.
    if (station.bitrate > 0)
        parts << QString::number(station.bitrate) + QStringLiteral(" kbps");
    if (!station.codec.isEmpty())
        parts << station.codec;
    return parts.join(QStringLiteral(" · "));
}

} // namespace stationform
} // namespace halcyra
