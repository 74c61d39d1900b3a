target_sources(App PRIVATE
  screens/about_info.cpp screens/about_info.h
)
list(APPEND HALCYRA_QML_FILES
  screens/AboutScreen.qml
  screens/FeedbackScreen.qml
  screens/HomeScreen.qml
  screens/PodcastsScreen.qml
  screens/RecordingsScreen.qml
  screens/ScreenScaffold.qml
  screens/SettingsScreen.qml
)
include(${CMAKE_CURRENT_LIST_DIR}/now_playing/sources.cmake)
