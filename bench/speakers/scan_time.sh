#!/usr/bin/env bash
# Times the speaker scan of one /24 with the app's settings (64 tasks, 1.0 s probes), inside
# two network namespaces made here and removed at the end: once with nothing answering and
# once with three simulated speakers. Also times an SSDP search that nobody answers.
# Needs root and iproute2. Usage: bench/speakers/scan_time.sh [build dir, default build/ci] [runs, default 3]
set -euo pipefail

build=${1:-build/ci}
runs=${2:-3}
sim="$build/tests/fixtures/speaker_sim/speaker-sim"
probe="$build/tests/quor/discovery-probe"
for program in "$sim" "$probe"; do
  [ -x "$program" ] || { echo "missing $program: build the targets speaker-sim and discovery-probe" >&2; exit 2; }
done
[ "$(id -u)" = 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }

client="hcb$$c"
speakers="hcb$$s"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  ip netns delete "$client" 2>/dev/null || true
  ip netns delete "$speakers" 2>/dev/null || true
}
trap cleanup EXIT

ip netns add "$client"
ip netns add "$speakers"
ip -n "$client" link add eth0 type veth peer name eth0 netns "$speakers"
ip -n "$client" addr add 10.78.0.1/24 dev eth0
for host in 11 12 13; do ip -n "$speakers" addr add "10.78.0.$host/24" dev eth0; done
for ns in "$client" "$speakers"; do
  ip -n "$ns" link set lo up
  ip -n "$ns" link set eth0 up multicast on
  ip -n "$ns" route add 224.0.0.0/4 dev eth0
done

# Prints the probe's own measure (ms) and the wall time of the whole process (ms).
measure() {
  local label=$1; shift
  for run in $(seq "$runs"); do
    local start end result
    start=$(date +%s%N)
    result=$(ip netns exec "$client" "$probe" "$@" 2>/dev/null)
    end=$(date +%s%N)
    printf '%-34s run %d: search %6s ms, process %6d ms, %s\n' "$label" "$run" \
      "$(sed -E 's/.*"elapsedMs":([0-9]+).*/\1/' <<<"$result")" $(((end - start) / 1000000)) \
      "$(grep -o '"found":[a-z]*' <<<"$result")"
  done
}

measure "scan /24, nothing answering" scan --network 10.78.0.0/24 --max-tasks 64 --probe-timeout 1.0
measure "SSDP search, nothing answering" discover

ip netns exec "$speakers" "$sim" --in-namespace --address 10.78.0.11 --address 10.78.0.12 --address 10.78.0.13 >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 50); do
  ip netns exec "$client" bash -c 'exec 3<>/dev/tcp/10.78.0.13/1400' 2>/dev/null && break
  sleep 0.1
done
measure "scan /24, 3 speakers" scan --network 10.78.0.0/24 --max-tasks 64 --probe-timeout 1.0
measure "scan /24, 3 speakers, every household" scan --network 10.78.0.0/24 --max-tasks 64 --probe-timeout 1.0 --multi-household
