target_sources(App PRIVATE
  providers/account_token.cpp providers/account_token.h
  providers/alarm_clock.cpp providers/alarm_clock.h
  providers/alarm_rules.cpp providers/alarm_rules.h
  providers/app_settings_provider.cpp providers/app_settings_provider.h
  providers/async_value_notifier.h
  providers/audio_provider.cpp providers/audio_provider.h
  providers/episode_play.cpp
  providers/episode_position.cpp providers/episode_position.h
  providers/episode_position_sync.cpp
  providers/download_actions.cpp
  providers/download_providers.cpp providers/download_providers.h
  providers/download_queue.cpp providers/download_queue.h
  providers/feedback_provider.cpp providers/feedback_provider.h
  providers/handoff_rules.cpp providers/handoff_rules.h
  providers/hls_keepalive.cpp providers/hls_keepalive.h
  providers/hls_stall_watch.cpp providers/hls_stall_watch.h
  providers/live_recovery.cpp
  providers/live_rewind.cpp
  providers/mirror_session.cpp providers/mirror_session.h
  providers/live_window.cpp providers/live_window.h
  providers/live_transport.cpp providers/live_transport.h
  providers/my_stations_access.cpp providers/my_stations_access.h
  providers/my_stations_provider.cpp providers/my_stations_provider.h
  providers/paged_list.h
  providers/paged_list_access.h
  providers/paged_list_families.cpp providers/paged_list_families.h
  providers/paged_state.h
  providers/on_demand_playback.cpp providers/on_demand_playback.h
  providers/play_end.cpp
  providers/play_start.cpp
  providers/playback_speed.cpp
  providers/player_events.cpp
  providers/playhead_titles.cpp providers/playhead_titles.h
  providers/podcast_api_provider.cpp providers/podcast_api_provider.h
  providers/podcast_providers.cpp providers/podcast_providers.h
  providers/proxy_api_provider.cpp providers/proxy_api_provider.h
  providers/relay_reconnect.cpp
  providers/renderer_cast.cpp providers/renderer_cast.h
  providers/renderer_episode.cpp
  providers/renderer_notices.cpp
  providers/renderer_search.cpp providers/renderer_search.h
  providers/renderer_watch.cpp
  providers/playback_notices.cpp providers/playback_notices.h
  providers/player_state.cpp providers/player_state.h
  providers/radio_providers.cpp providers/radio_providers.h
  providers/skip_context.h
  providers/sleep_timer.cpp providers/sleep_timer.h
  providers/sleep_timer_rules.cpp providers/sleep_timer_rules.h
  providers/sonos_cast.cpp providers/sonos_cast.h
  providers/sonos_dvr.cpp
  providers/sonos_polling.cpp
  providers/sonos_provider.cpp providers/sonos_provider.h
  providers/sonos_target_change.cpp
  providers/station_skip.cpp
  providers/station_titles.cpp providers/station_titles.h
  providers/station_titles_at_playhead.cpp
  providers/subscriptions_notifier.cpp providers/subscriptions_notifier.h
  providers/track_history.cpp providers/track_history.h
  providers/transport_controls.cpp
)
