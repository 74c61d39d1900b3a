# What keeps a cold build on a 2-core machine short. Nearly all of a file's compile time here is
# the same Qt, QCoro and Beast headers parsed again and the same inline code generated again, so
# the libraries are compiled in unity batches: each batch parses and generates them once.
option(HALCYRA_UNITY_BUILD "Compile the libraries in unity batches" ON)
set(HALCYRA_UNITY_BATCH_SIZE 12 CACHE STRING "Source files per unity batch")

# halcyra_unity(target...): batch the target's sources. File-local names must then be unique
# within the target; a clash is a compile error, mended by giving the helper one home.
function(halcyra_unity)
  if(HALCYRA_UNITY_BUILD)
    foreach(target IN LISTS ARGN)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${HALCYRA_UNITY_BATCH_SIZE})
    endforeach()
  endif()
endfunction()

# About a hundred sanitized test programs link against the app: mold links them in a fraction of
# the time of the default linker.
find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12.1)
  add_link_options(-fuse-ld=mold)
endif()
