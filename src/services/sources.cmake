target_sources(App PRIVATE
  services/api_base.cpp services/api_base.h
  services/app_settings.cpp services/app_settings.h
  services/radio_api.cpp services/radio_api.h
)
