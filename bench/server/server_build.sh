# Sourced by the server benchmarks: sets $server to a release halcyra-server, building it
# first unless NO_BUILD=1. Expects $root; BUILD_DIR chooses the build folder.
build="${BUILD_DIR:-$root/build/h-server-release}"
if [ -z "${NO_BUILD:-}" ]; then
  [ -f "$build/build.ninja" ] || cmake --preset release -B "$build" >/dev/null
  cmake --build "$build" --target halcyra-server >/dev/null
fi
server="$build/server/halcyra-server"
