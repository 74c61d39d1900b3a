#pragma once

namespace halcyra::server {

// Bounds of the feed work one node does (command-line settings).
struct FeedLimits {
    int maxEpisodesPerShow = 3000; // the newest are kept
    int maxFetches = 8;            // feeds fetched at once on this node, each up to 16 MiB
    int maxFetchesPerUser = 2;     // of those, for one account
    // An OPML import answers within this; feeds not begun by then count as failed. The app
    // waits 180 s for the answer, and a feed under way may take its own 10 s after this.
    int opmlImportSeconds = 120;
};

} // namespace halcyra::server
