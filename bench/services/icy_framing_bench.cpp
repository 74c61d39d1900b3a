// Reading titles out of a 200 MB ICY body (metaint 16000, a title block after every
// interval, changing every 20 blocks), fed in 16 KiB network-sized chunks. Reported as
// bytes per second on one core; the goal is at least 1000 MB/s.
#include "services/icy_framing.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 metaint = 16000;
constexpr qsizetype bodyBytes = 200 * 1000 * 1000;
constexpr qsizetype chunkBytes = 16 * 1024;

QByteArray framedBody()
{
    QByteArray body;
    body.reserve(bodyBytes + 8192);
    const QByteArray audio(metaint, '\x55');
    for (int n = 0; body.size() < bodyBytes; ++n) {
        body += audio;
        const QByteArray text = "StreamTitle='Artist " + QByteArray::number(n / 20) + " - A Song With A Longer Name';StreamUrl='';";
        const qsizetype length = (text.size() + 15) / 16 * 16;
        body += char(length / 16) + text + QByteArray(length - text.size(), '\0');
    }
    return body;
}

void readTitlesFromFramedBody(benchmark::State &state)
{
    static const QByteArray body = framedBody();
    qsizetype titles = 0;
    for (auto _ : state) {
        halcyra::IcyTitleExtractor extractor(metaint);
        for (qsizetype at = 0; at < body.size(); at += chunkBytes)
            titles += extractor.feed(QByteArrayView(body).sliced(at, std::min(chunkBytes, body.size() - at))).size();
    }
    benchmark::DoNotOptimize(titles);
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(readTitlesFromFramedBody)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
