target_sources(App PRIVATE
  screens/podcasts/podcast_library.cpp screens/podcasts/podcast_library.h
  screens/podcasts/podcast_rules.cpp screens/podcasts/podcast_rules.h
  screens/podcasts/podcast_screen_rules.cpp screens/podcasts/podcast_screen_rules.h
  screens/podcasts/podcasts_controller.cpp screens/podcasts/podcasts_controller.h
  screens/podcasts/podcasts_opml_import.cpp
  screens/podcasts/show_list_model.cpp screens/podcasts/show_list_model.h
)
list(APPEND HALCYRA_QML_FILES
  screens/podcasts/AddFeedDialog.qml
  screens/podcasts/EpisodeMark.qml
  screens/podcasts/EpisodeRow.qml
  screens/podcasts/PodcastArt.qml
  screens/podcasts/PodcastsScreen.qml
  screens/podcasts/PodcastsTopBar.qml
  screens/podcasts/SectionHeader.qml
  screens/podcasts/ShowRow.qml
)
# Found by the generated type registrations, which include headers by bare name.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR})
