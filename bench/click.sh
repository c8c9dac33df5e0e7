#!/usr/bin/env bash
# The DeClick engine against ffmpeg's adeclick on the same damaged material, in one run.
# Quality: music-like and speech-like mono files of 30 s with clicks of known positions (1 to
# 40 samples, 6 to 30 dB above the local level, about 5 a second), scored for event recall
# and precision, SNR over the clicks and collateral damage far from them. Speed: processing
# time / play time on a 60 s 44.1 kHz stereo file, single thread, release build; then
# callgrind instructions per sample of our engine on its first 10 s (ffmpeg's build does
# not run under valgrind here). ffmpeg and valgrind come from this script only, never from
# the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh ffmpeg valgrind hyperfine
build=${BUILD_DIR:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONREST_WITH_QT=OFF -DSONREST_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_click
work=${BENCH_DIR:-$build/click-bench}
mkdir -p "$work"
b=$build/bench/bench_click
adeclick() { ffmpeg -v error -y -threads 1 -filter_threads 1 -i "$1" -af adeclick -c:a pcm_s16le "$2"; }

$b make "$work"
echo "Quality (events: ours from the detection file, adeclick from the samples it changed):"
printf '%-8s %-22s %s\n' material engine scores
for m in music speech; do
  src=$work/$m-damaged.wav
  score() { $b score "$work/$m-clean.wav" "$src" "$work/$m.clicks" "$@"; }
  $b run "$src" "$work/$m-ours.wav" "$work/$m-ours.det" >/dev/null
  printf '%-8s %-22s %s\n' "$m" "DeClick (defaults)" "$(score "$work/$m-ours.wav" "$work/$m-ours.det")"
  $b run "$src" "$work/$m-ours6.wav" "$work/$m-ours6.det" t=6 >/dev/null
  printf '%-8s %-22s %s\n' "$m" "DeClick (threshold 6)" "$(score "$work/$m-ours6.wav" "$work/$m-ours6.det")"
  adeclick "$src" "$work/$m-adeclick.wav"
  printf '%-8s %-22s %s\n' "$m" "adeclick (defaults)" "$(score "$work/$m-adeclick.wav")"
done

echo
echo "Speed on 60 s of 44.1 kHz stereo (whole process, mean of runs):"
stereo=$work/stereo60-damaged.wav
cat "$stereo" >/dev/null
hyperfine -N --warmup 1 --runs 5 --export-json "$work/speed.json" \
  "$b run $stereo $work/stereo60-ours.wav $work/stereo60-ours.det" \
  "ffmpeg -v error -y -threads 1 -filter_threads 1 -i $stereo -af adeclick -c:a pcm_s16le $work/stereo60-adeclick.wav" \
  >/dev/null
python3 - "$work/speed.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ours, ff = r[0]["mean"], r[1]["mean"]
print(f"DeClick   {ours:7.3f} s  processing/play {ours / 60:.4f}")
print(f"adeclick  {ff:7.3f} s  processing/play {ff / 60:.4f}")
print(f"adeclick time / DeClick time: {ff / ours:.1f}")
PY

echo
echo "Callgrind, DeClick over the first 10 s of the stereo file (882,000 samples):"
short=$work/stereo10-damaged.wav
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.ours" \
  $b run "$short" "$work/stereo10-ours.wav" "$work/stereo10-ours.det" >/dev/null 2>&1
total=$(grep -E '^(summary|totals):' "$work/callgrind.ours" | head -1 | awk '{print $2}')
python3 -c "print(f'{$total:,} instructions, {$total / 882000:,.0f} per sample')"
