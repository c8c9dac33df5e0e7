#!/usr/bin/env bash
# Times a Filter Builder run, single-threaded, on 60 s of generated 44.1 kHz stereo music
# with hiss and clicks:
# - LowPass (linear phase) -> DeClick -> DeHiss -> Resample 48 kHz, against the sum of the
#   four engines run alone on the same intermediates (bench_filterbuilder chain, processor
#   time, best of 5 rounds);
# - the filter LowPass (order 8, one pass, 4 kHz) -> Resample 22.05 kHz as a whole process,
#   against sox running the same four biquads and rate -v / rate -q (CPU time, 5 runs).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh sox hyperfine
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_filterbuilder bench_toolbox >/dev/null
fb=$build/bench/bench_filterbuilder
tb=$build/bench/bench_toolbox
sx="sox -D --single-threaded"
work=${BENCH_DIR:-$build/bench-data}/filterbuilder
seconds=${BENCH_SECONDS:-60}
mkdir -p "$work"
in=$work/44100-2-16-${seconds}s-music.wav
[ -f "$in" ] || $fb make "$in" "$seconds"
cat "$in" >/dev/null

echo "A filter run against its engines alone:"
TMPDIR=$work $fb chain "$in" "$work" 5

biquads=$($tb coeffs 44100 4000)
echo
echo "LowPass -> Resample 22.05 kHz on $seconds s (whole process, 5 runs, CPU time user + system):"
hyperfine -N --warmup 1 --runs 5 --export-json "$work/speed.json" \
  "$fb lowres $in $work/lr-ours.wav" \
  "$sx $in $work/lr-soxv.wav $biquads rate -v 22050" \
  "$sx $in $work/lr-soxq.wav $biquads rate -q 22050" >/dev/null
python3 - "$work/speed.json" "$seconds" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
play = float(sys.argv[2])
names = ["filter LowPass -> Resample, ours", "sox biquads + rate -v", "sox biquads + rate -q"]
cpu = [r["user"] + r["system"] for r in runs]
for i, name in enumerate(names):
    extra = f"   ours / this {cpu[0] / cpu[i]:5.2f}" if i else ""
    print(f"  {name:34s} cpu {cpu[i]:7.3f} s  time/play {cpu[i] / play:.5f}{extra}")
PY
