#pragma once

#include "directory/station_record.h"

#include <QByteArray>
#include <QList>

namespace halcyra::server {

struct StationImportResult {
    QList<StationRecord> stations;
    int skipped = 0; // entries without a usable stationuuid or not objects
};

// Reads a directory file in the public radio-browser station format: a JSON
// array of station objects. Throws std::runtime_error when it is not one.
StationImportResult parseStationFile(const QByteArray &content);

// `halcyra-server import-stations FILE` against the configured database.
int runImportStations(const QString &databaseUrl, const QString &filePath);

} // namespace halcyra::server
