target_sources(App PRIVATE
  models/country.h
  models/ordered_json.cpp models/ordered_json.h
  models/playlist_entry.cpp models/playlist_entry.h
  models/podcast.cpp models/podcast.h
  models/podcast_download.cpp models/podcast_download.h
  models/podcast_episode.cpp models/podcast_episode.h
  models/podcast_json.cpp models/podcast_json.h
  models/podcast_progress.cpp models/podcast_progress.h
  models/station.cpp models/station.h
  models/station_count.cpp models/station_count.h
  models/tag.h
  models/track_play.h
)
