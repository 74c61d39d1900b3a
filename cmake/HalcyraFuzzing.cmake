# halcyra_add_fuzzer(name SOURCES a.cpp ... LIBS x ...)
# A fuzz target is a LLVMFuzzerTestOneInput function. In the normal build it is linked with
# a small driver that replays fuzz/corpus/<name>/ (a CTest regression test); in the "fuzz"
# preset (clang) it is linked with libFuzzer for real fuzzing.
option(HALCYRA_FUZZ "Link fuzz targets with libFuzzer (clang only)" OFF)
if(HALCYRA_FUZZ)
  # clang 14 fails on coroutines ("Cannot represent a difference across sections") when
  # UBSan's function check meets the fuzzer's coverage instrumentation.
  add_compile_options(-fno-sanitize=function)
endif()

function(halcyra_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  halcyra_strict(${name})
  if(HALCYRA_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    add_test(NAME ${name}_replay COMMAND ${name} ${corpus})
    set_tests_properties(${name}_replay PROPERTIES LABELS "fuzz;unit" TIMEOUT 120
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
