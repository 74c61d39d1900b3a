# Fixed settings chosen when the system is built. Environment variables of the same
# meaning (HALCYRA_SERVICE_URL, ...) override them at start for local use and tests.
set(HALCYRA_SERVICE_URL "http://127.0.0.1:8787" CACHE STRING "Base address of the Halcyra service")
set(HALCYRA_IDP_URL "http://127.0.0.1:8788" CACHE STRING "Base address of the OpenID Connect provider")
set(HALCYRA_CLIENT_ID "halcyra-desktop" CACHE STRING "OAuth client identifier of the app")
set(HALCYRA_CRASH_URL "" CACHE STRING "Address that crash reports are posted to (empty: keep them on disk only)")

# Build line of the about screen: short source revision and build date.
execute_process(COMMAND git rev-parse --short HEAD
  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE HALCYRA_REVISION
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT HALCYRA_REVISION)
  set(HALCYRA_REVISION "unknown")
endif()
string(TIMESTAMP HALCYRA_BUILD_DATE "%Y-%m-%d" UTC)
set(HALCYRA_BUILD_NUMBER "1" CACHE STRING "Build number of the package")
