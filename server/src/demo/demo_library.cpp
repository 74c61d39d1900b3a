/*
 * Loads the demo radio stations from a folder and turns each into a catalogue record. `load` reads
 * demo_stations.json, builds one station per entry and reads every track's audio from its own
 * file; `find` then looks a loaded station up by name. Pointers from `find` point into the
 * library's list, so they stay valid only while the library is neither changed nor destroyed.
 * Every station that survives loading has a name and at least one track, each with audio and a
 * positive length, which is what `totalSeconds` and the streaming code divide by.
 */
#include "demo/demo_library.h"
#include "util/small_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cstdio>

namespace halcyra::server {

namespace {

// Fixed namespace so that demo stations keep their stationuuid across runs and machines.
const QUuid demoNamespace(QStringLiteral("{6a1f3c52-7f0e-4d1b-9a55-2f0c8f3e9b10}"));

constexpr qint64 maxDemoFileBytes = 32 * 1024 * 1024;

} // namespace

// The codec is compared exactly and case-sensitively: only "AAC" and "OGG" are mapped, and
// anything else ("MP3", "mp3", empty) falls back to audio/mpeg.
QByteArray DemoStation::mimeType() const
{
    if (codec == u"AAC")
        return "audio/aac";
    if (codec == u"OGG")
        return "application/ogg";
    return "audio/mpeg";
}

// For a loaded station this is always positive, because `load` keeps only stations whose tracks
// all have seconds > 0.
double DemoStation::totalSeconds() const
{
    double total = 0;
    for (const DemoTrack &track : tracks)
        total += track.seconds;
    return total;
}

StationRecord DemoStation::record() const
{
    const QString address = QStringLiteral("/demo/") + name;
    // A name-based (version 5) UUID of the fixed namespace and the station name, so the same name
    // gives the same stationuuid everywhere; two stations with one name would share it.
    return StationRecord{.stationuuid = QUuid::createUuidV5(demoNamespace, name).toString(QUuid::WithoutBraces),
                         .name = title,
                         .url = address,
                         .urlResolved = address,
                         .homepage = QStringLiteral("/"),
                         .favicon = address + QStringLiteral("/favicon.svg"),
                         .tags = tags,
                         .country = country,
                         .countrycode = countrycode,
                         .language = language,
                         .codec = codec == u"OGG" ? QStringLiteral("OGG") : codec,
                         .bitrate = bitrate,
                         .votes = 0,
                         .clickcount = 0,
                         .description = QStringLiteral("Demo station served by halcyra-server")};
}

DemoLibrary DemoLibrary::load(const QString &directory)
{
    DemoLibrary library;
    // When the bytes are not a JSON object, `root` is empty and the library ends up with no
    // stations.
    const QJsonObject root = QJsonDocument::fromJson(
        readSmallFile(directory + QStringLiteral("/demo_stations.json"), maxDemoFileBytes)).object();
    for (const QJsonValue &value : root.value(QStringLiteral("stations")).toArray()) {
        const QJsonObject s = value.toObject();
        // Missing keys become empty strings and a bitrate of 0, while "titles" counts as true
        // unless it is given.
        DemoStation station{.name = s.value(QStringLiteral("name")).toString(),
                            .title = s.value(QStringLiteral("title")).toString(),
                            .tags = s.value(QStringLiteral("tags")).toString(),
                            .country = s.value(QStringLiteral("country")).toString(),
                            .countrycode = s.value(QStringLiteral("countrycode")).toString(),
                            .language = s.value(QStringLiteral("language")).toString(),
                            .codec = s.value(QStringLiteral("codec")).toString(),
                            .color = s.value(QStringLiteral("color")).toString(),
                            .bitrate = s.value(QStringLiteral("bitrate")).toInt(),
                            .sendsTitles = s.value(QStringLiteral("titles")).toBool(true),
                            .tracks = {}};
        const QJsonArray tracks = s.value(QStringLiteral("tracks")).toArray();
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            const QJsonObject t = tracks.at(i).toObject();
            // %1 and %2 are filled first, then the index and the lowercased codec: directory "/d",
            // name "jazz", codec "MP3", index 2 give "/d/jazz/2.mp3".
            const QString path = QStringLiteral("%1/%2/%3.%4").arg(directory, station.name).arg(i).arg(station.codec.toLower());
            DemoTrack track{.title = t.value(QStringLiteral("title")).toString(),
                            .audio = readSmallFile(path, maxDemoFileBytes),
                            .seconds = t.value(QStringLiteral("seconds")).toDouble()};
            // One bad track discards the whole station, not just that track; this keeps
            // `bytesPerSecond` above zero for every track that is streamed.
            if (track.audio.isEmpty() || track.seconds <= 0) {
                std::fprintf(stderr, "halcyra-server: demo track missing: %s\n", qPrintable(path));
                station.tracks.clear();
                break;
            }
            station.tracks << track;
        }
        // A station with no name, or whose tracks were all discarded, is left out of the library.
        if (!station.name.isEmpty() && !station.tracks.isEmpty())
            library.m_stations << station;
    }
    return library;
}

// A linear search where the first match wins, so a duplicate name hides every later station that
// has it.
const DemoStation *DemoLibrary::find(const QString &name) const
{
    for (const DemoStation &station : m_stations) {
        if (station.name == name)
            return &station;
    }
    return nullptr;
}

} // namespace halcyra::server
