# The track history page.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_sources(App PRIVATE
  screens/history/track_history_model.cpp screens/history/track_history_model.h
)
list(APPEND HALCYRA_QML_FILES
  screens/history/HistoryRow.qml
  screens/history/HistoryScreen.qml
)
