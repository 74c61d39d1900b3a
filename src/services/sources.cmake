target_sources(App PRIVATE
  services/api_base.cpp services/api_base.h
  services/radio_api.cpp services/radio_api.h
  services/service_settings.cpp services/service_settings.h
)
