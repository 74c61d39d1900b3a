target_sources(App PRIVATE
  widgets/player/on_demand_rules.cpp widgets/player/on_demand_rules.h
  widgets/player/on_demand_transport.cpp widgets/player/on_demand_transport.h
  widgets/player/playback_sources.cpp widgets/player/playback_sources.h
  widgets/player/player_controller.cpp widgets/player/player_controller.h
  widgets/player/player_rules.cpp widgets/player/player_rules.h
  widgets/player/speaker_list_model.cpp widgets/player/speaker_list_model.h
)
list(APPEND HALCYRA_QML_FILES
  widgets/player/OnDemandNowPlaying.qml
  widgets/player/PlayerArtwork.qml
  widgets/player/PlayerBar.qml
  widgets/player/PlayerIconButton.qml
  widgets/player/SleepTimerButton.qml
  widgets/player/SpeakerPicker.qml
  widgets/player/VolumeDeviceBar.qml
)
# Found by the generated type registrations, which include headers by bare name.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR})
