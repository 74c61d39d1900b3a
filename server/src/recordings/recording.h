#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace halcyra::server {

// One stored recording: the app's keys (camel case in JSON) plus what the
// service keeps about the file. Times are kept exactly as the app sent them.
struct Recording {
    QString id;
    QString stationName, stationuuid, trackTitle, description, codec, streamContentType;
    QStringList tags;
    qint64 bitrate = 0;
    QString startedAt;
    QString endedAt; // empty: none
    qint64 fileSize = 0;
    QString contentType; // what the audio is served as
    QString fileVersion; // changes whenever the file does (waveform cache key)

    // The app's record; "filePath" (a path on the recording device) is never returned.
    QJsonObject toJson() const;

    // Reads the upload's "metadata" part; throws ApiError 422 naming the key.
    static Recording fromMetadata(const QJsonObject &object);
};

// Checks the text form of a recording id (a UUID); throws ApiError 400 when it is not one.
QString checkedRecordingId(const QString &text);

} // namespace halcyra::server
