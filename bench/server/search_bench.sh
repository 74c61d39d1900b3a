#!/usr/bin/env bash
# Station search throughput of the release halcyra-server on loopback.
# Builds a 20,000-station catalogue, imports it into a fresh SQLite database,
# starts the server on a free port and runs wrk for 10 s against the search.
# usage: bench/server/search_bench.sh [QUERY]
#   env: BUILD_DIR (default build/h-server-release), STATIONS, CONNECTIONS, DURATION,
#        NO_BUILD=1 to use the binary as it is,
#        IDLE=N to hold N idle keep-alive connections open while measuring,
#        COLD=1 to run the service without its cache of recent answers (every request
#        queries the database), PAGES=1 to ask for a random page (offset 0-4999) each time
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
stations="${STATIONS:-20000}"
connections="${CONNECTIONS:-16}"
duration="${DURATION:-10s}"
query="${1:-jazz}"
idle="${IDLE:-0}"
cold="${COLD:-0}"
pages="${PAGES:-0}"

command -v wrk >/dev/null || { echo "wrk is missing: scripts/install-deps" >&2; exit 1; }
source "$root/bench/server/server_build.sh"

work="$(mktemp -d)"
pid=""
holder=""
cleanup() {
  if [ -n "$holder" ]; then kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; fi
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A catalogue in the radio-browser station format; names and tags from small word lists.
awk -v n="$stations" 'BEGIN {
  split("Smooth Jazz Rock Classic Radio Beats Lounge Metro City Blue Night Sunny Coast Deep House Folk Talk News Soul Indie Retro", words, " ")
  split("jazz,rock,pop,news,talk,classical,lounge,chill,house,techno,folk,indie,soul,blues,80s,90s,oldies,country,ambient,hits", tags, ",")
  split("Germany France Austria Spain Italy Netherlands Poland Sweden Norway Denmark", countries, " ")
  srand(42)
  printf "["
  for (i = 1; i <= n; i++) {
    name = words[int(rand() * 20) + 1] " " words[int(rand() * 20) + 1] " " i
    t = tags[int(rand() * 20) + 1] "," tags[int(rand() * 20) + 1] "," tags[int(rand() * 20) + 1]
    printf "%s{\"stationuuid\":\"bench-%06d\",\"name\":\"%s\",\"url\":\"http://radio.invalid/%d\",\"url_resolved\":\"\",", (i > 1 ? "," : ""), i, name, i
    printf "\"homepage\":\"\",\"favicon\":\"\",\"tags\":\"%s\",\"country\":\"%s\",\"countrycode\":\"XX\",", t, countries[int(rand() * 10) + 1]
    printf "\"language\":\"\",\"codec\":\"MP3\",\"bitrate\":128,\"votes\":%d,\"clickcount\":%d}\n", int(rand() * 5000), int(rand() * 5000)
  }
  printf "]\n"
}' > "$work/stations.json"

db="sqlite:$work/bench.sqlite"
"$server" --database "$db" import-stations "$work/stations.json"
extra=()
if [ "$cold" = 1 ]; then extra+=(--search-cache-mib 0); fi
if [ "$idle" -gt 0 ]; then
  # the service keeps some descriptors for itself: room for the idle ones, wrk and those
  ulimit -n $((idle + 4096))
  extra+=(--max-connections-per-address $((idle + 1024)))
fi
"$server" --listen 127.0.0.1:0 --database "$db" --demo-dir "$work" "${extra[@]}" > "$work/out.txt" 2> "$work/server.log" &
pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/out.txt" 2>/dev/null && break
  sleep 0.1
done
base="$(sed -n 's/.*listening on //p' "$work/out.txt")"
[ -n "$base" ] || { echo "server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
url="$base/api/radio/stations/search?q=$query&limit=50&offset=0"
echo "results per page: $(curl -s "$url" | grep -o '"stationuuid"' | wc -l)"

if [ "$idle" -gt 0 ]; then
  hostport="${base#http://}"
  # A process of its own holds them: wrk must not inherit thousands of descriptors (its
  # event loop only takes descriptor numbers up to a few times its connection count).
  bash -c 'for _ in $(seq "$1"); do exec {fd}<>"/dev/tcp/$2/$3"; done; echo held > "$4"; exec sleep infinity' \
    holder "$idle" "${hostport%:*}" "${hostport##*:}" "$work/held" &
  holder=$!
  for _ in $(seq 600); do [ -f "$work/held" ] && break; sleep 0.1; done
  [ -f "$work/held" ] || { echo "could not open $idle idle connections" >&2; exit 1; }
  echo "idle connections held: $idle"
fi
script=()
if [ "$pages" = 1 ]; then
  cat > "$work/pages.lua" <<LUA
math.randomseed(os.time())
request = function()
  return wrk.format(nil, "/api/radio/stations/search?q=$query&limit=50&offset=" .. math.random(0, 4999))
end
LUA
  script=(-s "$work/pages.lua")
fi
wrk -t2 -c"$connections" -d"$duration" --latency "${script[@]}" "$url" > "$work/wrk.txt"
cat "$work/wrk.txt"
rps="$(awk '/Requests\/sec/ { print $2 }' "$work/wrk.txt")"
p99="$(awk '$1 == "99%" { print $2 }' "$work/wrk.txt")"
echo "search_bench: stations=$stations q=$query cold=$cold pages=$pages connections=$connections idle=$idle duration=$duration requests_per_s=$rps p99=$p99"
