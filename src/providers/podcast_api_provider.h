#pragma once

#include "core/registry.h"
#include "services/podcast_api.h"

namespace halcyra {

// The podcast client with the account's access token as its bearer token; rebuilt whenever
// that token changes, so holders that watch it start again with the new account.
extern const Provider<PodcastApi> podcastApiProvider;

} // namespace halcyra
