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
          QStringLiteral("CREATE INDEX stations_by_clicks ON stations (clickcount)")},
         {},
         {}},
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
                         "device_info TEXT NOT NULL, created_at TEXT NOT NULL)")},
         {},
         {}},
        {3,
         QStringLiteral("search index; catalogue version for caches"),
         {QStringLiteral("CREATE TABLE catalogue_state (id INTEGER PRIMARY KEY, version BIGINT NOT NULL)"),
          QStringLiteral("INSERT INTO catalogue_state (id, version) VALUES (1, 1)"),
          QStringLiteral("CREATE INDEX stations_by_votes_name ON stations (votes DESC, name, stationuuid)")},
         // Substring search through trigrams: FTS5's trigram tokenizer over the station's rowid
         // (kept in step by triggers), and pg_trgm's GIN index, which serves LIKE '%text%'.
         {QStringLiteral("CREATE VIRTUAL TABLE station_search USING fts5(search_text, content='stations', "
                         "content_rowid='rowid', tokenize='trigram')"),
          QStringLiteral("INSERT INTO station_search (station_search) VALUES ('rebuild')"),
          QStringLiteral("CREATE TRIGGER stations_search_insert AFTER INSERT ON stations BEGIN "
                         "INSERT INTO station_search (rowid, search_text) VALUES (new.rowid, new.search_text); END"),
          QStringLiteral("CREATE TRIGGER stations_search_delete AFTER DELETE ON stations BEGIN "
                         "INSERT INTO station_search (station_search, rowid, search_text) "
                         "VALUES ('delete', old.rowid, old.search_text); END"),
          QStringLiteral("CREATE TRIGGER stations_search_update AFTER UPDATE OF search_text ON stations BEGIN "
                         "INSERT INTO station_search (station_search, rowid, search_text) "
                         "VALUES ('delete', old.rowid, old.search_text); "
                         "INSERT INTO station_search (rowid, search_text) VALUES (new.rowid, new.search_text); END")},
         {QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
          QStringLiteral("CREATE INDEX stations_search_trgm ON stations USING gin (search_text gin_trgm_ops)")}},
        {4,
         QStringLiteral("recordings"),
         {QStringLiteral("CREATE TABLE recordings (user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
                         "id TEXT NOT NULL, station_name TEXT NOT NULL, stationuuid TEXT NOT NULL, "
                         "track_title TEXT NOT NULL, description TEXT NOT NULL, tags TEXT NOT NULL, "
                         "codec TEXT NOT NULL, stream_content_type TEXT NOT NULL, bitrate BIGINT NOT NULL, "
                         "started_at TEXT NOT NULL, ended_at TEXT, file_size BIGINT NOT NULL, "
                         "content_type TEXT NOT NULL, file_version TEXT NOT NULL, created_at TEXT NOT NULL, "
                         "PRIMARY KEY (user_id, id))")},
         {},
         {}},
        {5,
         QStringLiteral("podcasts"),
         {QStringLiteral("CREATE TABLE podcast_shows (show_id TEXT PRIMARY KEY, feed_url TEXT NOT NULL UNIQUE, "
                         "title TEXT NOT NULL, author TEXT NOT NULL, description TEXT NOT NULL, image_url TEXT NOT NULL, "
                         "homepage TEXT NOT NULL, categories TEXT NOT NULL, last_published_at TEXT, source TEXT NOT NULL, "
                         "etag TEXT NOT NULL, last_modified TEXT NOT NULL, search_text TEXT NOT NULL, "
                         "created_at TEXT NOT NULL)"),
          QStringLiteral("CREATE INDEX podcast_shows_by_title ON podcast_shows (title, show_id)"),
          QStringLiteral("CREATE TABLE podcast_episodes (episode_id TEXT PRIMARY KEY, "
                         "show_id TEXT NOT NULL REFERENCES podcast_shows(show_id) ON DELETE CASCADE, title TEXT NOT NULL, "
                         "audio_url TEXT NOT NULL, description TEXT NOT NULL, duration_seconds BIGINT, "
                         "image_url TEXT NOT NULL, published_at TEXT)"),
          QStringLiteral("CREATE INDEX podcast_episodes_by_show ON podcast_episodes (show_id, published_at)"),
          QStringLiteral("CREATE TABLE podcast_subscriptions (user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
                         "show_id TEXT NOT NULL REFERENCES podcast_shows(show_id) ON DELETE CASCADE, "
                         "created_at TEXT NOT NULL, PRIMARY KEY (user_id, show_id))"),
          QStringLiteral("CREATE TABLE podcast_positions (user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
                         "episode_id TEXT NOT NULL REFERENCES podcast_episodes(episode_id) ON DELETE CASCADE, "
                         "show_id TEXT NOT NULL, position_seconds BIGINT NOT NULL, duration_seconds BIGINT, "
                         "completed INTEGER NOT NULL, client_updated_at TEXT NOT NULL, "
                         "PRIMARY KEY (user_id, episode_id))"),
          QStringLiteral("CREATE INDEX podcast_positions_by_show ON podcast_positions (user_id, show_id)")},
         {},
         {}},
    };
    return all;
}

} // namespace halcyra::server
