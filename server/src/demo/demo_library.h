#pragma once

#include "directory/station_record.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace halcyra::server {

struct DemoTrack {
    QString title;
    QByteArray audio;
    double seconds = 0;

    double bytesPerSecond() const { return seconds > 0 ? audio.size() / seconds : 0; }
};

struct DemoStation {
    QString name;  // address part: /demo/<name>
    QString title; // display name
    QString tags, country, countrycode, language, codec, color;
    int bitrate = 0;
    bool sendsTitles = true;
    QList<DemoTrack> tracks;

    QByteArray mimeType() const;
    double totalSeconds() const;
    // The catalogue record. Its addresses are paths on this service ("/demo/<name>"): the
    // catalogue is shared by every node, and each node answers with its own public address.
    StationRecord record() const;
};

// The demo stations generated at build time: demo_stations.json plus the
// audio files <dir>/<name>/<index>.<codec>. Loaded once, shared by all streams.
class DemoLibrary {
public:
    // Stations whose files are missing are left out (with a warning).
    static DemoLibrary load(const QString &directory);

    const QList<DemoStation> &stations() const { return m_stations; }
    const DemoStation *find(const QString &name) const;

private:
    QList<DemoStation> m_stations;
};

} // namespace halcyra::server
