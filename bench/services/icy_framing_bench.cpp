// Reading titles out of a 200 MB ICY body, fed in 16 KiB network-sized chunks, reported as
// bytes per second on one core (goal: at least 1000 MB/s). Typical: metaint 16000, a title
// block after every interval, the title changing every 20 blocks. Worst case: metaint 1
// with an empty block after every audio byte, so every other byte is a length byte.
#include "services/icy_framing.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype bodyBytes = 200 * 1000 * 1000;
constexpr qsizetype chunkBytes = 16 * 1024;

QByteArray typicalBody(qint64 metaint)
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

// Audio byte 0x55, then a zero length byte, over and over.
QByteArray worstCaseBody()
{
    QByteArray body(bodyBytes, '\0');
    for (qsizetype i = 0; i < body.size(); i += 2)
        body[i] = '\x55';
    return body;
}

void readTitlesFromFramedBody(benchmark::State &state)
{
    const qint64 metaint = state.range(0);
    const QByteArray body = metaint == 1 ? worstCaseBody() : typicalBody(metaint);
    qsizetype titles = 0;
    for (auto _ : state) {
        halcyra::IcyTitleExtractor extractor(metaint);
        for (qsizetype at = 0; at < body.size(); at += chunkBytes)
            titles += extractor.feed(QByteArrayView(body).sliced(at, std::min(chunkBytes, body.size() - at))).size();
    }
    benchmark::DoNotOptimize(titles);
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(readTitlesFromFramedBody)->Arg(16000)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
