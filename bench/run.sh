#!/usr/bin/env bash
# Builds the benchmarks, makes a 10-minute 44.1 kHz stereo 16-bit soundfile, and times our
# file reading against a plain read() loop, sox and ffmpeg on that same file in one run, and
# the open of files whose header was never finished with 20,000 and 120,000 trailing chunks
# against one of the same length ending in a single LIST chunk; then
# times the wave output layer per buffer against the buffer's playing time, the FFTs against
# a naive FFT and FFTW, the detection file against plain write() and read() loops, and the
# wave window's redraw of a one-hour file against reading its envelope alone, and playback's
# buffer fill and user-interface thread time (both offscreen), page scroll and zoom in one
# of four synchronised wave windows against the same with synchronisation off, the binary
# window's redraw, scrolling and Find bits on a one-hour detection file against plain reads,
# and Burnlet's opening of a playlist of 10,000 soundfiles against plain POSIX reads and soxi.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh sox ffmpeg hyperfine libfftw3-dev
build=${BUILD_DIR:-build}  # another build directory of the same tree, when given
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_wavefile bench_audio bench_fft bench_detfile bench_wavewnd bench_playback bench_sync bench_cdextract bench_playlist bench_binarywnd bench_edit
work=${BENCH_DIR:-$build/bench-data}
mkdir -p "$work"
input=$work/44100-2-16-600s.wav
[ -f "$input" ] || sox -n -r 44100 -c 2 -b 16 "$input" synth 600 sine 440 sine 660 vol 0.5
# Warm the page cache so every reader sees the same memory-resident file.
cat "$input" >/dev/null
"$build/bench/bench_wavefile" "$input" 5
echo
echo "Decoders reading the same file to nowhere (whole process, mean of runs):"
hyperfine -N --warmup 2 --export-json "$work/decoders.json" \
  "$build/bench/bench_wavefile --decode $input" \
  "sox $input -t null -" \
  "ffmpeg -v quiet -i $input -f null -" >/dev/null
python3 - "$work/decoders.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
base = next(x for x in r if x["command"].startswith("sox"))["mean"]
for x in r:
    print(f'{x["command"].split()[0].split("/")[-1]:16s} {x["mean"]:8.4f} s  {x["mean"]/base:6.2f} x sox')
PY
echo
echo "Wave output: time per buffer against its playing time:"
"$build/bench/bench_audio"
echo
echo "FFTs and AR estimates:"
"$build/bench/bench_fft"
echo
echo "Detection file:"
"$build/bench/bench_detfile" "$work"
echo
echo "Wave window on a one-hour 44.1 kHz stereo file, 1,600 columns:"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_wavewnd" "$work"
echo
echo "Playback: filling a buffer against its playing time, UI-thread time per second of Play all:"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_playback"
echo
echo "Synchronisation: page scroll and zoom in one of four one-hour windows, Full against None:"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_sync" "$work"
echo
echo "Binary window on a one-hour stereo detection file: redraw and scroll against reading the columns alone:"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_binarywnd" "$work"
echo
echo "CD audio extraction through the emulated bus against a plain copy of the same bytes:"
"$build/bench/bench_cdextract" "$work"
echo
echo "Burnlet: a playlist of 10,000 soundfiles, opened, checked and shown:"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_playlist" 10000 5
echo
echo "Editing: Cut and Undo of one second of a one-hour stereo file against cp of it; Paste over:"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_edit" "$work"
