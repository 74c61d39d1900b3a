target_sources(App PRIVATE
  services/alarm_settings.cpp services/alarm_settings.h
  services/api_base.cpp services/api_base.h
  services/app_settings.cpp services/app_settings.h
  services/desktop_settings.cpp services/desktop_settings.h
  services/device_identity.cpp services/device_identity.h
  services/feedback_api.cpp services/feedback_api.h
  services/hls_playlist.cpp services/hls_playlist.h
  services/icy_framing.cpp services/icy_framing.h
  services/icy_metadata_reader.cpp services/icy_metadata_reader.h
  services/my_stations_api.cpp services/my_stations_api.h
  services/playlist_address.cpp services/playlist_address.h
  services/playlist_reader.cpp services/playlist_reader.h
  services/playlist_text.cpp services/playlist_text.h
  services/playlist_writer.cpp services/playlist_writer.h
  services/proxy_api.cpp services/proxy_api.h
  services/radio_api.cpp services/radio_api.h
  services/recording_file_name.cpp services/recording_file_name.h
  services/recording_sink.cpp services/recording_sink.h
  services/stream_recorder_files.cpp
  services/stream_recorder_service.cpp services/stream_recorder_service.h
  services/recordings_api.cpp services/recordings_api.h
  services/track_history_rules.cpp services/track_history_rules.h
  services/track_history_store.cpp services/track_history_store.h
)
