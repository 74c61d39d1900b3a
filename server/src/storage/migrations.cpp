#include "storage/migrations.h"

namespace halcyra::server {

const QList<Migration> &migrations()
{
    static const QList<Migration> all{
        {1,
         QStringLiteral("station catalogue"),
         {QStringLiteral("CREATE TABLE stations ("
                         "stationuuid TEXT PRIMARY KEY, name TEXT NOT NULL, url TEXT NOT NULL, "
                         "url_resolved TEXT NOT NULL, homepage TEXT NOT NULL, favicon TEXT NOT NULL, "
                         "tags TEXT NOT NULL, country TEXT NOT NULL, countrycode TEXT NOT NULL, "
                         "language TEXT NOT NULL, codec TEXT NOT NULL, bitrate INTEGER NOT NULL, "
                         "votes BIGINT NOT NULL, clickcount BIGINT NOT NULL, description TEXT NOT NULL, "
                         "search_text TEXT NOT NULL)"),
          QStringLiteral("CREATE TABLE station_tags (stationuuid TEXT NOT NULL REFERENCES stations(stationuuid) "
                         "ON DELETE CASCADE, tag TEXT NOT NULL, PRIMARY KEY (stationuuid, tag))"),
          QStringLiteral("CREATE INDEX station_tags_by_tag ON station_tags (tag)"),
          QStringLiteral("CREATE INDEX stations_by_country ON stations (country)"),
          QStringLiteral("CREATE INDEX stations_by_votes ON stations (votes)"),
          QStringLiteral("CREATE INDEX stations_by_clicks ON stations (clickcount)")}},
        {2,
         QStringLiteral("users and their records"),
         {QStringLiteral("CREATE TABLE users (id TEXT PRIMARY KEY, subject TEXT NOT NULL UNIQUE, "
                         "username TEXT, created_at TEXT NOT NULL)"),
          QStringLiteral("CREATE TABLE my_stations (user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
                         "stationuuid TEXT NOT NULL, name TEXT NOT NULL, url TEXT NOT NULL, "
                         "url_resolved TEXT NOT NULL, favicon TEXT NOT NULL, homepage TEXT NOT NULL, "
                         "country TEXT NOT NULL, countrycode TEXT NOT NULL, tags TEXT NOT NULL, "
                         "codec TEXT NOT NULL, bitrate INTEGER NOT NULL, description TEXT NOT NULL, "
                         "version TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
                         "PRIMARY KEY (user_id, stationuuid))"),
          QStringLiteral("CREATE TABLE now_playing (user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE, "
                         "record TEXT NOT NULL, updated_at TEXT NOT NULL)"),
          QStringLiteral("CREATE TABLE feedback (id TEXT PRIMARY KEY, user_id TEXT, message TEXT NOT NULL, "
                         "contact TEXT NOT NULL, app_version TEXT NOT NULL, platform TEXT NOT NULL, "
                         "device_info TEXT NOT NULL, created_at TEXT NOT NULL)")}},
    };
    return all;
}

} // namespace halcyra::server
