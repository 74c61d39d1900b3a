#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halcyra::server {

// A catalogue station. JSON keys are those of the public radio-browser format
// that the app's station record reads.
struct StationRecord {
    QString stationuuid;
    QString name;
    QString url;
    QString urlResolved;
    QString homepage;
    QString favicon;
    QString tags;
    QString country;
    QString countrycode;
    QString language;
    QString codec;
    int bitrate = 0;
    qint64 votes = 0;
    qint64 clickcount = 0;
    QString description;

    QJsonObject toJson() const;

    // Lenient reader for directory files and upstream replies: missing or
    // mistyped texts become "", numbers may be JSON numbers or numeric texts.
    // Gives none without a usable "stationuuid".
    static std::optional<StationRecord> fromDirectoryJson(const QJsonObject &object);

    // Lower-case, trimmed, de-duplicated tags in their order.
    QStringList tagList() const;
    QString searchText() const;
};

} // namespace halcyra::server
