/*
 * Converts Recordings to and from the service's JSON and derives their duration. Reading is
 * stricter than in the other models: the helpers in the unnamed namespace throw FormatError for a
 * missing "id" or "startedAt", a date that does not parse, or a tag that is not text. toJson
 * writes its keys by hand in a fixed order and leaves out the optional ones when unset or empty.
 * copyWith replaces only the fields set in Changes, and clearFilePath drops the local path.
 */
#include "recording.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "ordered_json.h"

namespace halcyra {

namespace {

// A missing key and an explicit null both count as absent. A value that is present but that
// json::date cannot turn into a date is reported with a separate message.
QDateTime requiredRecordingDate(const QJsonObject &json, QStringView key)
{
    if (!json.contains(key) || json.value(key).isNull())
        throw FormatError(QStringLiteral("Recording without \"") + key.toString() + QStringLiteral("\""));
    std::optional<QDateTime> parsed = json::date(json, key);
    if (!parsed)
        throw FormatError(QStringLiteral("Invalid date in \"") + key.toString() + QStringLiteral("\""));
    return *parsed;
}

// Works the same way, but absence gives none instead of an error. A value that does not parse
// still throws rather than being dropped silently.
std::optional<QDateTime> optionalRecordingDate(const QJsonObject &json, QStringView key)
{
    if (!json.contains(key) || json.value(key).isNull())
        return std::nullopt;
    std::optional<QDateTime> parsed = json::date(json, key);
    if (!parsed)
        throw FormatError(QStringLiteral("Invalid date in \"") + key.toString() + QStringLiteral("\""));
    return parsed;
}

// Every element must be a string. For ["jazz", 3], the 3 throws instead of being skipped. The
// order of the tags is kept.
QStringList recordingTags(const QJsonObject &json, QStringView key)
{
    QStringList texts;
    for (const QJsonValue &element : json::array(json, key)) {
        if (!element.isString())
            throw FormatError(QStringLiteral("A tag is not a string"));
        texts.append(element.toString());
    }
    return texts;
}

} // namespace

// For example, {"a","b"} gives ["a","b"], and an empty list gives [].
QByteArray recordingTagsJson(const QStringList &tags)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (i > 0)
            out += ',';
        out += jsonString(tags[i]);
    }
    return out + ']';
}

QString recordingTimeText(const QDateTime &time)
{
    // Qt keeps milliseconds only, so the microseconds form never arises here.
    return time.toString(Qt::ISODateWithMs);
}

Recording Recording::fromJson(const QJsonObject &json)
{
    // The error is thrown only when optionalText yields nothing, so an id of "" passes.
    const std::optional<QString> id = json::optionalText(json, u"id");
    if (!id)
        throw FormatError(QStringLiteral("Recording without \"id\""));
    return {
        .id = *id,
        .filePath = json::optionalText(json, u"filePath"),
        .stationName = json::text(json, u"stationName"),
        .stationuuid = json::text(json, u"stationuuid"),
        .trackTitle = json::text(json, u"trackTitle"),
        .description = json::text(json, u"description"),
        .tags = recordingTags(json, u"tags"),
        .codec = json::text(json, u"codec"),
        .streamContentType = json::text(json, u"streamContentType"),
        .bitrate = json::integer(json, u"bitrate"),
        .startedAt = requiredRecordingDate(json, u"startedAt"),
        .endedAt = optionalRecordingDate(json, u"endedAt"),
        .fileSize = json::integer64(json, u"fileSize"),
    };
}

QByteArray Recording::toJson() const
{
    // Written by hand: the service's key order is fixed, and QJsonObject sorts its keys.
    QByteArray text = "{";
    // Puts a comma before every pair except the first, the same way orderedJsonText does, since
    // text holds only "{" until then.
    const auto add = [&text](QStringView key, const QByteArray &value) {
        if (text.size() > 1)
            text += ',';
        text += jsonString(key) + ':' + value;
    };
    add(u"id", jsonString(id));
    if (filePath)
        add(u"filePath", jsonString(*filePath));
    add(u"stationName", jsonString(stationName));
    add(u"stationuuid", jsonString(stationuuid));
    add(u"trackTitle", jsonString(trackTitle));
    add(u"description", jsonString(description));
    add(u"tags", recordingTagsJson(tags));
    add(u"codec", jsonString(codec));
    // An empty MIME type leaves the key out altogether instead of writing "".
    if (!streamContentType.isEmpty())
        add(u"streamContentType", jsonString(streamContentType));
    add(u"bitrate", QByteArray::number(bitrate));
    // startedAt is always written, since fromJson rejects a recording that lacks it.
    add(u"startedAt", jsonString(recordingTimeText(startedAt)));
    if (endedAt)
        add(u"endedAt", jsonString(recordingTimeText(*endedAt)));
    add(u"fileSize", QByteArray::number(fileSize));
    return text + '}';
}

Recording Recording::copyWith(const Changes &changes) const
{
    Recording next = *this;
    if (changes.stationName)
        next.stationName = *changes.stationName;
    if (changes.trackTitle)
        next.trackTitle = *changes.trackTitle;
    if (changes.description)
        next.description = *changes.description;
    if (changes.tags)
        next.tags = *changes.tags;
    // A set endedAt replaces the current one. An unset one keeps it, so Changes cannot remove an
    // end.
    if (changes.endedAt)
        next.endedAt = changes.endedAt;
    if (changes.fileSize)
        next.fileSize = *changes.fileSize;
    // Applied after the other changes and independent of them. It is the only way to unset
    // filePath.
    if (changes.clearFilePath)
        next.filePath.reset();
    return next;
}

std::optional<std::chrono::milliseconds> Recording::duration() const
{
    if (!endedAt)
        return std::nullopt;
    // For example, a start at 10:00:00.000 and an end at 10:01:30.500 give 90500 ms. An end before
    // the start gives a negative duration.
    return std::chrono::milliseconds(startedAt.msecsTo(*endedAt));
}

} // namespace halcyra
