#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halcyra::server {

// A catalogue station. JSON keys are those of the public radio-browser format
// that the app's station record reads.
// The keys that every station reply carries, in the names the app decodes: written once for
// catalogue stations and for a user's own stations, which add their own keys.
template<typename Station>
QJsonObject stationJson(const Station &s)
{
    return QJsonObject{
        {QStringLiteral("stationuuid"), s.stationuuid}, {QStringLiteral("name"), s.name},
        {QStringLiteral("url"), s.url},                 {QStringLiteral("url_resolved"), s.urlResolved},
        {QStringLiteral("favicon"), s.favicon},         {QStringLiteral("homepage"), s.homepage},
        {QStringLiteral("country"), s.country},         {QStringLiteral("countrycode"), s.countrycode},
        {QStringLiteral("tags"), s.tags},               {QStringLiteral("codec"), s.codec},
        {QStringLiteral("bitrate"), s.bitrate},         {QStringLiteral("description"), s.description},
    };
}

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
    // Addresses stored as paths on this service (the demo stations) made absolute below
    // `publicUrl`; imported addresses are always absolute and stay as they are.
    StationRecord withAddressesBelow(const QString &publicUrl) const;

    // Lenient reader for directory files and upstream replies: missing or
    // mistyped texts become "", numbers may be JSON numbers or numeric texts.
    // Gives none without a usable "stationuuid".
    static std::optional<StationRecord> fromDirectoryJson(const QJsonObject &object);

    // Lower-case, trimmed, de-duplicated tags in their order.
    QStringList tagList() const;
    QString searchText() const;
};

} // namespace halcyra::server
