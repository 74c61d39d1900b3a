# Generates the demo stations' audio at build time from demo_stations.json:
# one custom command per track (spoken title over a synthesized bed, see generate_track.sh).
set(HALCYRA_DEMO_AUDIO_DIR "${CMAKE_CURRENT_BINARY_DIR}/demo-audio")
set(_demo_json "${CMAKE_CURRENT_SOURCE_DIR}/demo/demo_stations.json")
set(_demo_script "${CMAKE_CURRENT_SOURCE_DIR}/demo/generate_track.sh")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_demo_json}")
file(READ "${_demo_json}" _demo)

set(_demo_outputs "${HALCYRA_DEMO_AUDIO_DIR}/demo_stations.json")
add_custom_command(OUTPUT "${HALCYRA_DEMO_AUDIO_DIR}/demo_stations.json"
  COMMAND ${CMAKE_COMMAND} -E copy "${_demo_json}" "${HALCYRA_DEMO_AUDIO_DIR}/demo_stations.json"
  DEPENDS "${_demo_json}" VERBATIM)

string(JSON _station_count LENGTH "${_demo}" stations)
math(EXPR _last_station "${_station_count} - 1")
foreach(s RANGE ${_last_station})
  string(JSON _name GET "${_demo}" stations ${s} name)
  string(JSON _codec GET "${_demo}" stations ${s} codec)
  string(JSON _kbps GET "${_demo}" stations ${s} bitrate)
  string(JSON _root GET "${_demo}" stations ${s} root)
  string(TOLOWER "${_codec}" _ext)
  string(JSON _track_count LENGTH "${_demo}" stations ${s} tracks)
  math(EXPR _last_track "${_track_count} - 1")
  foreach(t RANGE ${_last_track})
    string(JSON _title GET "${_demo}" stations ${s} tracks ${t} title)
    string(JSON _seconds GET "${_demo}" stations ${s} tracks ${t} seconds)
    set(_out "${HALCYRA_DEMO_AUDIO_DIR}/${_name}/${t}.${_ext}")
    add_custom_command(OUTPUT "${_out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${HALCYRA_DEMO_AUDIO_DIR}/${_name}"
      COMMAND "${_demo_script}" "${_out}" "${_title}" ${_seconds} ${_codec} ${_kbps} ${_root}
      DEPENDS "${_demo_script}" "${_demo_json}"
      COMMENT "Generating demo track ${_name}/${t}.${_ext}" VERBATIM)
    list(APPEND _demo_outputs "${_out}")
  endforeach()
endforeach()
add_custom_target(halcyra_demo_audio DEPENDS ${_demo_outputs})
