#!/usr/bin/env bash
# Times and measures the Toolbox engines against sox on the same generated input, in one
# run, single-threaded:
# - an order-8 low-pass as four second-order sections; sox runs the same four sections
#   as its biquad effect, so the two outputs can be nulled against each other;
# - resampling 44.1 kHz to 22.05 kHz and to 48 kHz (ours: order-8 zero-phase low-pass and
#   the kernels; also without the low-pass) against sox rate -v and rate -q.
# - the in-place edits Maximize, Scale by 0.5 and Reverse on a 10-minute stereo input (ours
#   on a fresh copy of it) against sox gain -n, vol 0.5 and reverse;
# - on 10-minute inputs: the 10-band equalizer against ten sox equalizer effects (one
#   octave wide at the same centres and gains), Mono against channels 1, and CD format
#   from mono 22,050 Hz and from stereo 48,000 Hz against rate -v 44100, 16-bit stereo.
# Prints processing time / play time ratios, the null test, aliasing and passband droop
# on tones, how far a steady tone strays from a sine (block seams show up there), and the
# alignment of each result with its source (a tone's phase, in output frames).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh sox hyperfine
build=${BUILD_DIR:-build}  # another build directory of the same tree, when given
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_toolbox >/dev/null
tb=$build/bench/bench_toolbox
sx="sox -D --single-threaded"  # no dither, one thread
work=${BENCH_DIR:-$build/bench-data}/toolbox
seconds=${BENCH_SECONDS:-300}
mkdir -p "$work"

in=$work/44100-2-16-${seconds}s-pink.wav
[ -f "$in" ] || sox -n -r 44100 -c 2 -b 16 "$in" synth "$seconds" pinknoise pinknoise vol 0.3
for f in 1000 10000 15000 20000; do
  t=$work/44100-2-16-20s-sine$f.wav
  [ -f "$t" ] || sox -n -r 44100 -c 2 -b 16 "$t" synth 20 sine "$f" vol 0.5
done
cat "$in" >/dev/null  # every program reads the same file from the page cache
biquads=$($tb coeffs 44100 4000)

echo "Speed on $seconds s of 44.1 kHz stereo pink noise (whole process, 5 runs; the ratios"
echo "compare CPU time, user + system, which other work on a shared machine disturbs least):"
hyperfine -N --warmup 1 --runs 5 --export-json "$work/speed.json" \
  "$tb lowpass $in $work/lp-ours.wav 4000" \
  "$sx $in $work/lp-sox.wav $biquads" \
  "$tb resample $in $work/r22-ours.wav 22050" \
  "$tb resample $in $work/r22-ours0.wav 22050 0" \
  "$sx $in $work/r22-soxv.wav rate -v 22050" \
  "$sx $in $work/r22-soxq.wav rate -q 22050" \
  "$tb resample $in $work/r48-ours.wav 48000" \
  "$tb resample $in $work/r48-ours0.wav 48000 0" \
  "$sx $in $work/r48-soxv.wav rate -v 48000" \
  "$sx $in $work/r48-soxq.wav rate -q 48000" >/dev/null
python3 - "$work/speed.json" "$seconds" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
play = float(sys.argv[2])
names = ["low-pass order 8, ours", "low-pass, sox 4 x biquad",
         "-> 22.05 kHz, ours order 8", "-> 22.05 kHz, ours no filter", "-> 22.05 kHz, sox rate -v", "-> 22.05 kHz, sox rate -q",
         "-> 48 kHz, ours order 8", "-> 48 kHz, ours no filter", "-> 48 kHz, sox rate -v", "-> 48 kHz, sox rate -q"]
base = {0: 1, 2: 4, 3: 5, 6: 8, 7: 9}  # the sox run each of ours is set against
cpu = [r["user"] + r["system"] for r in runs]
for i, (name, r) in enumerate(zip(names, runs)):
    extra = f"   {cpu[i] / cpu[base[i]]:5.2f} x sox ({names[base[i]].split(', ')[1]})" if i in base else ""
    print(f"  {name:30s} cpu {cpu[i]:7.3f} s  time/play {cpu[i] / play:.5f}  (wall min {r['min']:6.3f} s){extra}")
PY

echo
echo "Null test, ours against sox running the same four biquads (first channel):"
echo "  $($tb null "$work/lp-sox.wav" "$work/lp-ours.wav")"

level() { $tb level "$1" "$2"; }
convert() {  # convert <in> <out> <rate> <who>
  case $4 in
    ours) $tb resample "$1" "$2" "$3" 2>/dev/null ;;
    soxv) $sx "$1" "$2" rate -v "$3" ;;
    soxq) $sx "$1" "$2" rate -q "$3" ;;
  esac
}
echo
echo "Tones (dB relative to the input tone; -6 dBFS tones, 20 s):"
printf "  %-44s %10s %10s %10s\n" "" ours "sox -v" "sox -q"
row() {  # row <label> <tone> <rate> <measured frequency>
  local src=$work/44100-2-16-20s-sine$2.wav ref
  ref=$(level "$src" "$2")
  local cells=()
  for who in ours soxv soxq; do
    convert "$src" "$work/t-$who.wav" "$3" "$who"
    cells+=("$(python3 -c "print(f'{$(level "$work/t-$who.wav" "$4") - $ref:.2f}')")")
  done
  printf "  %-44s %10s %10s %10s\n" "$1" "${cells[@]}"
}
row "22.05 kHz: alias of 15 kHz (at 7.05 kHz)" 15000 22050 7050
row "22.05 kHz: passband at 10 kHz" 10000 22050 10000
row "22.05 kHz: passband at 1 kHz" 1000 22050 1000
row "48 kHz: passband at 20 kHz" 20000 48000 20000
row "48 kHz: image of 20 kHz (at 23.9 kHz)" 20000 48000 23900
row "48 kHz: passband at 1 kHz" 1000 48000 1000

echo
echo "A steady 1 kHz tone after resampling, against the best-fitting sine (first channel;"
echo "our blocks are 16,384 frames, so a seam transient would be the largest deviation):"
for rate in 22050 48000; do
  for who in ours soxv soxq; do
    convert "$work/44100-2-16-20s-sine1000.wav" "$work/s-$who.wav" "$rate" "$who"
    printf "  %5s Hz %-5s %s\n" "$rate" "$who" "$($tb seams "$work/s-$who.wav" 1000)"
  done
done

echo
echo "Alignment: time offset of a resampled 1 kHz tone against the source, in output frames"
echo "(+ early, - late; output frame j belongs at source time j / output rate):"
printf "  %-26s %10s %10s %10s\n" "" ours "sox -v" "sox -q"
for rate in 22050 14700 11025 48000; do
  cells=()
  for who in ours soxv soxq; do
    convert "$work/44100-2-16-20s-sine1000.wav" "$work/a-$who.wav" "$rate" "$who"
    cells+=("$($tb offset "$work/44100-2-16-20s-sine1000.wav" "$work/a-$who.wav" 1000)")
  done
  printf "  %-26s %10s %10s %10s\n" "44.1 kHz -> $rate Hz" "${cells[@]}"
done
$tb resample "$work/44100-2-16-20s-sine1000.wav" "$work/a-ours0.wav" 22050 0 2>/dev/null
printf "  %-26s %10s\n" "44.1 kHz -> 22050, no filter" "$($tb offset "$work/44100-2-16-20s-sine1000.wav" "$work/a-ours0.wav" 1000)"

echo
edit_seconds=${BENCH_EDIT_SECONDS:-600}
edit_in=$work/44100-2-16-${edit_seconds}s-pink.wav
[ -f "$edit_in" ] || sox -n -r 44100 -c 2 -b 16 "$edit_in" synth "$edit_seconds" pinknoise pinknoise vol 0.3
cat "$edit_in" >/dev/null
echo "In-place edits on $edit_seconds s of 44.1 kHz stereo pink noise (CPU time, 5 runs; ours edits"
echo "a fresh copy in place, sox writes a new file):"
copy="cp $edit_in $work/edit-copy.wav"
hyperfine -N --warmup 1 --runs 5 --export-json "$work/edits.json" \
  --prepare "$copy" --prepare true --prepare "$copy" --prepare true --prepare "$copy" --prepare true \
  "$tb maximize $work/edit-copy.wav" "$sx $edit_in $work/edit-sox.wav gain -n" \
  "$tb scale $work/edit-copy.wav 0.5" "$sx $edit_in $work/edit-sox.wav vol 0.5" \
  "$tb reverse $work/edit-copy.wav" "$sx $edit_in $work/edit-sox.wav reverse" >/dev/null
python3 - "$work/edits.json" "$edit_seconds" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
play = float(sys.argv[2])
names = ["Maximize, ours", "sox gain -n", "Scale 0.5, ours", "sox vol 0.5", "Reverse, ours", "sox reverse"]
cpu = [r["user"] + r["system"] for r in runs]
for i, (name, r) in enumerate(zip(names, runs)):
    extra = f"   {cpu[i] / cpu[i + 1]:5.2f} x sox" if i % 2 == 0 else ""
    print(f"  {name:18s} cpu {cpu[i]:7.3f} s  time/play {cpu[i] / play:.5f}  (wall min {r['min']:6.3f} s){extra}")
PY

echo
# The equalizer, Mono and CD format on 10-minute inputs: the stereo pink noise above, and
# the same length of mono 22,050 Hz and stereo 48,000 Hz pink noise.
mono22=$work/22050-1-16-${edit_seconds}s-pink.wav
st48=$work/48000-2-16-${edit_seconds}s-pink.wav
[ -f "$mono22" ] || sox -n -r 22050 -c 1 -b 16 "$mono22" synth "$edit_seconds" pinknoise vol 0.3
[ -f "$st48" ] || sox -n -r 48000 -c 2 -b 16 "$st48" synth "$edit_seconds" pinknoise pinknoise vol 0.3
cat "$mono22" "$st48" >/dev/null
# Ours: settings v (gain -v dB) at 31.5 Hz .. 16 kHz; sox: one octave-wide equalizer effect
# at each of the same centres with the same gain.
settings=(-6 -3 0 2 4 6 3 0 -2 -6)
centres=(31.5 63 125 250 500 1000 2000 4000 8000 16000)
soxeq=()
for k in "${!centres[@]}"; do soxeq+=(equalizer "${centres[$k]}" 1o "$((-settings[k]))"); done
echo "Equalizer, Mono and CD format on $edit_seconds s of pink noise (CPU time, 5 runs):"
hyperfine -N --warmup 1 --runs 5 --export-json "$work/convert.json" \
  "$tb equalizer $edit_in $work/eq-ours.wav ${settings[*]}" "$sx $edit_in $work/eq-sox.wav ${soxeq[*]}" \
  "$tb mono $edit_in $work/mono-ours.wav" "$sx $edit_in $work/mono-sox.wav channels 1" \
  "$tb cdformat $mono22 $work/cd22-ours.wav" "$sx $mono22 -b 16 -c 2 $work/cd22-sox.wav rate -v 44100" \
  "$tb cdformat $st48 $work/cd48-ours.wav" "$sx $st48 -b 16 -c 2 $work/cd48-sox.wav rate -v 44100" >/dev/null
python3 - "$work/convert.json" "$edit_seconds" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
play = float(sys.argv[2])
names = ["Equalizer 10 bands, ours", "sox 10 x equalizer", "Mono, ours", "sox channels 1",
         "CD format from 22.05 kHz mono, ours", "sox rate -v 44100 (mono 22.05k)",
         "CD format from 48 kHz stereo, ours", "sox rate -v 44100 (stereo 48k)"]
cpu = [r["user"] + r["system"] for r in runs]
for i, (name, r) in enumerate(zip(names, runs)):
    extra = f"   {cpu[i] / cpu[i + 1]:5.2f} x sox" if i % 2 == 0 else ""
    print(f"  {name:36s} cpu {cpu[i]:7.3f} s  time/play {cpu[i] / play:.5f}  (wall min {r['min']:6.3f} s){extra}")
PY
