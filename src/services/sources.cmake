target_sources(App PRIVATE
  services/api_base.cpp services/api_base.h
  services/app_settings.cpp services/app_settings.h
  services/device_identity.cpp services/device_identity.h
  services/feedback_api.cpp services/feedback_api.h
  services/hls_playlist.cpp services/hls_playlist.h
  services/icy_framing.cpp services/icy_framing.h
  services/icy_metadata_reader.cpp services/icy_metadata_reader.h
  services/my_stations_api.cpp services/my_stations_api.h
  services/proxy_api.cpp services/proxy_api.h
  services/radio_api.cpp services/radio_api.h
)
