#pragma once

#include "directory/station_record.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

namespace halcyra::server {

// Station lists are the service's most frequent replies. They are written straight to bytes —
// the same bytes QJsonDocument would give for StationRecord::toJson (keys sorted, compact) —
// without building a JSON object per station first.
QByteArray stationArrayJson(const QList<StationRecord> &stations);

// `text` as a JSON string, quotes included, escaped as QJsonDocument escapes it.
void appendJsonString(QByteArray &out, QStringView text);

} // namespace halcyra::server
