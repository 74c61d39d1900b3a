/*
 * Loads a station directory file into the database for the import-stations command.
 * parseStationFile() checks that the content is a JSON array and converts each object through
 * StationRecord, counting what it cannot use. runImportStations() reads and parses the whole file
 * before opening the database, then migrates the schema and upserts all stations in one call,
 * printing the counts.
 */
#include "directory/station_import.h"

#include "storage/database.h"
#include "storage/station_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <stdexcept>

namespace halcyra::server {

namespace {

constexpr qint64 maxFileBytes = 512LL * 1024 * 1024;

} // namespace

StationImportResult parseStationFile(const QByteArray &content)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("malformed JSON: " + error.errorString().toStdString());
    if (!document.isArray())
        throw std::runtime_error("expected a JSON array of stations");
    StationImportResult result;
    for (const QJsonValue &value : document.array()) {
        std::optional<StationRecord> record =
            value.isObject() ? StationRecord::fromDirectoryJson(value.toObject()) : std::nullopt;
        if (record)
            result.stations << *record;
        else
            ++result.skipped;
    }
    return result;
}

int runImportStations(const QString &databaseUrl, const QString &filePath)
{
    try {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot open " + filePath.toStdString());
        // The size is checked before readAll(), so an oversized file is refused without loading it
        // into memory.
        if (file.size() > maxFileBytes)
            throw std::runtime_error("file is larger than 512 MiB");
        const StationImportResult parsed = parseStationFile(file.readAll());
        Database database(databaseUrl);
        database.migrate();
        StationStore(database.handle()).upsert(parsed.stations);
        std::printf("imported %lld stations, skipped %d\n", static_cast<long long>(parsed.stations.size()),
                    parsed.skipped);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "import-stations: %s\n", error.what());
        return 1;
    }
}

} // namespace halcyra::server
