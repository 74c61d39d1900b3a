#!/usr/bin/env bash
# HLS mirrors of the release halcyra-server: how long a new mirror takes from hls/start to a
# playlist with a segment, and CPU and memory of the service and its ffmpeg children while
# MIRRORS demo stations are mirrored (distinct addresses of the 5 demo streams: ?n=1, ?n=2, ...).
# A bench-only identity provider (python3, loopback) takes the token "bench".
# usage: bench/server/hls_mirrors_bench.sh
#   env: BUILD_DIR (default build/h-server-release), MIRRORS (50), SECONDS_RUN (30),
#        SEGMENT_SECONDS (6), NO_BUILD=1 to use the binary as it is
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mirrors="${MIRRORS:-50}"
run_seconds="${SECONDS_RUN:-30}"
segment_seconds="${SEGMENT_SECONDS:-6}"

source "$root/bench/server/server_build.sh"

work="$(mktemp -d)"
pid=""
idp_pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ -n "$idp_pid" ]; then kill "$idp_pid" 2>/dev/null || true; wait "$idp_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/idp.py" <<'PY'
import http.server, json, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args): pass
    def do_GET(self):
        base = "http://127.0.0.1:%d" % self.server.server_port
        if self.path == "/.well-known/openid-configuration":
            body, status = {"issuer": base, "userinfo_endpoint": base + "/userinfo"}, 200
        elif self.path == "/userinfo" and self.headers.get("Authorization") == "Bearer bench":
            body, status = {"sub": "bench"}, 200
        else:
            body, status = {"error": "invalid_token"}, 401
        data = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_port, flush=True)
server.serve_forever()
PY
python3 "$work/idp.py" > "$work/idp.txt" &
idp_pid=$!
for _ in $(seq 50); do [ -s "$work/idp.txt" ] && break; sleep 0.1; done
idp="http://127.0.0.1:$(cat "$work/idp.txt")"

"$server" --listen 127.0.0.1:0 --database "sqlite:$work/db.sqlite" --data-dir "$work/data" --idp "$idp" \
  --allow-loopback-fetch --max-mirrors "$mirrors" --hls-segment-seconds "$segment_seconds" \
  --hls-idle-seconds 3600 \
  > "$work/out.txt" 2> "$work/server.log" &
pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/out.txt" 2>/dev/null && break
  sleep 0.1
done
base="$(sed -n 's/.*listening on //p' "$work/out.txt")"
[ -n "$base" ] || { echo "server did not start" >&2; cat "$work/server.log" >&2; exit 1; }

start_mirror() { # station address; prints seconds to the answer and the HTTP status
  curl -s -o "$work/start.json" -w '%{time_total} %{http_code}\n' --max-time 45 -X POST \
    -H 'Authorization: Bearer bench' -H 'Content-Type: application/json' \
    -d "{\"url\": \"$1\"}" "$base/api/radio/hls/start"
}

# Time to the first segment of new mirrors, one at a time (the first also warms up).
stations=(lofi talk jazz classical jingles)
first_times=()
for i in 0 1 2 3 4; do
  read -r seconds status < <(start_mirror "$base/demo/${stations[$i]}?n=start")
  [ "$status" = 200 ] || { echo "hls/start failed: $status $(cat "$work/start.json")" >&2; exit 1; }
  first_times+=("${stations[$i]}=$seconds")
done
read -r again _ < <(start_mirror "$base/demo/lofi?n=start")

# The rest, started 10 at a time.
n=5
while [ "$n" -lt "$mirrors" ]; do
  batch=()
  for _ in $(seq 10); do
    [ "$n" -lt "$mirrors" ] || break
    start_mirror "$base/demo/${stations[$((n % 5))]}?n=$n" > "$work/start.$n" &
    batch+=($!)
    n=$((n + 1))
  done
  wait "${batch[@]}" || true
done
running="$(( $(cat "$work"/start.[0-9]* 2>/dev/null | grep -c ' 200$' || true) + 5 ))"

# No mirror expires while measuring: on a loaded machine the starts alone can take longer than
# the default idle time-out of 3 minutes.
children() { pgrep -P "$pid" -x ffmpeg || true; }
ticks_of() { local t; t="$(awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null)"; echo "${t:-0}"; }
rss_kib() { local r; r="$(awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null)"; echo "${r:-0}"; }
# Proportional set size: shared libraries counted once across the processes that map them.
pss_kib() { local r; r="$(awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup" 2>/dev/null)"; echo "${r:-0}"; }
now() { date +%s.%N; }
hz="$(getconf CLK_TCK)"
sleep 3
# CPU per process over the wall time actually passed (on a loaded machine, more than asked);
# an ffmpeg started meanwhile (a restart) counts from zero.
declare -A begin_ticks
for p in "$pid" $(children); do begin_ticks[$p]="$(ticks_of "$p")"; done
began="$(now)"
sleep "$run_seconds"
server_ticks=$(( $(ticks_of "$pid") - ${begin_ticks[$pid]} ))
all_ticks="$server_ticks"
for p in $(children); do all_ticks=$(( all_ticks + $(ticks_of "$p") - ${begin_ticks[$p]:-0} )); done
elapsed="$(awk -v a="$began" -v b="$(now)" 'BEGIN { print b - a }')"
# Memory once, after the CPU: reading 50 processes' maps each second loads the machine measured.
server_rss="$(rss_kib "$pid")"
children_rss=0
children_pss=0
for p in $(children); do
  children_rss=$((children_rss + $(rss_kib "$p")))
  children_pss=$((children_pss + $(pss_kib "$p")))
done
percent() { awk -v t="$1" -v hz="$hz" -v s="$elapsed" 'BEGIN { printf "%.1f", 100 * t / hz / s }'; }
server_cpu="$(percent "$server_ticks")"
all_cpu="$(percent "$all_ticks")"
echo "hls_mirrors_bench: first_segment_seconds(${segment_seconds}s segments): ${first_times[*]} running_mirror=$again"
echo "hls_mirrors_bench: mirrors=$running/$mirrors ffmpeg=$(children | wc -l) seconds=$elapsed" \
  "server_cpu_percent=$server_cpu total_cpu_percent_of_one_core=$all_cpu" \
  "server_rss_mib=$((server_rss / 1024)) ffmpeg_rss_mib_total=$((children_rss / 1024))" \
  "ffmpeg_pss_mib_total=$((children_pss / 1024))"
