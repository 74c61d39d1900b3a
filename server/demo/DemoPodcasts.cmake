# Generates the demo podcasts' episodes at build time from demo_podcasts.json (spoken text over a
# synthesized bed, the same tool as the demo stations): <dir>/podcasts/<slug>/<index>.mp3.
set(_podcasts_dir "${HALCYRA_DEMO_AUDIO_DIR}/podcasts")
set(_podcasts_json "${CMAKE_CURRENT_SOURCE_DIR}/demo/demo_podcasts.json")
set(_podcasts_script "${CMAKE_CURRENT_SOURCE_DIR}/demo/generate_track.sh")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_podcasts_json}")
file(READ "${_podcasts_json}" _podcasts)

set(_podcast_outputs "${_podcasts_dir}/demo_podcasts.json")
add_custom_command(OUTPUT "${_podcasts_dir}/demo_podcasts.json"
  COMMAND ${CMAKE_COMMAND} -E copy "${_podcasts_json}" "${_podcasts_dir}/demo_podcasts.json"
  DEPENDS "${_podcasts_json}" VERBATIM)

string(JSON _show_count LENGTH "${_podcasts}" podcasts)
math(EXPR _last_show "${_show_count} - 1")
foreach(s RANGE ${_last_show})
  string(JSON _slug GET "${_podcasts}" podcasts ${s} slug)
  string(JSON _kbps GET "${_podcasts}" podcasts ${s} bitrate)
  string(JSON _root GET "${_podcasts}" podcasts ${s} root)
  string(JSON _episode_count LENGTH "${_podcasts}" podcasts ${s} episodes)
  math(EXPR _last_episode "${_episode_count} - 1")
  foreach(e RANGE ${_last_episode})
    string(JSON _speech GET "${_podcasts}" podcasts ${s} episodes ${e} speech)
    string(JSON _seconds GET "${_podcasts}" podcasts ${s} episodes ${e} seconds)
    set(_out "${_podcasts_dir}/${_slug}/${e}.mp3")
    add_custom_command(OUTPUT "${_out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${_podcasts_dir}/${_slug}"
      COMMAND "${_podcasts_script}" "${_out}" "${_speech}" ${_seconds} MP3 ${_kbps} ${_root}
      DEPENDS "${_podcasts_script}" "${_podcasts_json}"
      COMMENT "Generating demo podcast episode ${_slug}/${e}.mp3" VERBATIM)
    list(APPEND _podcast_outputs "${_out}")
  endforeach()
endforeach()
add_custom_target(halcyra_demo_podcasts DEPENDS ${_podcast_outputs})
