// Decoding a directory reply of 10,000 stations into records, as a paged or top list does.
#include "models/station.h"
#include "services/api_base.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// Builds one compact JSON array of `count` station objects, with every id, name and address
// derived from the index so that each record is distinct but of similar length.
QByteArray stationListJson(int count)
{
    QJsonArray stations;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        // Pads the index to 12 digits so that every uuid-like id has the same length, e.g. index
        // 42 gives "000000000042".
        const QString padded = n.rightJustified(12, u'0');
        const QString stream = QStringLiteral("http://stream.example.org/") + n;
        const QString site = QStringLiteral("https://radio.example.org/") + n;
        QJsonObject station;
        station.insert(u"changeuuid", QString(QStringLiteral("c0ffee00-0000-4000-8000-") + padded));
        station.insert(u"stationuuid", QString(QStringLiteral("9617a958-0601-11e8-ae97-") + padded));
        station.insert(u"name", QString(QStringLiteral("Station number ") + n));
        station.insert(u"url", QString(stream + QStringLiteral(".pls")));
        station.insert(u"url_resolved", QString(stream + QStringLiteral(".mp3")));
        station.insert(u"homepage", site);
        station.insert(u"favicon", QString(site + QStringLiteral("/icon.png")));
        station.insert(u"tags", QStringLiteral("jazz,smooth jazz,blues,talk"));
        station.insert(u"country", QStringLiteral("Austria"));
        station.insert(u"countrycode", QStringLiteral("AT"));
        station.insert(u"language", QStringLiteral("german"));
        // Votes cycle through 0..976 and clickcount grows by 3 per station, so the numbers vary
        // across records.
        station.insert(u"votes", i % 977);
        station.insert(u"codec", QStringLiteral("MP3"));
        station.insert(u"bitrate", 128);
        station.insert(u"clickcount", i * 3);
        station.insert(u"description", QString());
        stations.append(station);
    }
    // Compact output has no whitespace between tokens.
    return QJsonDocument(stations).toJson(QJsonDocument::Compact);
}

void decodeStationList(benchmark::State &state)
{
    const int count = int(state.range(0));
    // The reply is built once, outside the timed loop, so each iteration times only the decode.
    const halcyra::HttpResponse response{.statusCode = 200, .body = stationListJson(count)};
    for (auto _ : state) {
        // Each array element goes through RadioStation::fromJson, producing one record per
        // station.
        auto stations = halcyra::ApiBase::decodeList<halcyra::RadioStation>(response, &halcyra::RadioStation::fromJson);
        // Keeps the decoded list from being discarded as unused.
        benchmark::DoNotOptimize(stations);
    }
    // Items and bytes are both scaled by the iteration count, giving stations per second and reply
    // bytes per second.
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * response.body.size());
    state.counters["reply_bytes"] = double(response.body.size());
}

} // namespace

// The argument is the station count that reaches `count` through state.range(0).
BENCHMARK(decodeStationList)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
