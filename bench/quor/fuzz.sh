#!/usr/bin/env bash
# Builds the speaker library's fuzz targets with clang + libFuzzer and runs each for a
# bounded time, then prints executions and findings per target.
#   bench/quor/fuzz.sh [seconds per target, default 60]
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/h-quor-fuzz"
targets=(quor_soap_fuzzer quor_topology_fuzzer quor_track_fuzzer)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]}" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '%-22s %12s %10s %8s\n' target executions exec/s findings
for target in "${targets[@]}"; do
  corpus="$work/$target/corpus"
  artifacts="$work/$target/artifacts/"
  mkdir -p "$corpus" "$artifacts"
  cp "$root/fuzz/corpus/$target"/* "$corpus/"
  log="$work/$target/log"
  # A finding stops the target early; the loop goes on with the next one.
  QT_QPA_PLATFORM=offscreen "$build/fuzz/quor/$target" "$corpus" \
    -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts" -print_final_stats=1 >"$log" 2>&1 || true
  executions="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)"
  rate="$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)"
  findings="$(find "$artifacts" -type f | wc -l)"
  printf '%-22s %12s %10s %8s\n' "$target" "$executions" "$rate" "$findings"
  if [ "$findings" -gt 0 ]; then
    mkdir -p "$root/build/quor-fuzz-findings/$target"
    cp "$artifacts"* "$root/build/quor-fuzz-findings/$target/"
    grep -m3 -E 'ERROR|SUMMARY' "$log" | sed 's/^/    /'
    echo "    inputs kept in build/quor-fuzz-findings/$target/"
  fi
done
