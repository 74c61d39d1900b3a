#pragma once

#include "api/account_routes.h"
#include "api/demo_podcast_routes.h"
#include "api/demo_routes.h"
#include "api/discovery_routes.h"
#include "api/feedback_routes.h"
#include "api/live_radio_routes.h"
#include "api/my_stations_routes.h"
#include "api/now_playing_routes.h"
#include "api/podcasts_routes.h"
#include "api/radio_routes.h"
#include "api/recordings_routes.h"
#include "app/server_options.h"
#include "auth/authenticator.h"
#include "demo/demo_library.h"
#include "demo/demo_podcasts.h"
#include "directory/directory_upstream.h"
#include "http/http_front.h"
#include "storage/sql_pool.h"

#include <memory>

namespace halcyra::server {

// The composition root of the serving process.
class ServerApp {
public:
    // Opens and migrates the database; throws StorageError.
    explicit ServerApp(const ServerOptions &options);

    // Listens, seeds the demo stations, prints the address on stdout. False on failure.
    bool start();
    // Stops listening and background work, and lets the queries under way finish.
    void stop();

private:
    void seedDemoStations();
    void seedDemoPodcasts();

    ServerOptions m_options;
    SqlPool m_sql;
    DemoLibrary m_demo;
    DemoPodcasts m_demoPodcasts;
    IdentityClient m_identities;
    Authenticator m_auth;
    std::unique_ptr<DirectoryUpstream> m_upstream;
    RadioRoutes m_radioRoutes;
    AccountRoutes m_accountRoutes;
    MyStationsRoutes m_myStationsRoutes;
    FeedbackRoutes m_feedbackRoutes;
    NowPlayingRoutes m_nowPlayingRoutes;
    DemoRoutes m_demoRoutes;
    DemoPodcastRoutes m_demoPodcastRoutes;
    RecordingsRoutes m_recordingsRoutes;
    GuardedFetcher m_fetcher;
    PodcastCatalogue m_podcasts;
    PodcastIndex m_podcastIndex;
    PodcastsRoutes m_podcastsRoutes;
    StreamDiscovery m_discovery;
    DiscoveryRoutes m_discoveryRoutes;
    HlsMirrors m_mirrors;
    LiveRadioRoutes m_liveRadioRoutes;
    Router m_router;
    HttpFront m_front;
};

} // namespace halcyra::server
