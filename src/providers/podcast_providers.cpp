/*
 * Connects the podcast screens to the podcast client: a shared search text, paged lists of shows
 * and of one show's episodes, a discovery list that turns failures into nothing, and each show's
 * progress by episode. Every list watches the client provider, so a new access token rebuilds them
 * and they fetch again with it. Progress is asked for only when the client carries a non-empty
 * token.
 */
#include "podcast_providers.h"

namespace halcyra {

namespace {

// An absent token and an empty one both count as signed out, and both give nullopt.
std::optional<QString> signedInToken(const std::optional<QString> &token)
{
    return token && !token->isEmpty() ? token : std::nullopt;
}

// The client and text are taken by value, so the coroutine frame keeps its own copies across the
// wait.
QCoro::Task<QList<Podcast>> discoverQuietly(std::shared_ptr<PodcastApi> api, QString text)
{
    try {
        co_return co_await api->discover(std::move(text));
    } catch (...) {
        // Discovery only adds to the catalogue's results; a failure shows nothing extra.
        co_return QList<Podcast>();
    }
}

QCoro::Task<EpisodeProgressMap> loadProgress(std::shared_ptr<PodcastApi> api, QString showId,
                                             std::optional<QString> token)
{
    // Signed out: an empty map, without asking the service.
    if (!token)
        co_return EpisodeProgressMap();
    const QList<EpisodeProgress> records = co_await api->progress(std::move(showId), token);
    co_return progressByEpisode(records);
}

} // namespace

// QHash::insert replaces the value at an existing key, so with two records for episode e1, the map
// keeps the one listed second.
EpisodeProgressMap progressByEpisode(const QList<EpisodeProgress> &records)
{
    EpisodeProgressMap byEpisode;
    for (const EpisodeProgress &record : records)
        byEpisode.insert(record.episodeId, record);
    return byEpisode;
}

const Provider<TextNotifier> podcastSearchProvider{
    .name = QStringLiteral("podcastSearch"),
    .create = [](Ref &) { return std::make_shared<TextNotifier>(QString()); },
};

const Family<PodcastPages, QString> podcastShowsProvider{
    .name = QStringLiteral("podcastShows"),
    .create = [](Ref &ref, const QString &text) {
        std::shared_ptr<PodcastApi> api = ref.watch(podcastApiProvider);
        // An empty search text passes no query at all, which asks for every show.
        const std::optional<QString> q = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        return std::make_shared<PodcastPages>([api, q](int limit, int offset) { return api->shows(limit, offset, q); },
                                              podcastShowsPageSize);
    },
};

const Provider<PodcastListNotifier> podcastDiscoverProvider{
    .name = QStringLiteral("podcastDiscover"),
    .create = [](Ref &ref) {
        // Watching the search text rebuilds this list at every change; being autoDispose, it is
        // dropped once nothing watches it.
        const QString text = ref.watch(podcastSearchProvider, [](const QString &search) { return search; });
        std::shared_ptr<PodcastApi> api = ref.watch(podcastApiProvider);
        return std::make_shared<PodcastListNotifier>([api, text] { return discoverQuietly(api, text); });
    },
    .autoDispose = true,
};

const Family<EpisodePages, QString> podcastEpisodesProvider{
    .name = QStringLiteral("podcastEpisodes"),
    .create = [](Ref &ref, const QString &showId) {
        std::shared_ptr<PodcastApi> api = ref.watch(podcastApiProvider);
        return std::make_shared<EpisodePages>(
            [api, showId](int limit, int offset) { return api->episodes(showId, limit, offset); },
            podcastEpisodesPageSize);
    },
};

const Family<EpisodeProgressNotifier, QString> episodeProgressProvider{
    .name = QStringLiteral("episodeProgress"),
    .create = [](Ref &ref, const QString &showId) {
        // The client is rebuilt with every new access token and carries it: watching the
        // account as well would rebuild this twice, and ask twice, at each sign-in.
        std::shared_ptr<PodcastApi> api = ref.watch(podcastApiProvider);
        // Read from the client just built, so the signed-in test uses the same token the client
        // sends.
        const std::optional<QString> token = signedInToken(api->bearerToken());
        return std::make_shared<EpisodeProgressNotifier>([api, showId, token] { return loadProgress(api, showId, token); });
    },
};

} // namespace halcyra
