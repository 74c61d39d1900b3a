#include "recordings/recording.h"

#include "http/header_values.h"
#include "http/json_input.h"
#include "recordings/recording_time.h"

#include <QJsonArray>
#include <QUuid>

namespace halcyra::server {

namespace {

constexpr qsizetype maxRecordingTextLength = 2000;
constexpr qsizetype maxTags = 50;
constexpr qsizetype maxTagLength = 100;

[[noreturn]] void invalid(const QString &key, const QString &problem)
{
    throw ApiError(422, QStringLiteral("invalid_field"), u'"' + key + u"\" " + problem);
}

QString timeField(const QJsonObject &object, const QString &key, bool required)
{
    const QString text = required ? json::requiredString(object, key, 64) : json::optionalString(object, key, 64);
    if (!text.isEmpty() && !RecordingTime::parse(text))
        invalid(key, QStringLiteral("must be an ISO 8601 date and time"));
    return text;
}

} // namespace

QJsonObject Recording::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("stationName"), stationName},
        {QStringLiteral("stationuuid"), stationuuid},
        {QStringLiteral("trackTitle"), trackTitle},
        {QStringLiteral("description"), description},
        {QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
        {QStringLiteral("codec"), codec},
        {QStringLiteral("bitrate"), bitrate},
        {QStringLiteral("startedAt"), startedAt},
        {QStringLiteral("fileSize"), fileSize},
    };
    if (!streamContentType.isEmpty())
        json.insert(QStringLiteral("streamContentType"), streamContentType);
    if (!endedAt.isEmpty())
        json.insert(QStringLiteral("endedAt"), endedAt);
    return json;
}

static QStringList tagsField(const QJsonObject &object)
{
    const QJsonValue value = object.value(QStringLiteral("tags"));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        invalid(QStringLiteral("tags"), QStringLiteral("must be an array of strings"));
    const QJsonArray array = value.toArray();
    if (array.size() > maxTags)
        invalid(QStringLiteral("tags"), QStringLiteral("holds more than %1 tags").arg(maxTags));
    QStringList tags;
    for (const QJsonValue &tag : array) {
        if (!tag.isString() || tag.toString().size() > maxTagLength || tag.toString().contains(QChar(0)))
            invalid(QStringLiteral("tags"), QStringLiteral("must hold strings of at most %1 characters").arg(maxTagLength));
        tags << tag.toString();
    }
    return tags;
}

Recording Recording::fromMetadata(const QJsonObject &object)
{
    Recording r;
    r.id = json::requiredString(object, QStringLiteral("id"), 64);
    r.stationName = json::optionalString(object, QStringLiteral("stationName"), maxRecordingTextLength);
    r.stationuuid = json::optionalString(object, QStringLiteral("stationuuid"), 200);
    r.trackTitle = json::optionalString(object, QStringLiteral("trackTitle"), maxRecordingTextLength);
    r.description = json::optionalString(object, QStringLiteral("description"), 10000);
    r.codec = json::optionalString(object, QStringLiteral("codec"), 50);
    r.streamContentType = json::optionalString(object, QStringLiteral("streamContentType"), 200);
    if (!r.streamContentType.isEmpty() && !isMediaType(r.streamContentType))
        invalid(QStringLiteral("streamContentType"), QStringLiteral("must be a media type such as \"audio/mpeg\""));
    r.tags = tagsField(object);
    r.bitrate = json::optionalInteger(object, QStringLiteral("bitrate"), 0, 100000).value_or(0);
    r.startedAt = timeField(object, QStringLiteral("startedAt"), true);
    r.endedAt = timeField(object, QStringLiteral("endedAt"), false);
    if (!r.endedAt.isEmpty() && RecordingTime::parse(r.endedAt)->fieldsMs < RecordingTime::parse(r.startedAt)->fieldsMs
        && RecordingTime::parse(r.endedAt)->suffix == RecordingTime::parse(r.startedAt)->suffix)
        invalid(QStringLiteral("endedAt"), QStringLiteral("is before \"startedAt\""));
    return r;
}

QString checkedRecordingId(const QString &text)
{
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() || text.size() != 36)
        throw ApiError(400, QStringLiteral("invalid_path"), QStringLiteral("A recording id is a UUID"));
    // One spelling per recording, so that "ABC…" and "abc…" are not two files.
    return uuid.toString(QUuid::WithoutBraces);
}

} // namespace halcyra::server
