# What keeps a cold build on a 2-core machine short. Nearly all of a file's compile time here is
# the same Qt, QCoro and Beast headers parsed again and the same inline code generated again, so
# the libraries are compiled in unity batches: each batch parses and generates them once.
option(HALCYRA_UNITY_BUILD "Compile the libraries in unity batches" ON)
set(HALCYRA_UNITY_BATCH_SIZE 12 CACHE STRING "Source files per unity batch")

# A change inside libApp (or another of our shared libraries) relinks that library only; the
# hundred programs that load it pick it up at their next start instead of being linked again.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# halcyra_unity(target...): batch the target's sources. File-local names must then be unique
# within the target; a clash is a compile error, mended by giving the helper one home.
function(halcyra_unity)
  if(HALCYRA_UNITY_BUILD)
    foreach(target IN LISTS ARGN)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
      # In a batch every file but the batch itself counts as a header, so a coroutine whose frame
      # holds a file-local logging category is reported as a header's type of internal linkage.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
      # Batches are made once the directory has added all of the target's sources (a deferred
      # call reads its arguments when it runs, so the name is written into it now).
      cmake_language(EVAL CODE "cmake_language(DEFER CALL _halcyra_unity_groups [[${target}]])")
    endforeach()
  endif()
endfunction()

# A file's batch follows from a hash of its name, not from its place in the list: adding or
# removing a file recompiles its own batch, not every batch after it (CMake's numbered batches
# shift all of them). The number of batches changes, and with it every batch, only when the
# target's file count passes a multiple of the batch size.
function(_halcyra_unity_groups target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  list(LENGTH sources count)
  math(EXPR batches "(${count} + ${HALCYRA_UNITY_BATCH_SIZE} - 1) / ${HALCYRA_UNITY_BATCH_SIZE}")
  if(batches LESS 1)
    return()
  endif()
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME)
    string(MD5 digest "${name}")
    string(SUBSTRING "${digest}" 0 6 digest)
    math(EXPR batch "0x${digest} % ${batches}")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${target}_${batch}")
  endforeach()
endfunction()

# About a hundred sanitized test programs link against the app: mold links them in a fraction of
# the time of the default linker.
find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12.1)
  add_link_options(-fuse-ld=mold)
endif()

# The test programs are a hundred small files that each parse the same Qt, QCoro and standard
# headers: they share one precompiled header, built once. It holds only headers that no
# per-program definition changes (QtTest reads the test's own folder names, so it stays out).
# A program whose definitions do not match gets a -Winvalid-pch warning and parses the headers
# as text, so each test program must see Qt Network (every one does, through the fixtures).
# The header is included the way GCC finds a precompiled one; other compilers parse as before.
option(HALCYRA_TEST_PCH "Share precompiled headers among the test programs" ON)
if(HALCYRA_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_library(halcyra_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch/test_pch.cpp)
  target_link_libraries(halcyra_test_pch PRIVATE Qt6::Core Qt6::Network QCoro6::Core QCoro6::Network)
  set_target_properties(halcyra_test_pch PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
  halcyra_strict(halcyra_test_pch)
  target_precompile_headers(halcyra_test_pch PRIVATE
    <chrono> <coroutine> <functional> <memory> <optional> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QEventLoop> <QFile> <QHash> <QJsonArray>
    <QJsonDocument> <QJsonObject> <QList> <QLoggingCategory> <QObject> <QPointer> <QString>
    <QTemporaryDir> <QTimer> <QUrl> <QUrlQuery> <QVariant>
    <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest> <QTcpServer> <QTcpSocket>
    <qcorotask.h> <qcoronetworkreply.h>)
endif()

# halcyra_use_test_pch(target sources...): the test program's own sources use the shared header.
# Its generated moc file is left out: nearly always empty (a test includes its own moc output),
# it would take longer to load the header than to compile the file.
function(halcyra_use_test_pch target)
  if(TARGET halcyra_test_pch)
    set(header "${CMAKE_BINARY_DIR}/CMakeFiles/halcyra_test_pch.dir/cmake_pch.hxx")
    # A source may also belong to a fixture library that links less: only the test program's
    # own compile of it takes the header.
    set(when "$<BOOL:$<TARGET_PROPERTY:HALCYRA_TEST_PCH_USER>>")
    set_source_files_properties(${ARGN} PROPERTIES
      COMPILE_OPTIONS "$<${when}:-Winvalid-pch>;$<${when}:-include>;$<${when}:${header}>"
      OBJECT_DEPENDS "${header}.gch")
    set_target_properties(${target} PROPERTIES HALCYRA_TEST_PCH_USER ON)
    add_dependencies(${target} halcyra_test_pch)
  endif()
endfunction()
