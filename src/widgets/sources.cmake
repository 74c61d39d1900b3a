target_sources(App PRIVATE
  widgets/download_glyph.cpp widgets/download_glyph.h
  widgets/episode_download_button.cpp widgets/episode_download_button.h
  widgets/episode_download_rules.cpp widgets/episode_download_rules.h
  widgets/paged_list_layout.cpp widgets/paged_list_layout.h
  widgets/paged_list_model.cpp widgets/paged_list_model.h
  widgets/startup_marks.cpp widgets/startup_marks.h
)
list(APPEND HALCYRA_QML_FILES
  widgets/BottomSheet.qml
  widgets/Chip.qml
  widgets/EpisodeDownloadButton.qml
  widgets/ListFilterField.qml
  widgets/NavigationItem.qml
  widgets/PaginatedListView.qml
  widgets/SegmentedButton.qml
  widgets/SnackBar.qml
  widgets/ThinProgressBar.qml
)
include(${CMAKE_CURRENT_LIST_DIR}/playback/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/station/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/player/sources.cmake)
