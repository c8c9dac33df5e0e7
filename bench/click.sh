#!/usr/bin/env bash
# The DeClick engine against ffmpeg's adeclick on the same damaged material, in one run.
# Quality: music-like and speech-like mono files of 30 s with clicks of known positions (1 to
# 40 samples, 6 to 30 dB above the local level, about 5 a second), and material made by other
# programs with clicks at 2 a second: male voices from espeak-ng made at 22,050 Hz and
# resampled to 44,100 Hz by sox (nothing above 11 kHz), the music through an 8 kHz low-pass
# as an old transfer sounds, and a higher-pitched voice as stereo (scored per channel).
# Scores: event recall and precision, SNR over the clicks, collateral damage far from them
# and the change of the whole file's SNR. With BASELINE_BUILD=<build directory of another
# checkout, holding bench/bench_click> its engine runs beside ours (before and after a
# change). Then long smooth clicks (10 to 40 samples, exponential tails, asymmetric pulses,
# damped oscillations) on the music, the speech, the male voices and the stereo voice, scored
# per click and summed per length band and shape for our engine, the engine as it stood at
# ef9227d (bench_click_baseline, built from git beside ours), the baseline build's when given,
# and adeclick, with the whole-file SNR of each. Then loud clicks of those shapes that clip the
# input (25 to 30 dB above the local level, on CLIP_FILES copies of the music and the speech
# with clicks of their own, 20 by default; adeclick too with CLIP_ADECLICK=1), scored the same
# way, with the swing events of both kinds of long click: the result's error more than 8,192
# LSB over the input's after the click's end, how far past it, and at full scale. Every engine runs on one thread, at nice 10. Speed: processing
# time / play time on a 60 s 44.1 kHz stereo file, single thread, release build; then
# callgrind instructions per sample of our engine on its first 10 s (ffmpeg's build does
# not run under valgrind here). ffmpeg, valgrind, espeak-ng and sox come from this script
# only, never from the build.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/click-material.sh
scripts/install-deps.sh ffmpeg valgrind hyperfine espeak-ng sox
build=${BUILD_DIR:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONREST_WITH_QT=OFF -DSONREST_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_click
cmake --build "$build" --target bench_click_baseline || true
work=${BENCH_DIR:-$build/click-bench}
mkdir -p "$work"
bin=$build/bench/bench_click
adeclick() { nice -n 10 ffmpeg -v error -y -threads 1 -filter_threads 1 -i "$1" -af adeclick -c:a pcm_s16le "$2"; }

old=${BASELINE_BUILD:+$BASELINE_BUILD/bench/bench_click}
ef=$build/bench/bench_click_baseline
[ -x "$ef" ] || ef=
b="nice -n 10 $bin"

$b make "$work"
[ -f "$work/male1-clean.wav" ] || SpeechMaterial en-us+m3 140 "$kNewsText" "$work/male1-clean.wav"
[ -f "$work/male2-clean.wav" ] || SpeechMaterial en+m1 150 "$kWeatherText" "$work/male2-clean.wav" -p 30
[ -f "$work/music8k-clean.wav" ] || sox -D "$work/music-clean.wav" -b 16 "$work/music8k-clean.wav" sinc -8000
$b damage "$work/male1-clean.wav" "$work/male1-damaged.wav" "$work/male1.clicks" 2 31
$b damage "$work/male2-clean.wav" "$work/male2-damaged.wav" "$work/male2.clicks" 2 41
$b damage "$work/music8k-clean.wav" "$work/music8k-damaged.wav" "$work/music8k.clicks" 2 51
# The stereo voice: the right channel 2.3 ms later and 3 dB lower; the same clicks in both.
if [ ! -f "$work/voice2ch-damaged.wav" ]; then
  SpeechMaterial en+f3 150 "$kWorkshopText" "$work/voiceL-clean.wav"
  sox -D "$work/voiceL-clean.wav" "$work/voiceR-clean.wav" delay 0.0023 vol 0.7 \
    trim 0 "$(soxi -s "$work/voiceL-clean.wav")s"
  for c in L R; do
    $b damage "$work/voice$c-clean.wav" "$work/voice$c-damaged.wav" "$work/voice$c.clicks" 2 61
  done
  sox -M "$work/voiceL-damaged.wav" "$work/voiceR-damaged.wav" "$work/voice2ch-damaged.wav"
fi

echo "Quality (events: ours from the detection file, adeclick from the samples it changed;"
echo "stereo channels: both from the samples changed; snr_change: whole-file SNR out - in [dB]):"
printf '%-9s %-26s %s\n' material engine scores
row() { printf '%-9s %-26s %s\n' "$@"; }
for m in music speech male1 male2 music8k; do
  src=$work/$m-damaged.wav
  score() { $b score "$work/$m-clean.wav" "$src" "$work/$m.clicks" "$@"; }
  for variant in "defaults:" "speech mode:speech" "threshold 6:t=6"; do
    label=${variant%%:*} option=${variant#*:}
    for who in ours ${ef:+ef9227d} ${old:+before}; do
      engine=$b name=DeClick
      [ "$who" = ef9227d ] && engine="nice -n 10 $ef" name="DeClick ef9227d"
      [ "$who" = before ] && engine="nice -n 10 $old" name="DeClick before"
      $engine run "$src" "$work/$m-$who.wav" "$work/$m-$who.det" $option >/dev/null
      row "$m" "$name ($label)" "$(score "$work/$m-$who.wav" "$work/$m-$who.det")"
    done
  done
  adeclick "$src" "$work/$m-adeclick.wav"
  row "$m" "adeclick (defaults)" "$(score "$work/$m-adeclick.wav")"
done
src=$work/voice2ch-damaged.wav
for variant in "defaults:" "speech mode:speech"; do
  label=${variant%%:*} option=${variant#*:}
  for who in ours ${ef:+ef9227d} ${old:+before}; do
    engine=$b name=DeClick
    [ "$who" = ef9227d ] && engine="nice -n 10 $ef" name="DeClick ef9227d"
    [ "$who" = before ] && engine="nice -n 10 $old" name="DeClick before"
    $engine run "$src" "$work/voice2ch-$who.wav" "$work/voice2ch-$who.det" $option >/dev/null
    for c in L R; do
      sox -D "$work/voice2ch-$who.wav" "$work/voice$c-$who.wav" remix "$([ $c = L ] && echo 1 || echo 2)"
      row "voice2ch$c" "$name ($label)" "$($b score "$work/voice$c-clean.wav" "$work/voice$c-damaged.wav" \
        "$work/voice$c.clicks" "$work/voice$c-$who.wav")"
    done
  done
done
adeclick "$src" "$work/voice2ch-adeclick.wav"
for c in L R; do
  sox -D "$work/voice2ch-adeclick.wav" "$work/voice$c-adeclick.wav" remix "$([ $c = L ] && echo 1 || echo 2)"
  row "voice2ch$c" "adeclick (defaults)" "$($b score "$work/voice$c-clean.wav" "$work/voice$c-damaged.wav" \
    "$work/voice$c.clicks" "$work/voice$c-adeclick.wav")"
done

echo
echo "Long smooth clicks (whole-file SNR in and out [dB]; ef9227d: the engine before the changes"
echo "that keep voiced speech whole):"
$b damage "$work/male1-clean.wav" "$work/male1-long-damaged.wav" "$work/male1-long.clicks" 2 32 long
$b damage "$work/male2-clean.wav" "$work/male2-long-damaged.wav" "$work/male2-long.clicks" 2 42 long
for c in L R; do
  $b damage "$work/voice$c-clean.wav" "$work/voice$c-long-damaged.wav" "$work/voice$c-long.clicks" 2 62 long
done
sox -M "$work/voiceL-long-damaged.wav" "$work/voiceR-long-damaged.wav" "$work/voice2ch-long-damaged.wav"
lines=$work/long-clicks.txt
: >"$lines"
engines="ours ${ef:+ef9227d} ${old:+before} adeclick"
runOn() {  # <engine> <damaged.wav> <result.wav>
  case $1 in
    ours) $b run "$2" "$3" "$work/long.det" >/dev/null ;;
    ef9227d) nice -n 10 "$ef" run "$2" "$3" "$work/long.det" >/dev/null ;;
    before) nice -n 10 "$old" run "$2" "$3" "$work/long.det" >/dev/null ;;
    adeclick) adeclick "$2" "$3" ;;
  esac
}
for m in music speech male1 male2; do
  for who in $engines; do
    runOn "$who" "$work/$m-long-damaged.wav" "$work/$m-long-$who.wav"
    $b clicks "$work/$m-clean.wav" "$work/$m-long-damaged.wav" "$work/$m-long.clicks" "$work/$m-long-$who.wav" \
      "$m" "$who" >>"$lines"
    row "$m" "$who" "$($b score "$work/$m-clean.wav" "$work/$m-long-damaged.wav" "$work/$m-long.clicks" \
      "$work/$m-long-$who.wav" | grep -o 'snr_in.*')"
  done
done
for who in $engines; do
  runOn "$who" "$work/voice2ch-long-damaged.wav" "$work/voice2ch-long-$who.wav"
  for c in L R; do
    sox -D "$work/voice2ch-long-$who.wav" "$work/voice$c-long-$who.wav" remix "$([ $c = L ] && echo 1 || echo 2)"
    $b clicks "$work/voice$c-clean.wav" "$work/voice$c-long-damaged.wav" "$work/voice$c-long.clicks" \
      "$work/voice$c-long-$who.wav" "voice2ch$c" "$who" >>"$lines"
    row "voice2ch$c" "$who" "$($b score "$work/voice$c-clean.wav" "$work/voice$c-long-damaged.wav" \
      "$work/voice$c-long.clicks" "$work/voice$c-long-$who.wav" | grep -o 'snr_in.*')"
  done
done
echo
echo "Per click (error over the click +-10 samples; repaired: down 10 dB or more; worse: up 0.5 dB"
echo "or more), over every file above:"
$b bands "$lines"

echo
echo "Loud clipped clicks (10 to 40 samples of the three long shapes, 25 to 30 dB above the local"
echo "level, either sign, added and then clipped to 16 bits; 20 a second on ${CLIP_FILES:=20} copies"
echo "each of the music and the speech):"
lines=$work/clipped-clicks.txt
: >"$lines"
clipEngines="ours ${ef:+ef9227d} ${old:+before} ${CLIP_ADECLICK:+adeclick}"
for m in music speech; do
  seed=$([ $m = music ] && echo 1200 || echo 1300)
  made=0 clipped=0
  for s in $(seq 1 "$CLIP_FILES"); do
    counts=$($b damage "$work/$m-clean.wav" "$work/$m-clip$s-damaged.wav" "$work/$m-clip$s.clicks" 20 \
      $((seed + s)) clipped)
    made=$((made + $(echo "$counts" | sed 's/.*clicks=\([0-9]*\).*/\1/')))
    clipped=$((clipped + $(echo "$counts" | sed 's/.*clipped=\([0-9]*\).*/\1/')))
    for who in $clipEngines; do
      runOn "$who" "$work/$m-clip$s-damaged.wav" "$work/$m-clip$s-$who.wav"
      $b clicks "$work/$m-clean.wav" "$work/$m-clip$s-damaged.wav" "$work/$m-clip$s.clicks" \
        "$work/$m-clip$s-$who.wav" "$m" "$who" >>"$lines"
    done
  done
  echo "$m: $made clicks, $clipped of them clipped"
done
echo "Per click, as above, over the clipped clicks:"
$b bands "$lines"

echo
echo "Speed on 60 s of 44.1 kHz stereo (whole process, mean of runs):"
stereo=$work/stereo60-damaged.wav
cat "$stereo" >/dev/null
nice -n 10 hyperfine -N --warmup 1 --runs 5 --export-json "$work/speed.json" \
  "$bin run $stereo $work/stereo60-ours.wav $work/stereo60-ours.det" \
  "ffmpeg -v error -y -threads 1 -filter_threads 1 -i $stereo -af adeclick -c:a pcm_s16le $work/stereo60-adeclick.wav" \
  ${old:+"$old run $stereo $work/stereo60-before.wav $work/stereo60-before.det"} \
  >/dev/null
python3 - "$work/speed.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ours, ff = r[0]["mean"], r[1]["mean"]
print(f"DeClick   {ours:7.3f} s  processing/play {ours / 60:.4f}")
print(f"adeclick  {ff:7.3f} s  processing/play {ff / 60:.4f}")
print(f"adeclick time / DeClick time: {ff / ours:.1f}")
if len(r) > 2:
    before = r[2]["mean"]
    print(f"DeClick before {before:7.3f} s  processing/play {before / 60:.4f}")
    print(f"DeClick time / before's time: {ours / before:.3f}")
PY

echo
echo "Callgrind, DeClick over the first 10 s of the stereo file (882,000 samples):"
short=$work/stereo10-damaged.wav
nice -n 10 valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.ours" \
  $bin run "$short" "$work/stereo10-ours.wav" "$work/stereo10-ours.det" >/dev/null 2>&1
total=$(grep -E '^(summary|totals):' "$work/callgrind.ours" | head -1 | awk '{print $2}')
python3 -c "print(f'{$total:,} instructions, {$total / 882000:,.0f} per sample')"
if [ -n "$old" ]; then
  nice -n 10 valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.before" \
    "$old" run "$short" "$work/stereo10-before.wav" "$work/stereo10-before.det" >/dev/null 2>&1
  before=$(grep -E '^(summary|totals):' "$work/callgrind.before" | head -1 | awk '{print $2}')
  python3 -c "print(f'before: {$before:,} instructions, {$before / 882000:,.0f} per sample; ours / before {$total / $before:.3f}')"
fi
