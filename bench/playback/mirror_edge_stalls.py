#!/usr/bin/env python3
"""Gaps in audio for a player that starts at the live edge of a new mirror.

Runs the service (for its demo stations), then for each case a fresh mirror made with the
same ffmpeg arguments as the service's mirror, and the mpv command line playing it from its
first segment, as the app does when it is a station's first listener. Counts the times mpv
ran dry (paused for its cache) and how long each lasted.

A case is "HOLD:REFILL": HOLD seconds between the first decoded audio and the play (the
app's cushion at the edge), REFILL the seconds of audio mpv wants before it resumes after
running dry ("-" for mpv's default). Cases run side by side, each on its own mirror.

    bench/playback/mirror_edge_stalls.py --seconds 900 0:- 2:- 0:7 2:7
"""
import argparse
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_mirror(station, folder, segment_seconds):
    # The service's mirror: the station's MP3 copied into MPEG-TS segments, a sliding list.
    curl = subprocess.Popen(["curl", "-s", station], stdout=subprocess.PIPE)
    ffmpeg = subprocess.Popen(
        ["ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-f", "mp3", "-i", "pipe:0",
         "-map", "0:a:0", "-c:a", "copy", "-f", "hls", "-hls_time", str(segment_seconds),
         "-hls_list_size", "100", "-hls_flags", "temp_file+omit_endlist",
         "-hls_segment_filename", os.path.join(folder, "seg%d.ts"), os.path.join(folder, "live.m3u8")],
        stdin=curl.stdout)
    return [curl, ffmpeg]


def run_case(name, hold, refill, seconds, station, work, segment_port, segment_seconds, results):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    processes = start_mirror(station, folder, segment_seconds)
    # The service answers a new mirror once its first segment exists; the app opens it then.
    while not os.path.exists(os.path.join(folder, "live.m3u8")):
        time.sleep(0.02)
    ipc = os.path.join(work, name + ".sock")
    args = ["mpv", "--no-config", "--ao=null", "--vid=no", "--cache=yes", "--demuxer-max-bytes=16MiB",
            "--idle=no", "--quiet", "--input-ipc-server=" + ipc, "--pause" if hold > 0 else "--no-pause",
            f"http://127.0.0.1:{segment_port}/{name}/live.m3u8"]
    if refill is not None:
        args.insert(1, f"--cache-pause-wait={refill}")
    processes.append(subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    opened = time.time()
    while not os.path.exists(ipc):
        time.sleep(0.02)
    sock = socket.socket(socket.AF_UNIX)
    sock.connect(ipc)
    sock.settimeout(0.2)
    for n, prop in enumerate(("paused-for-cache", "playback-time"), 1):
        sock.sendall((json.dumps({"command": ["observe_property", n, prop]}) + "\n").encode())
    gaps, gap_start, first_audio, playing, pending = [], None, None, hold <= 0, b""
    while time.time() - opened < seconds:
        try:
            pending += sock.recv(65536)
        except socket.timeout:
            pass
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            event = json.loads(line)
            if event.get("event") != "property-change":
                continue
            now = time.time() - opened
            if event["name"] == "playback-time" and event.get("data") is not None and first_audio is None:
                first_audio = now
            elif event["name"] == "paused-for-cache":
                if event.get("data"):
                    gap_start = now
                elif gap_start is not None:
                    gaps.append((gap_start, now - gap_start))
                    gap_start = None
        if not playing and first_audio is not None and time.time() - opened >= first_audio + hold:
            sock.sendall((json.dumps({"command": ["set_property", "pause", False]}) + "\n").encode())
            playing = True
    for process in reversed(processes):
        process.terminate()
    for process in processes:
        process.wait()
    results[name] = (hold, refill, first_audio, gaps)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("cases", nargs="+", help="HOLD:REFILL, e.g. 2:7 or 0:-")
    parser.add_argument("--seconds", type=float, default=600)
    parser.add_argument("--segment-seconds", type=int, default=6)
    parser.add_argument("--station", default="lofi", help="a demo station (MP3)")
    parser.add_argument("--server", default=os.path.join(ROOT, "build/release/server/halcyra-server"))
    options = parser.parse_args()
    for tool in ("mpv", "ffmpeg", "curl"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is needed (the mpv command line is a benchmark tool: apt-get install mpv)")

    work = tempfile.mkdtemp(prefix="mirror-edge-")
    service_port, segment_port = free_port(), free_port()
    service = subprocess.Popen([options.server, "--listen", f"127.0.0.1:{service_port}",
                                "--database", "sqlite:" + os.path.join(work, "db.sqlite"),
                                "--data-dir", os.path.join(work, "data")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    handler = lambda *a, **k: http.server.SimpleHTTPRequestHandler(*a, directory=work, **k)
    http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
    segments = http.server.ThreadingHTTPServer(("127.0.0.1", segment_port), handler)
    threading.Thread(target=segments.serve_forever, daemon=True).start()
    station = f"http://127.0.0.1:{service_port}/demo/{options.station}"
    try:
        for _ in range(100):
            try:
                urllib.request.urlopen(f"http://127.0.0.1:{service_port}/api/radio/tags", timeout=1).read()
                break
            except OSError:
                time.sleep(0.1)
        results, threads = {}, []
        for n, case in enumerate(options.cases):
            hold, refill = case.split(":")
            thread = threading.Thread(target=run_case, args=(
                f"case{n}", float(hold), None if refill == "-" else float(refill), options.seconds, station, work,
                segment_port, options.segment_seconds, results))
            thread.start()
            threads.append(thread)
        for thread in threads:
            thread.join()
    finally:
        segments.shutdown()
        service.terminate()
        service.wait()
        shutil.rmtree(work, ignore_errors=True)

    print(f"{options.seconds:.0f} s each, {options.segment_seconds} s segments, a new mirror of /demo/{options.station}")
    print("hold  refill  first audio  gaps  longest  gaps (at s: length s)")
    for name in sorted(results):
        hold, refill, first_audio, gaps = results[name]
        listed = ", ".join(f"{at:.0f}: {length:.2f}" for at, length in gaps[:12]) + (" ..." if len(gaps) > 12 else "")
        longest = max((length for _, length in gaps), default=0)
        print(f"{hold:4.1f}  {'-' if refill is None else f'{refill:.0f}':>6}  {first_audio or float('nan'):9.2f} s"
              f"  {len(gaps):4d}  {longest:5.2f} s  {listed}")


if __name__ == "__main__":
    main()
