#!/usr/bin/env bash
# The desktop app's start and footprint, release build, under Xvfb, against a local
# halcyra-server with its demo stations:
#  - launch: from exec to the home screen's first list shown (median of RUNS starts);
#  - RSS on the home screen, idle, 5 s after the first list;
#  - RSS and CPU while `--play` plays a demo station for PLAY_SECONDS.
# Once with the app's default scene graph (software) and once with OpenGL through Mesa.
# usage: bench/app/launch_footprint.sh     env: BUILD_DIR (build/release), RUNS (10), PLAY_SECONDS (60),
#        NO_BUILD=1, BACKENDS ("default opengl": the app's default, software, and OpenGL through Mesa)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build/release}"
runs="${RUNS:-10}"
play_seconds="${PLAY_SECONDS:-60}"
backends="${BACKENDS:-default opengl}"
if [ -z "${NO_BUILD:-}" ]; then
  [ -f "$build/build.ninja" ] || cmake --preset release -B "$build" >/dev/null
  cmake --build "$build" --target halcyra-server Halcyra_Radio_AV >/dev/null
fi
app="$build/host/Halcyra_Radio_AV"
server="$build/server/halcyra-server"

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
"$server" --listen 127.0.0.1:0 --database "sqlite:$work/db.sqlite" --data-dir "$work/data" \
  --allow-loopback-fetch > "$work/server.out" 2> "$work/server.log" &
pids+=($!)
for _ in $(seq 100); do grep -q "listening on" "$work/server.out" 2>/dev/null && break; sleep 0.1; done
base="$(sed -n 's/.*listening on //p' "$work/server.out")"
[ -n "$base" ] || { echo "server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
station="$base/demo/$(curl -s "$base/api/radio/stations/topvote/1" | sed -n 's/.*"url":"[^"]*\/demo\/\([^"]*\)".*/\1/p')"

export DISPLAY="$display" HALCYRA_SERVICE_URL="$base" HALCYRA_AUDIO_OUTPUT=null
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/share"
ticks="$(getconf CLK_TCK)"

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

for backend in $backends; do
  unset QT_QUICK_BACKEND QSG_RHI_BACKEND
  case "$backend" in
    default) ;;
    opengl) export QSG_RHI_BACKEND=opengl ;;
    *) export QT_QUICK_BACKEND="$backend" ;;
  esac
  times=()
  idle_rss=""
  for run in $(seq "$runs"); do
    rm -rf "$work/config" "$work/cache" "$work/share"
    log="$work/launch-$backend-$run.log"
    start=$(date +%s%N)
    QT_LOGGING_RULES="halcyra.startup.debug=true" "$app" > "$log" 2>&1 &
    pid=$!
    shown=""
    for _ in $(seq 3000); do
      if grep -q "first list shown" "$log"; then shown=$(date +%s%N); break; fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.005
    done
    [ -n "$shown" ] || { echo "no list shown ($backend, run $run):" >&2; tail -20 "$log" >&2; kill "$pid" 2>/dev/null; exit 1; }
    times+=("$(( (shown - start) / 1000000 ))")
    if [ "$run" = 1 ]; then sleep 5; idle_rss="$(rss_kib "$pid")"; fi
    kill "$pid"; wait "$pid" 2>/dev/null || true
  done
  launch_ms="$(printf '%s\n' "${times[@]}" | median)"

  "$app" --play "$station" > "$work/play-$backend.log" 2>&1 &
  pid=$!
  sleep 5 # the first seconds open the stream and build the window
  before="$(cpu_ticks "$pid")"
  t0=$(date +%s%N)
  sleep "$play_seconds"
  after="$(cpu_ticks "$pid")"
  t1=$(date +%s%N)
  play_rss="$(rss_kib "$pid")"
  grep -q "Playback status: playing" "$work/play-$backend.log" || { echo "the station did not play ($backend)" >&2; tail -20 "$work/play-$backend.log" >&2; }
  kill "$pid"; wait "$pid" 2>/dev/null || true
  cpu_pct="$(awk -v d=$((after - before)) -v hz="$ticks" -v ns=$((t1 - t0)) 'BEGIN { printf "%.2f", 100 * d / hz / (ns / 1e9) }')"
  echo "launch_footprint: backend=$backend launch_median_ms=$launch_ms launches_ms=$(IFS=,; echo "${times[*]}") idle_rss_mib=$((idle_rss / 1024)) playing_rss_mib=$((play_rss / 1024)) playing_cpu_pct=$cpu_pct"
done
