target_sources(App PRIVATE
  providers/account_token.cpp providers/account_token.h
  providers/app_settings_provider.cpp providers/app_settings_provider.h
  providers/async_value_notifier.h
  providers/audio_provider.cpp providers/audio_provider.h
  providers/live_recovery.cpp
  providers/live_transport.cpp providers/live_transport.h
  providers/paged_list.h
  providers/paged_list_access.h
  providers/paged_list_families.cpp providers/paged_list_families.h
  providers/paged_state.h
  providers/playback_notices.cpp providers/playback_notices.h
  providers/player_state.cpp providers/player_state.h
  providers/radio_providers.cpp providers/radio_providers.h
  providers/sonos_provider.cpp providers/sonos_provider.h
  providers/station_skip.cpp
)
