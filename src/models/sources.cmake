target_sources(App PRIVATE
  models/country.h
  models/ordered_json.cpp models/ordered_json.h
  models/playlist_entry.cpp models/playlist_entry.h
  models/recording.cpp models/recording.h
  models/station.cpp models/station.h
  models/station_count.cpp models/station_count.h
  models/tag.h
  models/track_play.h
)
