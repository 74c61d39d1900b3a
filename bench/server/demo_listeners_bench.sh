#!/usr/bin/env bash
# Memory and CPU of the release halcyra-server with many demo-stream listeners,
# some of which never read what they are sent.
# usage: bench/server/demo_listeners_bench.sh
#   env: BUILD_DIR (default build/h-server-release), LISTENERS (100), STALLED (10), SECONDS_RUN (20),
#        NO_BUILD=1 to use the binary as it is
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
listeners="${LISTENERS:-100}"
stalled="${STALLED:-10}"
run_seconds="${SECONDS_RUN:-20}"

source "$root/bench/server/server_build.sh"

work="$(mktemp -d)"
pid=""
readers=()
cleanup() {
  for r in "${readers[@]}"; do kill "$r" 2>/dev/null || true; done
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

extra=()
# Every listener comes from 127.0.0.1: lift the per-address cap (older builds have none).
"$server" --help 2>/dev/null | grep -q max-connections-per-address && extra=(--max-connections-per-address 1000)
"$server" --listen 127.0.0.1:0 --database "sqlite:$work/db.sqlite" "${extra[@]}" > "$work/out.txt" 2> "$work/server.log" &
pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/out.txt" 2>/dev/null && break
  sleep 0.1
done
base="$(sed -n 's/.*listening on //p' "$work/out.txt")"
[ -n "$base" ] || { echo "server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
hostport="${base#http://}"

# Listeners that read (to /dev/null), and listeners that ask and then never read a byte.
for _ in $(seq $((listeners - stalled))); do
  curl -s -o /dev/null -H 'Icy-MetaData: 1' "$base/demo/jingles" &
  readers+=($!)
done
for _ in $(seq "$stalled"); do
  exec {fd}<>"/dev/tcp/${hostport%:*}/${hostport##*:}"
  printf 'GET /demo/lofi HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n' >&"$fd"
done

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz="$(getconf CLK_TCK)"
sleep 2
start_ticks="$(ticks)"
peak_kib=0
for _ in $(seq "$run_seconds"); do
  sleep 1
  rss="$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")"
  [ "$rss" -gt "$peak_kib" ] && peak_kib="$rss"
done
cpu="$(awk -v t=$(( $(ticks) - start_ticks )) -v hz="$hz" -v s="$run_seconds" 'BEGIN { printf "%.1f", 100 * t / hz / s }')"
echo "demo_listeners_bench: listeners=$listeners stalled=$stalled seconds=$run_seconds peak_rss_mib=$((peak_kib / 1024)) cpu_percent_of_one_core=$cpu"
