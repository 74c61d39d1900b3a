# Found by the generated type registrations, which include headers by bare name.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR}/home ${CMAKE_CURRENT_LIST_DIR}/browse
  ${CMAKE_CURRENT_LIST_DIR}/stations)
target_sources(App PRIVATE
  screens/about_info.cpp screens/about_info.h
  screens/alarm_form.cpp screens/alarm_form.h
  screens/feedback_screen.cpp screens/feedback_screen.h
  screens/browse/browse_entries.cpp screens/browse/browse_entries.h
  screens/browse/browse_entries_model.cpp screens/browse/browse_entries_model.h
  screens/browse/browse_tabs.cpp screens/browse/browse_tabs.h
  screens/home/home_controller.cpp screens/home/home_controller.h
  screens/home/station_search_controller.cpp screens/home/station_search_controller.h
  screens/stations/my_stations_screen.cpp screens/stations/my_stations_screen.h
  screens/stations/station_detail_screen.cpp screens/stations/station_detail_screen.h
  screens/stations/station_edit_screen.cpp screens/stations/station_edit_screen.h
  screens/stations/station_form_rules.cpp screens/stations/station_form_rules.h
  screens/stations/station_list_transfer.cpp screens/stations/station_list_transfer.h
)
list(APPEND HALCYRA_QML_FILES
  screens/AboutScreen.qml
  screens/AlarmScreen.qml
  screens/DesktopSettingsSection.qml
  screens/FeedbackScreen.qml
  screens/HomeScreen.qml
  screens/RecordingsScreen.qml
  screens/ScreenScaffold.qml
  screens/SettingsScreen.qml
  screens/browse/BrowseEntryPage.qml
  screens/browse/BrowseList.qml
  screens/browse/BrowseScreen.qml
  screens/browse/BrowseTabButton.qml
  screens/home/AddStationButton.qml
  screens/home/HomeTopBar.qml
  screens/home/StationSearchResults.qml
  screens/home/TabPlaceholder.qml
  screens/stations/MyStationsBody.qml
  screens/stations/StationDetailHeader.qml
  screens/stations/StationDetailScreen.qml
  screens/stations/StationEditScreen.qml
)
include(${CMAKE_CURRENT_LIST_DIR}/now_playing/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/history/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/recordings/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/podcasts/sources.cmake)
