#pragma once

#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>

#include <optional>

namespace halcyra::server {

// A user's own station: the app's station keys plus "version".
struct MyStation {
    QString stationuuid, name, url, urlResolved, favicon, homepage, country, countrycode, tags, codec, description;
    int bitrate = 0;
    QString version;

    QJsonObject toJson() const;
};

struct FeedbackEntry {
    QString userId; // empty for anonymous feedback
    QString message, contact, appVersion, platform, deviceInfo;
};

// Per-user records. Every call takes the owner's id, so one user never reaches another's rows.
class UserDataStore {
public:
    explicit UserDataStore(QSqlDatabase &db);

    // The user's stations in the order they were added, a page of them.
    QList<MyStation> myStations(const QString &userId, int limit, int offset);
    qint64 myStationCount(const QString &userId);
    // Inside a transaction: holds the user's row until it ends, so that a check of the user's
    // quota and the insert after it are one step against concurrent requests (a row lock on
    // PostgreSQL; SQLite takes its write lock here).
    void lockUser(const QString &userId);
    std::optional<MyStation> myStation(const QString &userId, const QString &stationuuid);
    // Inserts or replaces; gives the stored record with a fresh version.
    MyStation putMyStation(const QString &userId, MyStation station);
    // Updates an existing record; none when the user has no such station.
    std::optional<MyStation> updateMyStation(const QString &userId, MyStation station);
    bool deleteMyStation(const QString &userId, const QString &stationuuid);

    // Stores the record and gives it back with the server's "updated_at".
    QJsonObject putNowPlaying(const QString &userId, QJsonObject record);
    std::optional<QJsonObject> nowPlaying(const QString &userId);

    QString addFeedback(const FeedbackEntry &entry);

private:
    QSqlDatabase &m_db;
};

} // namespace halcyra::server
