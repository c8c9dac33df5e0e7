#!/usr/bin/env bash
# The analysis engines against sox and ffmpeg on the same file, in one run.
# Spectrogram: frames every 32 ms over bench/run.sh's 10-minute 44.1 kHz stereo file (FFT
# 1024 windowed, 512 points per channel; again by AR), against sox's spectrogram at 31.25
# columns per second and 513 rows and ffmpeg's showspectrumpic with as many columns; then one
# 61-frame spectral-view build. Find Pattern: seconds per hour of sound for patterns of 50
# and 500 samples with one and nine versions, mono and stereo, as a ratio to play time,
# beside a direct time-domain correlation of our own; callgrind instructions per sample.
# sox, ffmpeg and valgrind come from this script only, never from the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh sox ffmpeg hyperfine valgrind
build=${BUILD_DIR:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONREST_WITH_QT=OFF -DSONREST_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_analysis
work=${BENCH_DIR:-$build/bench-data}
mkdir -p "$work"
b=$build/bench/bench_analysis
input=$work/44100-2-16-600s.wav
[ -f "$input" ] || sox -n -r 44100 -c 2 -b 16 "$input" synth 600 sine 440 sine 660 vol 0.5
# Noise rather than sines for the searches, so that no pattern is found early.
stereo60=$work/noise-stereo-60s.wav
mono60=$work/noise-mono-60s.wav
[ -f "$stereo60" ] || sox -n -r 44100 -c 2 -b 16 "$stereo60" synth 60 pinknoise vol 0.5
[ -f "$mono60" ] || sox "$stereo60" "$mono60" remix 1
mono10=$work/noise-mono-10s.wav
[ -f "$mono10" ] || sox "$mono60" "$mono10" trim 0 10
cat "$input" "$stereo60" "$mono60" >/dev/null

echo "Spectrogram of 600 s of 44.1 kHz stereo, a frame every 32 ms (whole process, mean of runs):"
hyperfine -N --warmup 1 --runs 3 --export-json "$work/spectrogram.json" \
  "$b spectrogram $input fft" \
  "$b spectrogram $input ar" \
  "sox $input -n spectrogram -X 31.25 -y 513 -r -o $work/sox.png" \
  "ffmpeg -v error -y -i $input -lavfi showspectrumpic=s=18750x512:legend=0 $work/ffmpeg.png" >/dev/null
python3 - "$work/spectrogram.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
names = ["ours, FFT", "ours, AR", "sox spectrogram", "ffmpeg showspectrumpic"]
sox = r[2]["mean"]
for name, x in zip(names, r):
    print(f'{name:24s} {x["mean"]:8.3f} s  {x["mean"] / sox:6.2f} x sox  processing/play {x["mean"] / 600:.4f}')
PY
"$b" view "$input"

echo
echo "Find Pattern over 60 s of pink noise (the pattern is not in it: every chunk is scanned):"
for file in "$mono60" "$stereo60"; do
  for n in 50 500; do
    for v in 1 9; do "$b" pattern "$file" "$n" "$v" || true; done
    "$b" direct "$file" "$n" | head -1
  done
done

echo
echo "Callgrind, Find Pattern n=500 with nine versions over 10 s of mono (441,000 samples):"
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.pattern" "$b" pattern "$mono10" 500 9 >/dev/null 2>&1 || true
total=$(grep -E '^(summary|totals):' "$work/callgrind.pattern" | head -1 | awk '{print $2}')
python3 -c "print(f'{$total:,} instructions, {$total / 441000:,.0f} per sample')"
