# Found by the generated type registrations, which include headers by bare name.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_sources(App PRIVATE
  widgets/station/favicon_cache.cpp widgets/station/favicon_cache.h
  widgets/station/favicon_source.cpp widgets/station/favicon_source.h
  widgets/station/station_list_layout.cpp widgets/station/station_list_layout.h
  widgets/station/station_list_model.cpp widgets/station/station_list_model.h
  widgets/station/station_text.cpp widgets/station/station_text.h
  widgets/station/station_tile_controller.cpp widgets/station/station_tile_controller.h
)
list(APPEND HALCYRA_QML_FILES
  widgets/station/StationFavicon.qml
  widgets/station/StationListView.qml
  widgets/station/StationTile.qml
)
