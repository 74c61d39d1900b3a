// Decoding a directory reply of 10,000 stations into records, as a paged or top list does.
#include "models/station.h"
#include "services/api_base.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

QByteArray stationListJson(int count)
{
    QJsonArray stations;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        stations.append(QJsonObject{
            {QStringLiteral("changeuuid"), QStringLiteral("c0ffee00-0000-4000-8000-") + n.rightJustified(12, u'0')},
            {QStringLiteral("stationuuid"), QStringLiteral("9617a958-0601-11e8-ae97-") + n.rightJustified(12, u'0')},
            {QStringLiteral("name"), QStringLiteral("Station number ") + n},
            {QStringLiteral("url"), QStringLiteral("http://stream.example.org/") + n + QStringLiteral(".pls")},
            {QStringLiteral("url_resolved"), QStringLiteral("http://stream.example.org/") + n + QStringLiteral(".mp3")},
            {QStringLiteral("homepage"), QStringLiteral("https://radio.example.org/") + n},
            {QStringLiteral("favicon"), QStringLiteral("https://radio.example.org/") + n + QStringLiteral("/icon.png")},
            {QStringLiteral("tags"), QStringLiteral("jazz,smooth jazz,blues,talk")},
            {QStringLiteral("country"), QStringLiteral("Austria")},
            {QStringLiteral("countrycode"), QStringLiteral("AT")},
            {QStringLiteral("language"), QStringLiteral("german")},
            {QStringLiteral("votes"), i % 977},
            {QStringLiteral("codec"), QStringLiteral("MP3")},
            {QStringLiteral("bitrate"), 128},
            {QStringLiteral("clickcount"), i * 3},
            {QStringLiteral("description"), QString()},
        });
    }
    return QJsonDocument(stations).toJson(QJsonDocument::Compact);
}

void decodeStationList(benchmark::State &state)
{
    const int count = int(state.range(0));
    const halcyra::HttpResponse response{.statusCode = 200, .body = stationListJson(count)};
    for (auto _ : state) {
        auto stations = halcyra::ApiBase::decodeList<halcyra::RadioStation>(response, &halcyra::RadioStation::fromJson);
        benchmark::DoNotOptimize(stations);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * response.body.size());
    state.counters["reply_bytes"] = double(response.body.size());
}

} // namespace

BENCHMARK(decodeStationList)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
