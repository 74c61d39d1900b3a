#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace halcyra {

// One recorded file: made by the recorder (with its local path, on the way to the upload) or
// read from the listener's online library; immutable.
struct Recording {
    Q_GADGET
    QML_VALUE_TYPE(recording)
    QML_UNCREATABLE("Recordings come from the recorder or the service.")
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString stationName MEMBER stationName CONSTANT)
    Q_PROPERTY(QString stationuuid MEMBER stationuuid CONSTANT)
    Q_PROPERTY(QString trackTitle MEMBER trackTitle CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(QStringList tags MEMBER tags CONSTANT)
    Q_PROPERTY(QString codec MEMBER codec CONSTANT)
    Q_PROPERTY(QString streamContentType MEMBER streamContentType CONSTANT)
    Q_PROPERTY(int bitrate MEMBER bitrate CONSTANT)
    Q_PROPERTY(qint64 fileSize MEMBER fileSize CONSTANT)
    Q_PROPERTY(QDateTime startedAt MEMBER startedAt CONSTANT)
    Q_PROPERTY(bool hasDuration READ hasDuration CONSTANT)
    // -1 without a known end.
    Q_PROPERTY(qint64 durationMs READ durationMs CONSTANT)
    Q_PROPERTY(QString displayTitle READ displayTitle CONSTANT)

public:
    QString id;                       // random UUID made when the file was recorded
    std::optional<QString> filePath;  // only between the recorder and the upload
    QString stationName;
    QString stationuuid;
    QString trackTitle;               // "" when unknown
    QString description;
    QStringList tags;
    QString codec;
    QString streamContentType;        // MIME type of the stream, "" when unknown
    int bitrate = 0;                  // kbit/s, 0 when unknown
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    qint64 fileSize = 0;              // bytes, 0 when unknown

    struct Changes {
        std::optional<QString> stationName;
        std::optional<QString> trackTitle;
        std::optional<QString> description;
        std::optional<QStringList> tags;
        std::optional<QDateTime> endedAt;
        std::optional<qint64> fileSize;
        bool clearFilePath = false;
    };

    // FormatError when "id" or "startedAt" is missing, a date does not parse, a field has the
    // wrong type or a tag is not text.
    static Recording fromJson(const QJsonObject &json);
    // Compact JSON with the keys in the service's order; "filePath" and "endedAt" only when
    // present, "streamContentType" only when not empty.
    QByteArray toJson() const;
    Recording copyWith(const Changes &changes) const;

    // endedAt − startedAt; none without an end.
    std::optional<std::chrono::milliseconds> duration() const;
    bool hasDuration() const { return endedAt.has_value(); }
    qint64 durationMs() const { return duration() ? duration()->count() : -1; }
    // The track title, or the station name when the title is empty.
    QString displayTitle() const { return trackTitle.isEmpty() ? stationName : trackTitle; }

    bool operator==(const Recording &) const = default;
};

// A JSON array of strings, as the service takes tags.
QByteArray recordingTagsJson(const QStringList &tags);
// ISO 8601 with milliseconds; no zone designator for a local time, "Z" for UTC.
QString recordingTimeText(const QDateTime &time);

} // namespace halcyra

Q_DECLARE_METATYPE(halcyra::Recording)
