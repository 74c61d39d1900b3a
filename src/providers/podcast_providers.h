#pragma once

#include "async_value_notifier.h"
#include "core/registry.h"
#include "models/podcast.h"
#include "paged_list.h"
#include "podcast_api_provider.h"
#include "radio_providers.h"
#include "subscriptions_notifier.h"

#include <QHash>

namespace halcyra {

using PodcastPages = PagedListController<Podcast>;
using EpisodePages = PagedListController<PodcastEpisode>;
using PodcastListNotifier = AsyncValueNotifier<QList<Podcast>>;
using EpisodeProgressMap = QHash<QString, EpisodeProgress>;
using EpisodeProgressNotifier = AsyncValueNotifier<EpisodeProgressMap>;

inline constexpr int podcastShowsPageSize = 50;
inline constexpr int podcastEpisodesPageSize = 50;

// The podcast search text that the screens share; initially "".
extern const Provider<TextNotifier> podcastSearchProvider;
// The catalogue's shows matching a search text ("" for all), a page at a time.
extern const Family<PodcastPages, QString> podcastShowsProvider;
// Shows the catalogue does not hold yet, for the current search text. Never an error: a
// failed discovery is an empty list.
extern const Provider<PodcastListNotifier> podcastDiscoverProvider;
// One show's episodes by show id, a page at a time.
extern const Family<EpisodePages, QString> podcastEpisodesProvider;
// The listener's progress in one show's episodes by episode id; empty when signed out.
extern const Family<EpisodeProgressNotifier, QString> episodeProgressProvider;

// Records in order, a later one replacing an earlier one of the same episode.
EpisodeProgressMap progressByEpisode(const QList<EpisodeProgress> &records);

} // namespace halcyra
