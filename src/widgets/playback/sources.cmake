# Found by the generated type registrations, which include headers by bare name.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_sources(App PRIVATE
  widgets/playback/clock_format.cpp widgets/playback/clock_format.h
  widgets/playback/play_pause_texts.cpp widgets/playback/play_pause_texts.h
  widgets/playback/playback_rules.cpp widgets/playback/playback_rules.h
  widgets/playback/playback_timeline.cpp widgets/playback/playback_timeline.h
  widgets/playback/playhead_clock.cpp widgets/playback/playhead_clock.h
  widgets/playback/playhead_interpolator.cpp widgets/playback/playhead_interpolator.h
  widgets/playback/qml_values.h
  widgets/playback/scrub_bar_source.cpp widgets/playback/scrub_bar_source.h
  widgets/playback/scrub_rules.cpp widgets/playback/scrub_rules.h
  widgets/playback/speed_rules.cpp widgets/playback/speed_rules.h
  widgets/playback/timeline_bars.cpp widgets/playback/timeline_bars.h
  widgets/playback/timeline_geometry.cpp widgets/playback/timeline_geometry.h
  widgets/playback/timeline_keys.cpp widgets/playback/timeline_keys.h
  widgets/playback/timeline_model.h
  widgets/playback/timeline_painter.cpp widgets/playback/timeline_painter.h
)
list(APPEND HALCYRA_QML_FILES
  widgets/playback/InterpolatedPlayhead.qml
  widgets/playback/PlayPauseButton.qml
  widgets/playback/ScrubBar.qml
  widgets/playback/SkipButton.qml
  widgets/playback/SpeedControl.qml
  widgets/playback/TimeLabel.qml
)
