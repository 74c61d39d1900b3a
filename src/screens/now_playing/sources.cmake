target_sources(App PRIVATE
  screens/now_playing/dvr_timeline_model.cpp screens/now_playing/dvr_timeline_model.h
  screens/now_playing/dvr_window.cpp screens/now_playing/dvr_window.h
  screens/now_playing/now_playing_controller.cpp screens/now_playing/now_playing_controller.h
  screens/now_playing/now_playing_rules.cpp screens/now_playing/now_playing_rules.h
  screens/now_playing/record_button_controller.cpp screens/now_playing/record_button_controller.h
  screens/now_playing/record_button_rules.cpp screens/now_playing/record_button_rules.h
  screens/now_playing/user_stations_access.cpp screens/now_playing/user_stations_access.h
)
list(APPEND HALCYRA_QML_FILES
  screens/now_playing/DvrTimeline.qml
  screens/now_playing/NowPlayingBody.qml
  screens/now_playing/NowPlayingScreen.qml
  screens/now_playing/RecordButton.qml
  screens/now_playing/TransportRow.qml
)
# Found by the generated type registrations, which include headers by bare name.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR})
