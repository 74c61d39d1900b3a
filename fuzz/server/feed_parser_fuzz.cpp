// Feeds arbitrary bytes to the podcast feed and OPML readers. Any input must give a
// result or a FeedError; every episode read must carry an audio address.
#include "podcasts/feed_parser.h"
#include "podcasts/feed_values.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace halcyra::server;
    const QByteArray document(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const ParsedFeed feed = parseFeed(document);
        for (const ParsedEpisode &episode : feed.episodes) {
            if (episode.audioUrl.isEmpty())
                std::abort(); // items without audio are never episodes
            if (episode.durationSeconds && *episode.durationSeconds < 0)
                std::abort();
        }
    } catch (const FeedError &) {
    }
    try {
        (void)parseOpml(document);
    } catch (const FeedError &) {
    }
    (void)parseFeedDate(QString::fromUtf8(document.left(200)));
    (void)parseDuration(QString::fromUtf8(document.left(40)));
    return 0;
}
