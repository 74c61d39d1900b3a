#!/usr/bin/env bash
# Times a cast to gmediarender from choosing the renderer to its PLAYING state (the renderer's
# own transport state, polled every 100 ms), inside two network namespaces made here and
# removed at the end; prints each run and the median. The renderer plays into a real-time fakesink.
# Needs root, iproute2 and gmediarender. Usage: bench/speakers/renderer_cast_time.sh [build dir, default build/ci] [runs, default 10]
set -euo pipefail

build=${1:-build/ci}
runs=${2:-10}
probe="$build/tests/quor/renderer-probe"
media="$(dirname "$0")/../../tests/fixtures/data/audio/live_12s.mp3"
[ -x "$probe" ] || { echo "missing $probe: build the target renderer-probe" >&2; exit 2; }
command -v gmediarender >/dev/null || { echo "gmediarender is missing: install scripts/deps/renderers.list" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }

client="hcr$$c"
renderers="hcr$$r"
folder=$(mktemp -d)
renderer_pid=""
cleanup() {
  [ -n "$renderer_pid" ] && kill "$renderer_pid" 2>/dev/null || true
  ip netns delete "$client" 2>/dev/null || true
  ip netns delete "$renderers" 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

ip netns add "$client"
ip netns add "$renderers"
ip -n "$client" link add eth0 type veth peer name eth0 netns "$renderers"
ip -n "$client" addr add 10.78.0.1/24 dev eth0
ip -n "$renderers" addr add 10.78.0.11/24 dev eth0
for ns in "$client" "$renderers"; do
  ip -n "$ns" link set lo up
  ip -n "$ns" link set eth0 up multicast on
  ip -n "$ns" route add 224.0.0.0/4 dev eth0
done

ip netns exec "$renderers" gmediarender --interface-name eth0 --friendly-name "Bench GMR" --uuid bench-gmr-0001 \
  --port 49494 --gstout-audiopipe "fakesink sync=true" --logfile "$folder/gmr.log" >/dev/null 2>&1 &
renderer_pid=$!
for _ in $(seq 60); do
  grep -q "Ready for rendering" "$folder/gmr.log" 2>/dev/null && break
  sleep 0.5
done

times=()
for run in $(seq "$runs"); do
  result=$(ip netns exec "$client" "$probe" cast --name "Bench GMR" --serve 10.78.0.1 --media "$media" 2>/dev/null | tail -n1)
  ms=$(sed -E 's/.*"msToPlaying":([0-9]+).*/\1/' <<<"$result")
  printf 'run %2d: %6s ms to PLAYING (%s)\n' "$run" "$ms" "$(grep -o '"playing":"[A-Z_]*"' <<<"$result")"
  times+=("$ms")
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
count=${#sorted[@]}
if ((count % 2)); then
  median=${sorted[count / 2]}
else
  median=$(((sorted[count / 2 - 1] + sorted[count / 2]) / 2))
fi
echo "median of $count: $median ms"
