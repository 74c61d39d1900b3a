# The recordings list, the recording player and the recording editor.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_sources(App PRIVATE
  screens/recordings/recording_rules.cpp screens/recordings/recording_rules.h
  screens/recordings/recording_symbol.cpp screens/recordings/recording_symbol.h
  screens/recordings/recording_trim_bar.cpp screens/recordings/recording_trim_bar.h
  screens/recordings/recordings_screen.cpp screens/recordings/recordings_screen.h
)
list(APPEND HALCYRA_QML_FILES
  screens/recordings/RecordingRow.qml
  screens/recordings/RecordingsBody.qml
)
