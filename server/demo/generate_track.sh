#!/usr/bin/env bash
# Builds one demo track: a spoken title over a small synthesized arpeggio bed.
# usage: generate_track.sh OUT TITLE SECONDS CODEC BITRATE_KBPS ROOT_HZ
set -euo pipefail
out="$1" title="$2" seconds="$3" codec="$4" kbps="$5" root="$6"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Four notes of a major arpeggio, 0.25 s each, looped over the track length.
notes=()
for ratio in 1 1.25 1.5 2; do
  freq=$(awk -v r="$root" -v k="$ratio" 'BEGIN { printf "%.2f", r * k }')
  f="$work/note${#notes[@]}.wav"
  sox -q -n -r 44100 -c 2 "$f" synth 0.25 pluck "$freq" fade 0 0.25 0.08 vol 0.35
  notes+=("$f")
done
sox -q "${notes[@]}" "$work/bar.wav"
repeats=$(awk -v s="$seconds" 'BEGIN { printf "%d", s + 1 }')
sox -q "$work/bar.wav" "$work/bed.wav" repeat "$repeats" trim 0 "$seconds"

espeak-ng -s 150 -w "$work/voice_raw.wav" "$title"
sox -q "$work/voice_raw.wav" -r 44100 -c 2 "$work/voice.wav" pad 0.3 0
# The mix is as long as the longer input; the bed sets the exact length.
sox -q -m "$work/bed.wav" "$work/voice.wav" "$work/track.wav" trim 0 "$seconds"

case "$codec" in
  MP3) args=(-c:a libmp3lame -b:a "${kbps}k" -id3v2_version 0 -write_xing 0 -f mp3) ;;
  AAC) args=(-c:a aac -b:a "${kbps}k" -f adts) ;;
  OGG) args=(-c:a libvorbis -b:a "${kbps}k" -f ogg) ;;
  *) echo "unknown codec $codec" >&2; exit 2 ;;
esac
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$work/track.wav" -map_metadata -1 "${args[@]}" "$out.tmp"
mv "$out.tmp" "$out"
