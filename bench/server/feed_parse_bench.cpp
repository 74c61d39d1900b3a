// Parsing a podcast feed of 5,000 episodes (about 2 MB of RSS with iTunes durations and RFC 822
// dates), the largest feed a refresh or an add commonly meets. Goal: at most 50 ms a parse in a
// release build. Run: build/release/bench/server/feed_parse_bench
#include "generated_feed.h"
#include "podcasts/feed_parser.h"

#include <benchmark/benchmark.h>

namespace {

void parseFiveThousandEpisodes(benchmark::State &state)
{
    const QByteArray document = generatedFeed(5000);
    for (auto _ : state) {
        const halcyra::server::ParsedFeed feed = halcyra::server::parseFeed(document);
        benchmark::DoNotOptimize(feed.episodes.size());
    }
    state.SetBytesProcessed(state.iterations() * document.size());
}
BENCHMARK(parseFiveThousandEpisodes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
